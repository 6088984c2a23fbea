/*
 * Manages the lists, controls and character shapes of a document and answers where a position
 * stands on the page. The parts refer to one another by index: an item's code leads to a control,
 * a table or endnote leads to its lists, and a sub-list names its owner. drop_control follows
 * these links downward, while place_of climbs them through anchor_of until it reaches the body.
 * Only the body is laid out, so line_span finds the lines of cells and notes by their line breaks
 * instead.
 */
#include "platform/hwp/document.h"

#include <algorithm>

namespace tovi::hwp::mem {

const char* align_name(Align a) {
    switch (a) {
        case Align::justify:
            return "justify";
        case Align::left:
            return "left";
        case Align::center:
            return "center";
        case Align::right:
            return "right";
        case Align::distribute:
            return "distribute";
        case Align::divide:
            return "divide";
    }
    return "justify";
}

std::optional<Align> align_from_name(std::string_view name) {
    // Searching through align_name keeps both directions in step. The match is exact, including
    // case.
    for (Align a : {Align::justify, Align::left, Align::center, Align::right, Align::distribute, Align::divide})
        if (name == align_name(a)) return a;
    return std::nullopt;
}

std::vector<int> Table::cell_order() const {
    std::vector<int> out;
    // Rising slot numbers run row by row, which gives reading order. A 2 x 2 table with its top
    // row merged has anchors 0, 0, 2, 3 and yields 0, 2, 3.
    for (int s = 0; s < rows * cols; ++s)
        if (anchor[s] == s) out.push_back(s);
    return out;
}

std::string Table::cell_name(int s) const {
    std::string name(1, static_cast<char>('A' + col_of(s) % 26));
    name += std::to_string(row_of(s) + 1);
    return name;
}

List& Document::list(int id) {
    if (id == 0) return body;
    if (!has_list(id)) throw HwpError("없는 목록: " + std::to_string(id));
    return sub_lists[static_cast<std::size_t>(id - kFirstSubList)];
}

const List& Document::list(int id) const { return const_cast<Document*>(this)->list(id); }

bool Document::has_list(int id) const {
    return id == 0 || (id >= kFirstSubList && id - kFirstSubList < static_cast<int>(sub_lists.size()));
}

int Document::new_list(int owner, int owner_cell, std::uint16_t shape) {
    Paragraph p;
    p.end_shape = shape;
    // Growing sub_lists may move its elements, so a reference from list() to a sub-list must be
    // fetched again after this call.
    sub_lists.push_back(List{{std::move(p)}, owner, owner_cell});
    return kFirstSubList + static_cast<int>(sub_lists.size()) - 1;
}

std::uint16_t Document::shape_index(const CharShape& s) {
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i] == s) return static_cast<std::uint16_t>(i);
    // The highest index handed out is 0xFFFE; one more distinct shape throws rather than wrapping
    // the 16-bit index. Equal shapes share an entry, so only distinct ones count.
    if (shapes.size() >= 0xFFFF) throw HwpError("글자 모양이 너무 많음");
    shapes.push_back(s);
    return static_cast<std::uint16_t>(shapes.size() - 1);
}

void Document::drop_control(int index) {
    Control& c = controls[static_cast<std::size_t>(index)];
    // A second call does nothing. The control keeps its slot in controls, so the indices held in
    // item codes stay right; its own item in the parent list is left for the caller to remove.
    if (!c.alive) return;
    c.alive = false;
    std::vector<int> lists;
    if (auto* t = std::get_if<Table>(&c.data)) {
        // Only anchor slots name a cell, so a merged cell's list is taken once and the slots it
        // covers are passed over.
        for (int s = 0; s < t->rows * t->cols; ++s)
            if (t->anchor[s] == s) lists.push_back(t->cells[s].list);
    } else if (auto* n = std::get_if<Endnote>(&c.data)) {
        lists.push_back(n->list);
    } else if (auto* p = std::get_if<Picture>(&c.data)) {
        std::string().swap(p->bytes);
    }
    for (int id : lists) {
        for (auto& para : list(id).paras)
            for (const Item& it : para.items)
                if (is_control(it)) drop_control(control_index(it));
        list(id).paras.clear();
    }
}

Pos Document::anchor_of(int index) {
    Control& c = controls[static_cast<std::size_t>(index)];
    const std::uint32_t code = kControlBase + static_cast<std::uint32_t>(index);
    List& l = list(c.parent);
    auto at = [&](int para, int pos) {
        return para >= 0 && para < static_cast<int>(l.paras.size()) && pos >= 0 && pos < l.paras[para].size() &&
               l.paras[para].items[pos].code == code;
    };
    // Edits can shift the control without updating its hint, so the hint counts only if the item
    // there carries this control's code. Otherwise the parent list is searched and the hint
    // renewed.
    if (!at(c.hint_para, c.hint_pos)) {
        bool found = false;
        for (int p = 0; p < static_cast<int>(l.paras.size()) && !found; ++p) {
            const auto& items = l.paras[p].items;
            for (int q = 0; q < static_cast<int>(items.size()); ++q)
                if (items[q].code == code) {
                    c.hint_para = p;
                    c.hint_pos = q;
                    found = true;
                    break;
                }
        }
        if (!found) throw HwpError("개체의 위치를 찾을 수 없음: " + std::to_string(index));
    }
    return Pos{c.parent, c.hint_para, c.hint_pos};
}

namespace {
// Index of the line holding `pos`.
template <class Lines>
std::size_t line_index(const Lines& lines, int pos, bool line_end) {
    // The last line starting at or before pos (lines start in order).
    const auto after =
        std::upper_bound(lines.begin() + 1, lines.end(), pos, [](int p, const auto& l) { return p < l.start; });
    std::size_t k = static_cast<std::size_t>(after - lines.begin()) - 1;
    if (line_end && k > 0 && lines[k].start == pos && lines[k - 1].wrapped) --k;
    return k;
}
}  // namespace

Document::Place Document::place_of(Pos p, bool line_end) {
    // Nested owners are climbed one at a time, such as a cell in a table inside a note. line_end
    // described the original position and means nothing for the anchor. Cells of every row report
    // the place of the table's first row.
    while (p.list != 0) {
        const List& l = list(p.list);
        if (l.owner < 0) break;
        p = anchor_of(l.owner);
        line_end = false;
    }
    if (p.list != 0 || p.para < 0 || p.para >= static_cast<int>(body.paras.size())) return Place{};
    const auto lines = layout_.lines_of(*this, p.para);
    return lines[line_index(lines, p.pos, line_end)].place;
}

Document::LineSpan Document::line_span(Pos p, bool line_end) {
    const Paragraph& para = list(p.list).paras[static_cast<std::size_t>(p.para)];
    if (p.list != 0) {
        LineSpan s{p.pos, p.pos, false};
        while (s.start > 0 && para.items[static_cast<std::size_t>(s.start - 1)].code != kLineBreak) --s.start;
        while (s.end < para.size() && para.items[static_cast<std::size_t>(s.end)].code != kLineBreak) ++s.end;
        return s;
    }
    const auto lines = layout_.lines_of(*this, p.para);
    const std::size_t k = line_index(lines, p.pos, line_end);
    // For "ab", a line break and "cd", the lines start at 0 and 3, so the first span is cut from
    // [0, 3) to [0, 2). An empty line after a final break has start equal to end; without that
    // test it would give up the previous line's break and end before it starts.
    LineSpan s{lines[k].start, k + 1 < lines.size() ? lines[k + 1].start : para.size(), lines[k].wrapped};
    // A line ended by a line break ends before the break.
    if (!s.wrapped && s.end > s.start && para.items[static_cast<std::size_t>(s.end - 1)].code == kLineBreak) --s.end;
    return s;
}

int Document::shortcut_style(int n) const {
    if (n < 1 || n > static_cast<int>(style_shortcuts.size())) return -1;
    return style_shortcuts[static_cast<std::size_t>(n - 1)];
}

}  // namespace tovi::hwp::mem
