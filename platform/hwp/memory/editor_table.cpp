// Tables, endnotes and pictures of the editor; meanings in editor.h.
#include <algorithm>

#include "platform/hwp/memory/editor.h"

namespace tovi::hwp::mem {

// Empty when the list has no owner, or when its owner is some other control, such as an endnote.
// The table pointer leads into doc_->controls, so callers change the table in place.
std::optional<Editor::CellRef> Editor::cursor_cell() {
    const List& l = cur_list();
    if (l.owner < 0) return std::nullopt;
    auto* t = std::get_if<Table>(&doc_->controls[static_cast<std::size_t>(l.owner)].data);
    if (!t) return std::nullopt;
    return CellRef{l.owner, l.owner_cell, t};
}

// Puts the cursor at the end of the cell's last paragraph. The slot must be the anchor of a cell
// whose list has at least one paragraph, since back() is taken unchecked.
void Editor::enter_cell(int table, int slot) {
    const Table& t = std::get<Table>(doc_->controls[static_cast<std::size_t>(table)].data);
    const int id = t.cells[static_cast<std::size_t>(slot)].list;
    const List& l = doc_->list(id);
    set_cursor(Pos{id, static_cast<int>(l.paras.size()) - 1, l.paras.back().size()});
}

// Finds the smallest rectangle, bounds inclusive, that holds cells a and b and cuts through no
// merged cell. a and b may come in either order.
void Editor::rect_of(const Table& t, int a, int b, int& r0, int& c0, int& r1, int& c1) const {
    auto extent = [&t](int s, int& top, int& left, int& bottom, int& right) {
        const auto& cell = t.cells[static_cast<std::size_t>(s)];
        top = t.row_of(s);
        left = t.col_of(s);
        bottom = top + cell.row_span - 1;
        right = left + cell.col_span - 1;
    };
    int t0, l0, b0, rr0, t1, l1, b1, rr1;
    extent(a, t0, l0, b0, rr0);
    extent(b, t1, l1, b1, rr1);
    r0 = std::min(t0, t1), c0 = std::min(l0, l1), r1 = std::max(b0, b1), c1 = std::max(rr0, rr1);
    // Grow until no merged cell sticks out of the rectangle.
    for (bool grown = true; grown;) {
        // Growth can bring in cells above or left of the scan position, so another pass runs until
        // one changes nothing. For example, a block over rows 0-1, columns 0-1 meets a cell
        // spanning columns 1-2 of row 0: right is 2, so c1 becomes 2 and the wider rectangle is
        // checked again. The bounds stop at the table's edges at the latest.
        grown = false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                int top, left, bottom, right;
                extent(t.cell_at(r, c), top, left, bottom, right);
                if (top < r0 || left < c0 || bottom > r1 || right > c1) {
                    r0 = std::min(r0, top), c0 = std::min(c0, left);
                    r1 = std::max(r1, bottom), c1 = std::max(c1, right);
                    grown = true;
                }
            }
    }
}

// The cells an action applies to. Without a block in this table that is the cursor's own cell; an
// extended block runs from its start to the cursor's cell, so moving the cursor reshapes it.
std::vector<int> Editor::block_slots(const CellRef& c) const {
    const Table& t = *c.t;
    if (!block_.active || block_.table != c.table) return {c.slot};
    if (block_.whole) return t.cell_order();
    if (!block_.extend) return {block_.start};
    int r0, c0, r1, c1;
    rect_of(t, block_.start, c.slot, r0, c0, r1, c1);
    std::vector<int> out;
    // Testing the top-left corner is enough, because rect_of leaves no cell partly inside.
    for (int s : t.cell_order())
        if (t.row_of(s) >= r0 && t.row_of(s) <= r1 && t.col_of(s) >= c0 && t.col_of(s) <= c1) out.push_back(s);
    return out;
}

// Unlike block_slots, gives nothing when no block is active. The const_cast is needed because
// cursor_cell hands out a mutable table; here it is just read.
std::vector<int> Editor::block_cells() const {
    if (!block_.active) return {};
    auto c = const_cast<Editor*>(this)->cursor_cell();
    return c ? block_slots(*c) : std::vector<int>{};
}

// False means the cursor is outside a table or has no cell to go to, and then nothing has changed.
bool Editor::table_move(std::string_view a) {
    auto c = cursor_cell();
    if (!c) return false;
    Table& t = *c->t;
    const int s = c->slot, r = t.row_of(s), col = t.col_of(s);
    int target = -1;
    if (a == "TableRightCell" || a == "TableLeftCell" || a == "TableRightCellAppend") {
        std::vector<int> order = t.cell_order();
        const auto idx = std::find(order.begin(), order.end(), s) - order.begin();
        if (a == "TableLeftCell") {
            if (idx == 0) return false;
            target = order[static_cast<std::size_t>(idx - 1)];
        } else if (idx + 1 < static_cast<long>(order.size())) {
            target = order[static_cast<std::size_t>(idx + 1)];
        } else if (a == "TableRightCellAppend") {
            // Stepping right from the last cell adds a row. t.rows has grown by the time the
            // target is worked out, so it is the first cell of the new row.
            append_row(t, c->table);
            target = t.slot(t.rows - 1, 0);
        } else {
            return false;
        }
    } else if (a == "TableLowerCell") {
        // Steps over the full height of a merged cell: from row 1 with a row_span of 2 the next
        // row is 3.
        const int below = r + t.cells[static_cast<std::size_t>(s)].row_span;
        if (below >= t.rows) return false;
        target = t.cell_at(below, col);
    } else if (a == "TableUpperCell") {
        if (r == 0) return false;
        // cell_at turns a covered position into the merged cell's anchor, so the target is a slot
        // that enter_cell can use.
        target = t.cell_at(r - 1, col);
    } else if (a == "TableColBegin") {
        target = t.cell_at(r, 0);
    } else if (a == "TableColEnd") {
        target = t.cell_at(r, t.cols - 1);
    } else if (a == "TableColPageUp") {
        target = t.cell_at(0, col);
    } else if (a == "TableColPageDown") {
        target = t.cell_at(t.rows - 1, col);
    } else {
        throw HwpError("알 수 없는 동작: " + std::string(a));
    }
    // The block is saved before the cursor moves and settled afterwards, whatever the move does to
    // it. An extended or whole block survives and follows the cursor; a single-cell block ends.
    const Block keep = block_;
    enter_cell(c->table, target);
    if (keep.active && (keep.extend || keep.whole))
        block_ = keep;
    else
        block_ = Block{};
    return true;
}

bool Editor::block_action(std::string_view a) {
    auto c = cursor_cell();
    if (!c) return false;
    if (a == "TableCellBlock") {
        anchor_.reset();
        block_ = Block{true, false, false, c->table, c->slot};
        return true;
    }
    // Repeating the action widens the block in stages: from none, or a block in another table, to
    // an extending one at the cursor, then to the whole table. A single-cell block starts
    // extending from the cell it already has.
    if (a == "TableCellBlockExtend") {
        anchor_.reset();
        if (!block_.active || block_.table != c->table)
            block_ = Block{true, true, false, c->table, c->slot};
        else if (!block_.extend)
            block_.extend = true;
        else
            block_.whole = true;
        return true;
    }
    if (a == "TableMergeCell") return merge_cells();
    if (a == "TableDeleteCell") return clear_cells(*c), true;
    if (a == "TableCellBorderNo") {
        for (int s : block_slots(*c)) c->t->cells[static_cast<std::size_t>(s)].borders = Borders{0, 0, 0, 0};
        return true;
    }
    const std::pair<std::string_view, char> edges[] = {{"TableCellBorderLeft", 'L'},
                                                       {"TableCellBorderRight", 'R'},
                                                       {"TableCellBorderTop", 'T'},
                                                       {"TableCellBorderBottom", 'B'}};
    for (const auto& [name, side] : edges)
        if (a == name) return set_edge(*c, side, 1), true;
    throw HwpError("알 수 없는 동작: " + std::string(a));
}

// Changes one outer side of the block as a whole, leaving the lines between its cells alone. For a
// block over columns 0-1, 'R' reaches just the cells whose last column is 1, including one that
// spans both.
void Editor::set_edge(const CellRef& c, char side, int line_type) {
    const Table& t = *c.t;
    const std::vector<int> slots = block_slots(c);
    // The bounds start inside out, so the first cell sets all four.
    int r0 = t.rows, c0 = t.cols, r1 = -1, c1 = -1;
    for (int s : slots) {
        const auto& cell = t.cells[static_cast<std::size_t>(s)];
        r0 = std::min(r0, t.row_of(s)), c0 = std::min(c0, t.col_of(s));
        r1 = std::max(r1, t.row_of(s) + cell.row_span - 1), c1 = std::max(c1, t.col_of(s) + cell.col_span - 1);
    }
    for (int s : slots) {
        auto& cell = c.t->cells[static_cast<std::size_t>(s)];
        const int top = t.row_of(s), left = t.col_of(s);
        const int bottom = top + cell.row_span - 1, right = left + cell.col_span - 1;
        if (side == 'L' && left == c0) cell.borders.left = line_type;
        if (side == 'R' && right == c1) cell.borders.right = line_type;
        if (side == 'T' && top == r0) cell.borders.top = line_type;
        if (side == 'B' && bottom == r1) cell.borders.bottom = line_type;
    }
}

// Joins the block into its top-left cell; needs an active block of at least two cells.
bool Editor::merge_cells() {
    auto c = cursor_cell();
    if (!c || !block_.active) return false;
    Table& t = *c->t;
    const std::vector<int> slots = block_slots(*c);
    if (slots.size() < 2) return false;
    int r0 = t.rows, c0 = t.cols, r1 = -1, c1 = -1;
    for (int s : slots) {
        const auto& cell = t.cells[static_cast<std::size_t>(s)];
        r0 = std::min(r0, t.row_of(s)), c0 = std::min(c0, t.col_of(s));
        r1 = std::max(r1, t.row_of(s) + cell.row_span - 1), c1 = std::max(c1, t.col_of(s) + cell.col_span - 1);
    }
    const int a = t.slot(r0, c0);
    auto& top_left = t.cells[static_cast<std::size_t>(a)];
    // The merged cell takes its right and bottom lines from the cells at those outer corners; left
    // and top are already its own. This has to come before the anchors are rewritten, as cell_at
    // would then give the top-left cell itself.
    top_left.borders.right = t.cells[static_cast<std::size_t>(t.cell_at(r0, c1))].borders.right;
    top_left.borders.bottom = t.cells[static_cast<std::size_t>(t.cell_at(r1, c0))].borders.bottom;
    List& keep = doc_->list(top_left.list);
    auto empty = [](const List& l) { return l.paras.size() == 1 && l.paras[0].items.empty(); };
    for (int s : slots) {
        if (s == a) continue;
        List& other = doc_->list(t.cells[static_cast<std::size_t>(s)].list);
        if (!empty(other)) {
            // An empty top-left cell gives up its blank paragraph to the first text that arrives,
            // so merging "" with "x" leaves one paragraph, not two. Empty cells add nothing.
            if (empty(keep)) keep.paras.clear();
            for (auto& p : other.paras) {
                // Controls in the moved paragraphs now live in the kept list, so their parent must
                // follow.
                for (const Item& it : p.items)
                    if (is_control(it))
                        doc_->controls[static_cast<std::size_t>(control_index(it))].parent = top_left.list;
                keep.paras.push_back(std::move(p));
            }
        }
        // Absorbed cells keep their slots but their lists have no paragraphs left. The anchors set
        // below steer every position in the rectangle to the kept cell, so lookups do not land on
        // them.
        other.paras.clear();
    }
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) t.anchor[static_cast<std::size_t>(t.slot(r, col))] = a;
    top_left.row_span = r1 - r0 + 1;
    top_left.col_span = c1 - c0 + 1;
    block_ = Block{};
    // The cursor may still be in a list that was just emptied, so it must move to the merged cell.
    enter_cell(c->table, a);
    return true;
}

// Empties the cells but leaves the grid, spans and borders as they are.
void Editor::clear_cells(const CellRef& c) {
    for (int s : block_slots(c)) {
        List& l = doc_->list(c.t->cells[static_cast<std::size_t>(s)].list);
        Paragraph kept;
        kept.style = l.paras[0].style;
        kept.align = l.paras[0].align;
        kept.end_shape = l.paras[0].end_shape;
        // Controls are dropped while the items naming them still exist. One blank paragraph with
        // the first one's formatting then remains, as a cell needs a paragraph for the cursor.
        for (auto& p : l.paras)
            for (const Item& it : p.items)
                if (is_control(it)) doc_->drop_control(control_index(it));
        l.paras.assign(1, std::move(kept));
        if (cur_.list == c.t->cells[static_cast<std::size_t>(s)].list) cur_ = Pos{cur_.list, 0, 0};
    }
    anchor_.reset();
}

bool Editor::create_table(const ParameterSet& set) {
    const Value &rows_v = set.value("Rows"), &cols_v = set.value("Cols");
    const int rows = rows_v.empty() ? 1 : static_cast<int>(rows_v.as_int());
    const int cols = cols_v.empty() ? 1 : static_cast<int>(cols_v.as_int());
    // Checked before rows and cols are multiplied for the cell arrays below.
    if (rows < 1 || cols < 1 || rows > kMaxTableRows || cols > kMaxTableCols) return false;
    Table t;
    t.rows = rows;
    t.cols = cols;
    const Value &wt = set.value("WidthType"), &ht = set.value("HeightType");
    t.width_type = wt.empty() ? 0 : static_cast<int>(wt.as_int());
    t.height_type = ht.empty() ? 0 : static_cast<int>(ht.as_int());
    const Value& props = set.value("TableProperties");
    if (!props.empty()) {
        const Value& tac = props.as_set().value("TreatAsChar");
        t.treat_as_char = tac.empty() ? 0 : static_cast<int>(tac.as_int());
    }

    // The width the columns share: the cursor's cell inside a table, else a page column.
    long base = doc_->page.text_width();
    const int page_cols = std::max(1, doc_->page.columns);
    // With a text width of 42000, two columns and a gap of 2000, each column gets (42000 - 2000) /
    // 2 = 20000.
    base = (base - doc_->page.column_gap * (page_cols - 1)) / page_cols;
    if (auto outer = cursor_cell()) {
        const Table& ot = *outer->t;
        const auto& cell = ot.cells[static_cast<std::size_t>(outer->slot)];
        long w = 0;
        for (int k = 0; k < cell.col_span; ++k)
            w += ot.col_widths[static_cast<std::size_t>(ot.col_of(outer->slot) + k)];
        base = w;
    }
    // -1 marks a width not given. Empty or missing ColWidth items stay that way, and items beyond
    // the last column are ignored.
    t.col_widths.assign(static_cast<std::size_t>(cols), -1);
    const Value& widths = set.value("ColWidth");
    if (t.width_type == 2 && !widths.empty()) {
        const ItemArray& arr = widths.as_array();
        for (std::size_t i = 0; i < arr.Count() && i < t.col_widths.size(); ++i)
            if (!arr.Item(i).empty()) t.col_widths[i] = static_cast<long>(arr.Item(i).as_int());
    }
    long used = 0;
    int unset = 0;
    for (long w : t.col_widths) {
        if (w < 0)
            ++unset;
        else
            used += w;
    }
    // Unset columns share what is left equally: with base 10000 and widths 4000, -1, -1, each gets
    // 3000. Division happens only for an unset column, so unset is at least 1; if the given widths
    // exceed base, the share is 0.
    for (long& w : t.col_widths)
        if (w < 0) w = std::max(0L, base - used) / unset;

    const std::uint16_t shape = shape_at_cursor();
    // The cell lists need their owner's index, so an empty table is registered first and the
    // finished one moved in once its lists exist.
    const int index = doc_->new_control(cur_.list, Table{});
    t.anchor.resize(static_cast<std::size_t>(rows * cols));
    t.cells.resize(static_cast<std::size_t>(rows * cols));
    for (int s = 0; s < rows * cols; ++s) {
        t.anchor[static_cast<std::size_t>(s)] = s;
        t.cells[static_cast<std::size_t>(s)].list = doc_->new_list(index, s, shape);
    }
    doc_->controls[static_cast<std::size_t>(index)].data = std::move(t);
    // Insertion uses the cursor's place in the text, so it comes before the cursor enters the
    // first cell.
    insert_control(index);
    block_ = Block{};
    enter_cell(index, 0);
    return true;
}

// Adds unmerged cells at the bottom. Slots run row by row, so pushing at the end keeps each cell
// at its slot: a table of 3 rows and 2 columns gains slots 6 and 7.
void Editor::append_row(Table& t, int table_index) {
    const std::uint16_t shape = shape_at_cursor();
    const int r = t.rows;
    t.rows += 1;
    for (int col = 0; col < t.cols; ++col) {
        const int s = t.slot(r, col);
        t.anchor.push_back(s);
        // The new row's cells look like those above them.
        const Table::Cell& above = t.cells[static_cast<std::size_t>(t.cell_at(r - 1, col))];
        Table::Cell cell;
        cell.borders = above.borders;
        cell.margins = above.margins;
        cell.props = above.props;
        // above is not used past this point, since the push_back below may move the cells; each
        // pass looks it up again.
        cell.list = doc_->new_list(table_index, s, shape);
        t.cells.push_back(cell);
    }
    // Heights are extended only if there was one for each old row; otherwise the list is left as
    // it was.
    if (static_cast<int>(t.row_heights.size()) == r) t.row_heights.push_back(t.row_heights.back());
    // A table takes a line per row.
    changed(doc_->anchor_of(table_index));
}

// The note's text begins with its own number mark, itself a control inside the note's list. The
// cursor ends at position 1, just behind that mark.
bool Editor::insert_endnote() {
    const std::uint16_t shape = shape_at_cursor();
    const int index = doc_->new_control(cur_.list, Endnote{});
    // -1 because a note's list belongs to no cell.
    const int list = doc_->new_list(index, -1, shape);
    std::get<Endnote>(doc_->controls[static_cast<std::size_t>(index)].data).list = list;
    const int mark = doc_->new_control(list, NoteNumber{});
    doc_->list(list).paras[0].items.push_back(Item{kControlBase + static_cast<std::uint32_t>(mark), shape});
    insert_control(index);
    block_ = Block{};
    set_cursor(Pos{list, 0, 1});
    return true;
}

// Leaves the innermost table or note and puts the cursor right after its control in the
// surrounding text. Nested controls take one call per level; in a list without an owner it returns
// false.
bool Editor::close_ex() {
    const List& l = cur_list();
    if (l.owner < 0) return false;
    const Pos at = doc_->anchor_of(l.owner);
    block_ = Block{};
    anchor_.reset();
    set_cursor(Pos{at.list, at.para, at.pos + 1});
    return true;
}

void Editor::insert_picture(Picture picture) { insert_control(doc_->new_control(cur_.list, std::move(picture))); }

}  // namespace tovi::hwp::mem
