/*
 * Turns an in-memory document into short strings that a test can compare with literals. dump()
 * covers the paragraphs of one list and shapes() one paragraph; both send an item down the same
 * three ways, to a control tag, a line-break sign or the character itself. cell() asks the live
 * object instead.
 */
#include "tests/support/hwp_support.h"

#include <QString>
#include <fstream>
#include <sstream>

namespace tovi::test {

namespace {
std::string utf8(char32_t c) { return QString::fromStdU32String(std::u32string(1, c)).toStdString(); }

// The index counts into the control list of the whole document, not of one paragraph. A table of 2
// rows and 3 columns gives "[tbl:2x3]"; a kind not tested for gives "[#]".
std::string control(const hwp::mem::Document& doc, int index) {
    const auto& data = doc.controls[static_cast<std::size_t>(index)].data;
    if (const auto* e = std::get_if<hwp::mem::Equation>(&data)) return "[eq:" + e->script + "]";
    if (const auto* p = std::get_if<hwp::mem::Picture>(&data)) return "[pic:" + p->file_name + "]";
    if (const auto* t = std::get_if<hwp::mem::Table>(&data)) {
        std::string out = "[tbl:";
        out += std::to_string(t->rows);
        out += 'x';
        out += std::to_string(t->cols);
        return out + ']';
    }
    if (std::holds_alternative<hwp::mem::Endnote>(data)) return "[note]";
    return "[#]";
}
}  // namespace

std::string dump(const hwp::mem::Document& doc, int list) {
    std::string out;
    const auto& paras = doc.list(list).paras;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        // The separator stands before all paragraphs but the first, so two empty paragraphs still
        // show as " ¶ ".
        if (i) out += " ¶ ";
        if (paras[i].brk == hwp::mem::Break::page) out += "<page>";
        if (paras[i].brk == hwp::mem::Break::column) out += "<col>";
        for (const auto& it : paras[i].items) {
            if (hwp::mem::is_control(it))
                out += control(doc, hwp::mem::control_index(it));
            else if (it.code == hwp::mem::kLineBreak)
                out += "⏎";
            else
                out += utf8(static_cast<char32_t>(it.code));
        }
    }
    return out;
}

std::string shapes(const hwp::mem::Document& doc, int list, int para) {
    const auto& p = doc.list(list).paras[static_cast<std::size_t>(para)];
    auto tag = [&doc](std::uint16_t s) {
        const auto& cs = doc.shapes[s];
        std::string out = "@";
        out += std::to_string(cs.height);
        if (cs.bold) out += 'b';
        return out;
    };
    std::string out, run;
    int shape = -1;
    for (const auto& it : p.items) {
        // A run ends when the shape index changes, even if height and boldness stay equal; -1
        // means no run is open yet.
        if (it.shape != shape && shape >= 0) {
            out += run + tag(static_cast<std::uint16_t>(shape)) + " ";
            run.clear();
        }
        shape = it.shape;
        run += hwp::mem::is_control(it)          ? control(doc, hwp::mem::control_index(it))
               : it.code == hwp::mem::kLineBreak ? std::string("⏎")
                                                 : utf8(static_cast<char32_t>(it.code));
    }
    if (shape >= 0) out += run + tag(static_cast<std::uint16_t>(shape)) + " ";
    return out + "¶" + tag(p.end_shape);
}

std::string cell(hwp::HwpObject& hwp) {
    const std::string name = hwp.KeyIndicator().ctrl_name;
    // An empty name would make substr(1) throw. Longer names lose their first and last character:
    // "(B2)" gives "B2".
    if (name.size() < 2) return name;
    return name.substr(1, name.size() - 2);
}

}  // namespace tovi::test
