#include "platform/hwp/hwp5/equation_box.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

// A rough box for an equation: the word processor draws the script itself,
// but other readers take the stored size. Words of the script language
// take no room (a root takes its sign's); a fraction stacks its halves.
EquationBox equation_box(const std::string& script, long size) {
    static const std::set<std::string> silent = {
        "over",  "sqrt",  "root",  "left",   "right",   "atop",    "rm",      "it",  "bold", "from", "to",  "pile",
        "lpile", "rpile", "cases", "matrix", "pmatrix", "bmatrix", "dmatrix", "bar", "vec",  "hat",  "dot", "under"};
    long glyphs = 0;
    bool fraction = false;
    const std::u16string u = to_utf16(script);
    for (std::size_t i = 0; i < u.size();) {
        if (u[i] < 0x80 && std::isalpha(static_cast<unsigned char>(u[i]))) {
            std::size_t j = i;
            while (j < u.size() && u[j] < 0x80 && std::isalpha(static_cast<unsigned char>(u[j]))) ++j;
            const std::string word(u.begin() + static_cast<long>(i), u.begin() + static_cast<long>(j));
            if (word == "over") fraction = true;
            if (!silent.count(word)) glyphs += word.size() > 3 ? 1 : static_cast<long>(word.size());
            i = j;
            continue;
        }
        if (u[i] != '{' && u[i] != '}' && u[i] != '^' && u[i] != '_' && u[i] != ' ' && u[i] != '`' && u[i] != '~')
            glyphs += u[i] >= 0x1100 ? 2 : 1;
        ++i;
    }
    long width = std::max(1L, glyphs) * size * 7 / 10;
    if (fraction) width = width * 4 / 5;
    return EquationBox{std::max(width, size / 2), fraction ? size * 12 / 5 : size * 6 / 5};
}

}  // namespace tovi::hwp::hwp5
