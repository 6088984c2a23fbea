#include "engine/result/choice_steps.h"

#include "engine/result/markup.h"
#include "engine/result/math_parity.h"

namespace tovi::result {
namespace {

// Last occurrence of `needle` that ends at or before `end`.
Pos rfind_before(TextView text, TextView needle, Pos end) {
    if (end < 0) return -1;
    return rfind(text.substr(0, static_cast<size_t>(end)), needle);
}

}  // namespace

Text guard_choice_numbers(const Text& text) {
    // One pass does what replacing each number's occurrences one by one
    // does: the spaced forms hold no "$", "\[" or "\]", so the parity before
    // every later occurrence stays as it was, and no form makes a new number.
    if (!contains(text, U"(")) return text;
    Text out;
    out.reserve(text.size() + 16);
    size_t dollars = 0, brackets = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'(' && i + 2 < text.size() && text[i + 2] == U')' && text[i + 1] >= U'1' && text[i + 1] <= U'5' &&
            (dollars % 2 == 1 || brackets % 2 == 1)) {
            out += markup::kSpacedChoice[text[i + 1] - U'1'];
            i += 2;
            continue;
        }
        if (c == U'$')
            ++dollars;
        else if (c == U'\\' && i + 1 < text.size() && (text[i + 1] == U'[' || text[i + 1] == U']'))
            ++brackets;
        out.push_back(c);
    }
    return out;
}

Pos choice_tail_start(const Text& w) {
    Pos p = rfind(w, markup::kChoiceNumbers[4]);
    for (int k = 3; k >= 0 && p >= 0; --k) p = rfind_before(w, markup::kChoiceNumbers[k], p);
    if (p < 0) return -1;
    return rfind(w, markup::kChoiceNumbers[0]);
}

bool remove_line_breaks(Text& tail, int limit) {
    int passes = 0;
    while (contains_outside_math(tail, markup::kLineBreak)) {
        if (++passes > limit) return false;
        tail = replace_outside_math(tail, markup::kLineBreak, U"");
    }
    return true;
}

}  // namespace tovi::result
