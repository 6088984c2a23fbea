/*
 * Renders in-memory documents as short strings that tests compare by equality, and gives them
 * scratch folders, file contents and the name of the cell at the cursor. dump shows the content of
 * a list and shapes the character shapes of one paragraph. Both go through the same helpers, so a
 * table or an equation reads alike in either.
 */
#include "hwp/hwp_test_util.h"

#include <unistd.h>

#include <QString>
#include <fstream>
#include <sstream>

namespace tovi::hwp::test {

namespace {
std::string utf8(char32_t c) { return QString::fromStdU32String(std::u32string(1, c)).toStdString(); }

// The index is used unchecked, so it must come from an item of the same document. A table of 1 row
// and 2 columns gives [tbl:1x2].
std::string control(const mem::Document& doc, int index) {
    const auto& data = doc.controls[static_cast<std::size_t>(index)].data;
    if (const auto* e = std::get_if<mem::Equation>(&data)) return "[eq:" + e->script + "]";
    if (const auto* p = std::get_if<mem::Picture>(&data)) return "[pic:" + p->file_name + "]";
    if (const auto* t = std::get_if<mem::Table>(&data)) {
        std::string out = "[tbl:";
        out += std::to_string(t->rows);
        out += 'x';
        out += std::to_string(t->cols);
        return out + ']';
    }
    if (std::holds_alternative<mem::Endnote>(data)) return "[note]";
    return "[#]";
}
}  // namespace

std::string dump(const mem::Document& doc, int list) {
    std::string out;
    const auto& paras = doc.list(list).paras;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        if (i) out += " ¶ ";
        if (paras[i].brk == mem::Break::page) out += "<page>";
        if (paras[i].brk == mem::Break::column) out += "<col>";
        for (const auto& it : paras[i].items) {
            if (mem::is_control(it))
                out += control(doc, mem::control_index(it));
            else if (it.code == mem::kLineBreak)
                out += "⏎";
            else
                out += utf8(static_cast<char32_t>(it.code));
        }
    }
    return out;
}

// Items are gathered into runs of one shape index, and each run is closed by the tag of its shape:
// "ab" in bold at height 1000, with the same end shape, gives "ab@1000b ¶@1000b".
std::string shapes(const mem::Document& doc, int list, int para) {
    const auto& p = doc.list(list).paras[static_cast<std::size_t>(para)];
    auto tag = [&doc](std::uint16_t s) {
        const auto& cs = doc.shapes[s];
        std::string out = "@";
        out += std::to_string(cs.height);
        if (cs.bold) out += 'b';
        return out;
    };
    std::string out, run;
    // -1 means no run yet, so an empty paragraph gives only the mark and its end shape, such as
    // ¶@1000.
    int shape = -1;
    for (const auto& it : p.items) {
        if (it.shape != shape && shape >= 0) {
            out += run + tag(static_cast<std::uint16_t>(shape)) + " ";
            run.clear();
        }
        shape = it.shape;
        run += mem::is_control(it)          ? control(doc, mem::control_index(it))
               : it.code == mem::kLineBreak ? std::string("⏎")
                                            : utf8(static_cast<char32_t>(it.code));
    }
    if (shape >= 0) out += run + tag(static_cast<std::uint16_t>(shape)) + " ";
    return out + "¶" + tag(p.end_shape);
}

std::filesystem::path fresh_dir(const std::string& name) {
    namespace fs = std::filesystem;
    // The process id keeps test runs of other builds on this machine out.
    const fs::path dir = fs::temp_directory_path() / ("tovi_test_" + name + "_" + std::to_string(::getpid()));
    std::error_code ec;
    // The error code is dropped because a first run finds no folder here; the two calls below
    // throw when they fail.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);  // a read-only leftover
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string cell(HwpObject& hwp) {
    const std::string name = hwp.KeyIndicator().ctrl_name;
    // Shorter names return early, for substr would throw on an empty one. Otherwise the first and
    // last character go: (A1) becomes A1.
    if (name.size() < 2) return name;
    return name.substr(1, name.size() - 2);
}

}  // namespace tovi::hwp::test
