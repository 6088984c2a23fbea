/*
 * Edits a document through one cursor, cur_, which stands in a list, a paragraph and a position.
 * The anchor and the cursor together make a selection, block_ holds blocked table cells, and
 * pending_ holds a shape chosen for text yet to be typed. run takes the actions that need only a
 * name; the others go through create_set, get_default and execute, where get_default fills the set
 * that execute reads. Typing replaces the selection first, and insert_items, break_para and
 * delete_range report where the text changed through changed.
 */
#include "platform/hwp/memory/editor.h"

#include <QString>
#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>

namespace tovi::hwp::mem {

namespace {
// The list is not compared, so both positions must lie in the same list.
bool before(const Pos& a, const Pos& b) { return a.para < b.para || (a.para == b.para && a.pos < b.pos); }

std::string parenthesised(const std::string& name) {
    std::string out;
    out.reserve(name.size() + 2);
    out.push_back('(');
    out.append(name);
    out.push_back(')');
    return out;
}

std::u32string utf32(const std::string& s) {
    // A character outside the basic plane, such as an emoji, is two units in the QString but one
    // char32_t here, so it takes a single cursor position.
    return QString::fromUtf8(s.data(), static_cast<int>(s.size())).toStdU32String();
}
}  // namespace

namespace {
// The actions that take a parameter set, and the kind of set each takes.
enum class SetAction {
    none,
    equation_create,
    char_shape,
    insert_text,
    style,
    cell_border_fill,
    table_create,
    go_to,
    all_replace,
    outline_number,
    page_setup,
    count
};

struct SetActionName {
    std::string_view action;
    std::string_view set_id;
};

// Indexed by the value of SetAction, so the rows must stand in the order of the enumerators; the
// assertion below checks only their number. The empty first row belongs to none and gives it an
// empty set name.
constexpr SetActionName kSetActions[] = {
    {"", ""},
    {"EquationCreate", "EqEdit"},
    {"CharShape", "CharShape"},
    {"InsertText", "InsertText"},
    {"Style", "Style"},
    {"CellBorderFill", "CellBorderFill"},
    {"TableCreate", "TableCreation"},
    {"Goto", "GotoE"},
    {"AllReplace", "FindReplace"},
    {"OutlineNumber", "SecDef"},
    {"PageSetup", "SecDef"},
};
static_assert(std::size(kSetActions) == static_cast<std::size_t>(SetAction::count));

// Asked on every GetDefault and Execute (every equation, every run of
// text): ten names are compared sooner than one is hashed, and once.
SetAction set_action(std::string_view action) {
    for (std::size_t i = 1; i < std::size(kSetActions); ++i)
        if (kSetActions[i].action == action) return static_cast<SetAction>(i);
    return SetAction::none;
}

std::string_view set_id_of(SetAction a) { return kSetActions[static_cast<std::size_t>(a)].set_id; }
}  // namespace

std::string_view Editor::set_id_for(std::string_view action) { return set_id_of(set_action(action)); }

void Editor::reset() {
    cur_ = Pos{0, 0, 0};
    line_end_ = false;
    anchor_.reset();
    select_all_ = false;
    pending_.reset();
    block_ = Block{};
}

// ---- cursor and selection ------------------------------------------------------

void Editor::set_cursor(Pos p) {
    // A shape in waiting belongs to the place where it was chosen: a move elsewhere drops it, a
    // move to the same position keeps it.
    if (!(p == cur_)) pending_.reset();
    line_end_ = false;
    // A range cannot cross from one list into another, so an anchor left behind in another list is
    // dropped. Within the same list it stays, and the move stretches or shrinks the selection.
    if (anchor_ && anchor_->list != p.list) anchor_.reset();
    select_all_ = false;
    cur_ = p;
}

std::optional<Editor::Range> Editor::selection() const {
    if (!anchor_) return std::nullopt;
    // The anchor may lie after the cursor. With the anchor at paragraph 2, position 5 and the
    // cursor at paragraph 1, position 3, the swap gives a range from (1, 3) to (2, 5).
    Range r{*anchor_, cur_, select_all_};
    if (before(r.to, r.from)) std::swap(r.from, r.to);
    // An empty range is no selection, except after SelectAll: in a list with one empty paragraph
    // it still covers the final mark, whose shape can be changed.
    if (!r.final_mark && r.from == r.to) return std::nullopt;
    return r;
}

std::uint16_t Editor::shape_at_cursor() const {
    // A pending shape wins. Otherwise typing goes on in the shape of the character before the
    // cursor, so at position 3 items[2] decides; at the start of a paragraph the first character
    // does, and in an empty one the paragraph mark.
    if (pending_) return *pending_;
    const Paragraph& p = doc_->list(cur_.list).paras[static_cast<std::size_t>(cur_.para)];
    if (cur_.pos > 0) return p.items[static_cast<std::size_t>(cur_.pos - 1)].shape;
    if (p.size() > 0) return p.items[0].shape;
    return p.end_shape;
}

CharShape Editor::shape_in_force() const { return doc_->shapes[shape_at_cursor()]; }

void Editor::changed(const Pos& from) {
    if (from.list == 0) doc_->body_changed(from.para, from.pos);
}

// Needs an ordered range inside one list, as selection returns it. Controls are dropped first,
// then the items go, and at the end the cursor stands at the start of the range with no selection.
void Editor::delete_range(const Range& r) {
    List& l = doc_->list(r.from.list);
    auto& paras = l.paras;
    Paragraph& first = paras[static_cast<std::size_t>(r.from.para)];
    const bool last_list_para = r.to.para == static_cast<int>(paras.size()) - 1;
    // The shape of the first deleted position becomes the one in force.
    std::uint16_t first_shape =
        r.from.pos < first.size() ? first.items[static_cast<std::size_t>(r.from.pos)].shape : first.end_shape;
    // An item holds no more than the index of its control, so the document must hear of the
    // control while the item is still there to be read.
    auto drop_controls = [this](const Item* b, const Item* e) {
        for (const Item* it = b; it != e; ++it)
            if (is_control(*it)) doc_->drop_control(control_index(*it));
    };
    if (r.from.para == r.to.para) {
        drop_controls(first.items.data() + r.from.pos, first.items.data() + r.to.pos);
        first.items.erase(first.items.begin() + r.from.pos, first.items.begin() + r.to.pos);
    } else {
        Paragraph& last = paras[static_cast<std::size_t>(r.to.para)];
        drop_controls(first.items.data() + r.from.pos, first.items.data() + first.size());
        for (int p = r.from.para + 1; p < r.to.para; ++p)
            drop_controls(paras[p].items.data(), paras[p].items.data() + paras[p].size());
        drop_controls(last.items.data(), last.items.data() + r.to.pos);
        // The rest of the last paragraph joins the first, which takes over its mark. Deleting from
        // position 2 of abcd to position 1 of wxyz leaves one paragraph, abxyz; the paragraphs
        // after the first, up to and including the last, are then erased.
        first.items.resize(static_cast<std::size_t>(r.from.pos));
        first.items.insert(first.items.end(), last.items.begin() + r.to.pos, last.items.end());
        first.end_shape = last.end_shape;
        paras.erase(paras.begin() + r.from.para + 1, paras.begin() + r.to.para + 1);
    }
    // After SelectAll the final mark counts as deleted as well. The list keeps it, but it takes
    // the shape that the deleted text began with.
    if (r.final_mark && last_list_para) paras[static_cast<std::size_t>(r.from.para)].end_shape = first_shape;
    anchor_.reset();
    select_all_ = false;
    cur_ = r.from;
    line_end_ = false;
    // Set directly, after the cursor, so that text typed next takes the shape of what it replaces;
    // insert_text and break_para rely on this.
    pending_ = first_shape;
    changed(r.from);
}

bool Editor::delete_selection() {
    auto r = selection();
    anchor_.reset();
    select_all_ = false;
    if (!r) return false;
    delete_range(*r);
    return true;
}

// The code is either a kind of move or, from kFirstSubList up, the number of a list. para and pos
// count only in the default case. A refused move returns false before the cursor, the selection or
// the cell block is touched.
bool Editor::move_pos(int code, int para, int pos) {
    Pos target;
    switch (code) {
        case moveTopOfFile:
            target = Pos{0, 0, 0};
            break;
        case moveBottomOfFile: {
            const auto& paras = doc_->body.paras;
            target = Pos{0, static_cast<int>(paras.size()) - 1, paras.back().size()};
            break;
        }
        case moveStartOfLine:
        case moveEndOfLine: {
            const Document::LineSpan line = doc_->line_span(cur_, line_end_);
            target = Pos{cur_.list, cur_.para, code == moveEndOfLine ? line.end : line.start};
            block_ = Block{};
            set_cursor(target);
            // The end of a wrapped line is the same position as the start of the next one, and
            // this flag tells them apart. set_cursor clears it, so it is set afterwards.
            line_end_ = code == moveEndOfLine && line.wrapped;
            return true;
        }
        default: {
            int list = code == moveCurList ? cur_.list : code;
            if (code != moveMain && code != moveCurList && code < kFirstSubList) return false;
            if (!doc_->has_list(list)) return false;
            const List& l = doc_->list(list);
            if (para < 0 || para >= static_cast<int>(l.paras.size())) return false;
            // A position equal to the size is allowed: it stands after the last character, before
            // the paragraph mark.
            if (pos < 0 || pos > l.paras[static_cast<std::size_t>(para)].size()) return false;
            target = Pos{list, para, pos};
        }
    }
    block_ = Block{};
    set_cursor(target);
    return true;
}

bool Editor::set_pos(int list, int para, int pos) {
    // Other small or negative numbers could be read by move_pos as movement codes, so they are
    // refused here.
    if (list != 0 && list < kFirstSubList) return false;
    return move_pos(list, para, pos);
}

KeyIndicatorInfo Editor::key_indicator() {
    KeyIndicatorInfo k;
    const Document::Place place = doc_->place_of(cur_, line_end_);
    k.page = place.page;
    k.column = place.column;
    k.line = place.line;
    k.pos = cur_.pos + 1;
    if (auto c = cursor_cell()) k.ctrl_name = parenthesised(c->t->cell_name(c->slot));
    return k;
}

// ---- typing -------------------------------------------------------------------

void Editor::insert_items(const Item* items, int n) {
    // Deleting moves the cursor to the start of the range, so it must come before the paragraph is
    // looked up. Callers that delete earlier, to read the shape at the right place, find nothing
    // left to delete here.
    delete_selection();
    Paragraph& p = cur_para();
    p.items.insert(p.items.begin() + cur_.pos, items, items + n);
    changed(cur_);
    pending_.reset();
    cur_.pos += n;
    line_end_ = false;
}

void Editor::insert_text(std::u32string_view text) {
    delete_selection();
    // Read once, after the deletion has left the shape of the replaced text pending, and used for
    // the whole text, across paragraph breaks too.
    const std::uint16_t shape = shape_at_cursor();
    std::vector<Item> run;
    run.reserve(text.size());
    auto flush = [&] {
        if (!run.empty()) insert_items(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // The pair CR LF makes one break: the CR is passed over and the LF breaks. A CR alone
        // breaks as well, so a, CR, LF, b, CR, c becomes three paragraphs.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        if (c == U'\n' || c == U'\r') {
            flush();
            break_para(Break::none);
            continue;
        }
        run.push_back(Item{static_cast<std::uint32_t>(c), shape});
    }
    flush();
}

void Editor::insert_control(int index) {
    delete_selection();
    Control& c = doc_->controls[static_cast<std::size_t>(index)];
    // Taken after the deletion, so that the parent and the hints name the position where
    // insert_items puts the item.
    c.parent = cur_.list;
    c.hint_para = cur_.para;
    c.hint_pos = cur_.pos;
    const Item it{kControlBase + static_cast<std::uint32_t>(index), shape_at_cursor()};
    insert_items(&it, 1);
}

void Editor::break_para(Break brk) {
    delete_selection();
    // Column and page breaks are kept in the body only; in any other list the break becomes a
    // plain one.
    if (cur_.list != 0) brk = Break::none;
    const std::uint16_t shape = shape_at_cursor();
    List& l = cur_list();
    Paragraph& p = l.paras[static_cast<std::size_t>(cur_.para)];
    Paragraph next;
    next.style = p.style;
    next.align = p.align;
    next.indent = p.indent;
    next.brk = brk;
    next.items.assign(p.items.begin() + cur_.pos, p.items.end());
    // The old mark goes with the text that moves; an empty new paragraph
    // takes the shape in force so that typing goes on in it.
    next.end_shape = next.items.empty() ? shape : p.end_shape;
    p.items.resize(static_cast<std::size_t>(cur_.pos));
    p.end_shape = shape;
    // The insertion may move the paragraphs in memory, so p must not be used after it.
    l.paras.insert(l.paras.begin() + cur_.para + 1, std::move(next));
    pending_.reset();
    changed(cur_);
    cur_ = Pos{cur_.list, cur_.para + 1, 0};
    line_end_ = false;
}

// ---- shapes and paragraphs -------------------------------------------------------

template <class F>
void Editor::for_target_paragraphs(F&& f) {
    // Targets are tried in order: the selection, then the blocked cells, then the paragraph at the
    // cursor. A paragraph that the selection only touches counts whole, even when the range ends
    // at its position 0.
    if (auto r = selection()) {
        List& l = doc_->list(r->from.list);
        for (int p = r->from.para; p <= r->to.para; ++p) f(l.paras[static_cast<std::size_t>(p)]);
    } else if (auto c = block_.active ? cursor_cell() : std::nullopt) {
        for (int s : block_slots(*c))
            for (auto& para : doc_->list(c->t->cells[static_cast<std::size_t>(s)].list).paras) f(para);
    } else {
        f(cur_para());
    }
}

void Editor::for_target_items(ShapeStep f) {
    if (auto r = selection()) {
        List& l = doc_->list(r->from.list);
        const int last = static_cast<int>(l.paras.size()) - 1;
        for (int p = r->from.para; p <= r->to.para; ++p) {
            Paragraph& para = l.paras[static_cast<std::size_t>(p)];
            const int b = p == r->from.para ? r->from.pos : 0;
            const int e = p == r->to.para ? r->to.pos : para.size();
            for (int q = b; q < e; ++q) f(para.items[static_cast<std::size_t>(q)].shape);
            // Marks between the paragraphs belong to the range, the last one only after SelectAll.
            // A selection from (0, 3) to (2, 1) covers paragraph 0 from position 3 with its mark,
            // paragraph 1 whole, and the first item of paragraph 2.
            if (p < r->to.para || (r->final_mark && p == last)) f(para.end_shape);
        }
    } else if (auto c = block_.active ? cursor_cell() : std::nullopt) {
        for (int s : block_slots(*c))
            for (auto& para : doc_->list(c->t->cells[static_cast<std::size_t>(s)].list).paras) {
                for (auto& it : para.items) f(it.shape);
                f(para.end_shape);
            }
    } else {
        // With nothing selected no text changes: the new shape waits in pending_ until something
        // is typed or the cursor moves away.
        std::uint16_t shape = shape_at_cursor();
        f(shape);
        pending_ = shape;
    }
}

void Editor::toggle_bold() {
    bool first = true, make_bold = true;
    std::map<std::uint16_t, std::uint16_t> mapped;
    for_target_items([&](std::uint16_t& shape) {
        // The first shape met decides for the whole target: a selection that starts with plain
        // text becomes bold throughout, one that starts bold becomes plain.
        if (first) {
            make_bold = !doc_->shapes[shape].bold;
            first = false;
        }
        auto it = mapped.find(shape);
        if (it == mapped.end()) {
            // Changed in a copy, because other text may refer to the same pool entry.
            CharShape cs = doc_->shapes[shape];
            cs.bold = make_bold;
            it = mapped.emplace(shape, doc_->shape_index(cs)).first;
        }
        shape = it->second;
    });
}

bool Editor::apply_style(int style) {
    if (style < 0 || style >= static_cast<int>(doc_->styles.size())) return false;
    const Align a = doc_->styles[static_cast<std::size_t>(style)].align;
    for_target_paragraphs([&](Paragraph& p) {
        p.style = style;
        p.align = a;
    });
    return true;
}

void Editor::set_align(Align a) {
    for_target_paragraphs([&](Paragraph& p) { p.align = a; });
}

// ---- actions ------------------------------------------------------------------

bool Editor::run(std::string_view a) {
    // Names that begin with Table are all settled before the map is consulted, so an entry for one
    // in the map would never be reached.
    if (a == "TableSelectAll") return table_select_all();
    if (a.starts_with("Table")) {
        if (a == "TableCellBlock" || a == "TableCellBlockExtend" || a == "TableMergeCell" || a == "TableDeleteCell" ||
            a.starts_with("TableCellBorder"))
            return block_action(a);
        return table_move(a);
    }
    // One character before (back) or after the cursor, a selection or the blocked cells.
    static const auto delete_one = [](Editor& e, bool back) {
        if (e.selection()) return e.delete_selection();
        if (auto c = e.block_.active ? e.cursor_cell() : std::nullopt) return e.clear_cells(*c), true;
        e.anchor_.reset();
        const List& l = e.cur_list();
        const Pos cur = e.cur_;
        Range r{cur, cur};
        // At the start of a paragraph the range runs from the end of the previous one to here: at
        // (4, 0) with 7 items in paragraph 3, it is (3, 7) to (4, 0). It holds no characters, and
        // delete_range just joins the paragraphs.
        if (back) {
            if (cur.pos > 0)
                r.from.pos -= 1;
            else if (cur.para > 0)
                r.from = Pos{cur.list, cur.para - 1, l.paras[cur.para - 1].size()};
            else
                return false;
        } else {
            if (cur.pos < l.paras[static_cast<std::size_t>(cur.para)].size())
                r.to.pos += 1;
            else if (cur.para + 1 < static_cast<int>(l.paras.size()))
                r.to = Pos{cur.list, cur.para + 1, 0};
            else
                return false;
        }
        e.delete_range(r);
        return true;
    };
    using Action = bool (*)(Editor&);
    static const std::unordered_map<std::string_view, Action> actions = {
        {"BreakPara", [](Editor& e) { return e.break_para(Break::none), true; }},
        {"BreakLine",
         [](Editor& e) {
             const Item it{kLineBreak, e.shape_at_cursor()};
             e.insert_items(&it, 1);
             return true;
         }},
        {"BreakColumn", [](Editor& e) { return e.break_para(Break::column), true; }},
        {"BreakPage", [](Editor& e) { return e.break_para(Break::page), true; }},
        {"RightShiftBlock",
         [](Editor& e) {
             e.for_target_paragraphs([](Paragraph& p) { ++p.indent; });
             return true;
         }},
        {"DeleteBack", [](Editor& e) { return delete_one(e, true); }},
        {"Delete", [](Editor& e) { return delete_one(e, false); }},
        {"SelectAll",
         [](Editor& e) {
             e.block_ = Block{};
             const List& l = e.cur_list();
             const Pos end{e.cur_.list, static_cast<int>(l.paras.size()) - 1, l.paras.back().size()};
             // The move comes first, since set_cursor clears select_all_. The list is the one the
             // cursor is in, so inside a cell only that cell's text is selected.
             e.set_cursor(end);
             e.anchor_ = Pos{e.cur_.list, 0, 0};
             e.select_all_ = true;
             return true;
         }},
        {"Select",
         [](Editor& e) {
             e.block_ = Block{};
             e.anchor_ = e.cur_;
             e.select_all_ = false;
             return true;
         }},
        {"Cancel",
         [](Editor& e) {
             e.anchor_.reset();
             e.select_all_ = false;
             e.block_ = Block{};
             return true;
         }},
        {"MoveSelTopLevelEnd",
         [](Editor& e) {
             if (!e.anchor_) e.anchor_ = e.cur_;
             const List& l = e.cur_list();
             e.set_cursor(Pos{e.cur_.list, static_cast<int>(l.paras.size()) - 1, l.paras.back().size()});
             return true;
         }},
        {"MoveLineEnd", [](Editor& e) { return e.move_pos(moveEndOfLine, 0, 0); }},
        {"CharShapeBold", [](Editor& e) { return e.toggle_bold(), true; }},
        {"ParagraphShapeAlignLeft", [](Editor& e) { return e.set_align(Align::left), true; }},
        {"ParagraphShapeAlignCenter", [](Editor& e) { return e.set_align(Align::center), true; }},
        {"ParagraphShapeAlignRight", [](Editor& e) { return e.set_align(Align::right), true; }},
        {"ParagraphShapeAlignJustify", [](Editor& e) { return e.set_align(Align::justify), true; }},
        {"StyleShortcut1", [](Editor& e) { return e.apply_style(e.doc_->shortcut_style(1)); }},
        {"PutOutlineNumber",
         [](Editor& e) {
             Paragraph& p = e.cur_para();
             p.outline = std::max(1, e.doc_->styles[static_cast<std::size_t>(p.style)].outline_level);
             return true;
         }},
        {"MoveRight", [](Editor& e) { return e.move_by_one(true); }},
        {"MoveLeft", [](Editor& e) { return e.move_by_one(false); }},
        {"MoveSelRight",
         [](Editor& e) {
             if (!e.anchor_) {
                 e.anchor_ = e.cur_;
                 e.select_all_ = false;
             }
             return e.move_by_one(true);
         }},

        {"NoteToNext", [](Editor& e) { return e.note_to_next(); }},
        {"Copy", [](Editor& e) { return e.copy(false); }},
        {"Cut", [](Editor& e) { return e.copy(true); }},
        {"Paste", [](Editor& e) { return e.paste(); }},
        {"Modify", [](Editor& e) { return e.modify(); }},
        {"InsertEndnote", [](Editor& e) { return e.insert_endnote(); }},
        {"CloseEx", [](Editor& e) { return e.close_ex(); }},
    };
    if (a == "CancelSelection") a = "Cancel";  // the same here: there is no other kind of selection
    if (const auto it = actions.find(a); it != actions.end()) return it->second(*this);
    // Reached when the name is in neither the map nor the Table group; a name from kSetActions
    // gets a message saying that it needs a parameter set.
    if (!set_id_for(a).empty()) throw HwpError("이 동작에는 파라미터 셋이 필요함: " + std::string(a));
    throw HwpError("알 수 없는 동작: " + std::string(a));
}

ParameterSet Editor::create_set(std::string_view action) const {
    const std::string_view id = set_id_for(action);
    if (id.empty()) throw HwpError("파라미터 셋이 없는 동작: " + std::string(action));
    return ParameterSet(std::string(id));
}

namespace {
// The action's kind, once its set is known to be the kind it takes.
SetAction checked_action(std::string_view action, const ParameterSet& set) {
    const SetAction a = set_action(action);
    if (a == SetAction::none) throw HwpError("파라미터 셋이 없는 동작: " + std::string(action));
    // OutlineNumber and PageSetup both take SecDef, so a set made for one passes here for the
    // other.
    if (set.SetID() != set_id_of(a))
        throw HwpError("파라미터 셋 종류가 맞지 않음: " + std::string(action) + "에 " +
                       (set.SetID().empty() ? std::string("<이름 없음>") : set.SetID()));
    return a;
}
}  // namespace

namespace {
// The actions whose defaults never change, filled in one step.
struct ConstantDefaults {
    std::vector<ItemStore::Entry> entries;
    std::uint64_t stamp = ItemStore::new_stamp();
};

const ConstantDefaults* constant_defaults(SetAction action) {
    using Entries = std::vector<ItemStore::Entry>;
    // Made on the first call and never changed after, so the pointers returned stay good for the
    // life of the program. Actions whose defaults depend on the document have no entry and give
    // null.
    static const auto table = [] {
        ParameterSet props("ShapeObject");
        props.fill("TreatAsChar", 0);
        const std::pair<SetAction, Entries> entries[] = {
            {SetAction::equation_create,
             {{"EqFontName", "HancomEQN"},
              {"Version", "Equation Version 60"},
              {"TreatAsChar", 1},
              {"string", ""},
              {"BaseUnit", 1000}}},
            {SetAction::go_to, {{"DialogResult", 0}, {"SetSelectionIndex", 5}}},
            {SetAction::all_replace,
             {{"FindString", ""}, {"ReplaceString", ""}, {"Direction", 0}, {"ReplaceMode", 0}, {"IgnoreMessage", 0}}},
            {SetAction::insert_text, {{"Text", ""}}},
            {SetAction::table_create,
             {{"Rows", 1}, {"Cols", 1}, {"WidthType", 0}, {"HeightType", 0}, {"TableProperties", props}}},
        };
        std::array<std::optional<ConstantDefaults>, static_cast<std::size_t>(SetAction::count)> stamped;
        for (const auto& [action, items] : entries) stamped[static_cast<std::size_t>(action)] = ConstantDefaults{items};
        return stamped;
    }();
    const auto& d = table[static_cast<std::size_t>(action)];
    return d ? &*d : nullptr;
}
}  // namespace

bool Editor::get_default(std::string_view action, ParameterSet& set) {
    const SetAction a = checked_action(action, set);
    if (a == SetAction::char_shape) return fill_char_shape(set), true;
    if (const auto* d = constant_defaults(a)) return set.fill_all(d->entries, d->stamp), true;
    // The set may hold items from an earlier use. For cell_border_fill outside a table cell the
    // result is false, with the old items already gone.
    set.clear();
    if (a == SetAction::outline_number) {
        fill_outline(set);
    } else if (a == SetAction::page_setup) {
        fill_page(set);
    } else if (a == SetAction::style) {
        set.fill("Apply", cur_para().style);
    } else if (a == SetAction::cell_border_fill) {
        auto c = cursor_cell();
        if (!c) return false;
        const Borders& b = c->t->cells[static_cast<std::size_t>(c->slot)].borders;
        set.fill("BorderTypeLeft", b.left);
        set.fill("BorderTypeRight", b.right);
        set.fill("BorderTypeTop", b.top);
        set.fill("BorderTypeBottom", b.bottom);
    }
    return true;
}

// Every equation comes here: its five items in one pass (a value of the
// wrong kind throws before anything is made), then the equation made once,
// in its place.
void Editor::create_equation(const ParameterSet& set) {
    const std::string *font = nullptr, *version = nullptr, *script = nullptr;
    // The same values as in constant_defaults: a set that was never filled gives the same equation
    // as one that was, so change both together.
    long base_unit = 1000;
    int treat_as_char = 1;
    for (const ParameterSet::Entry& e : set.entries()) {
        if (e.value.empty()) continue;
        const std::string_view name = e.name;  // compared by length first
        if (name == "EqFontName")
            font = &e.value.as_text();
        else if (name == "Version")
            version = &e.value.as_text();
        else if (name == "TreatAsChar")
            treat_as_char = static_cast<int>(e.value.as_int());
        else if (name == "string")
            script = &e.value.as_text();
        else if (name == "BaseUnit")
            base_unit = static_cast<long>(e.value.as_int());
    }
    insert_control(
        doc_->new_control(cur_.list, Equation{.script = script ? *script : std::string(),
                                              .font = font ? *font : std::string("HancomEQN"),
                                              .version = version ? *version : std::string("Equation Version 60"),
                                              .base_unit = base_unit,
                                              .treat_as_char = treat_as_char}));
}

bool Editor::execute(std::string_view action, ParameterSet& set) {
    const SetAction a = checked_action(action, set);
    switch (a) {
        case SetAction::equation_create:
            return create_equation(set), true;
        case SetAction::char_shape:
            return apply_char_shape(set), true;
        case SetAction::go_to:
            return go_to(set);
        case SetAction::all_replace:
            return all_replace(set);
        case SetAction::outline_number:
            return apply_outline(set);
        case SetAction::page_setup:
            return apply_page(set);
        case SetAction::insert_text: {
            // Without a Text nothing is typed, but insert_text still deletes the selection.
            const Value& v = set.value("Text");
            return insert_text(utf32(v.empty() ? std::string() : v.as_text())), true;
        }
        case SetAction::style: {
            const Value& v = set.value("Apply");
            // Without an Apply the style of the cursor's paragraph is applied, which also spreads
            // it over all the paragraphs selected.
            return apply_style(v.empty() ? cur_para().style : static_cast<int>(v.as_int()));
        }
        case SetAction::cell_border_fill: {
            auto c = cursor_cell();
            if (!c) return false;
            const std::pair<const char*, char> sides[] = {
                {"BorderTypeLeft", 'L'}, {"BorderTypeRight", 'R'}, {"BorderTypeTop", 'T'}, {"BorderTypeBottom", 'B'}};
            // Sides that were not assigned keep the edge they have.
            for (const auto& [name, side] : sides)
                if (set.assigned(name)) set_edge(*c, side, static_cast<int>(set.get_int(name)));
            return true;
        }
        case SetAction::table_create:
            return create_table(set);
        case SetAction::none:
        case SetAction::count:
            break;
    }
    return false;
}

}  // namespace tovi::hwp::mem
