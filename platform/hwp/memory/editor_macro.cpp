// Moves over paragraph ends, the endnote search, the control chain, the
// transfer buffer, AllReplace, character shapes item by item, the outline
// number and the page set-up (their meaning: editor.h).
#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/hwp/memory/clipboard.h"
#include "platform/hwp/memory/editor.h"

namespace tovi::hwp::mem {

namespace {

// Orders two places by paragraph, then by position, so (0, 9) comes before (1, 0). The list is not
// compared, so both places must lie in the same list.
bool before(const Pos& a, const Pos& b) { return a.para < b.para || (a.para == b.para && a.pos < b.pos); }

// The length is passed explicitly, so a NUL inside the text does not cut it short. The result has
// one element per code point, as a character item holds one code, which lets AllReplace compare
// them one to one.
std::u32string utf32(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size())).toStdU32String();
}
std::string utf8(const std::u32string& s) { return QString::fromStdU32String(s).toStdString(); }

// ---- copying content between documents ----

int copy_control(const Document& from, int index, Document& to, int parent);

// Appends copies of the items in [b, e) to `out`. A shape index means something only in its own
// document, so each shape is looked up in `from` and registered in `to`; index 7 there may become
// index 2 here. A control is copied with its lists and gets `list` as its parent.
void copy_items(const Document& from, const Item* b, const Item* e, Document& to, int list, std::vector<Item>& out) {
    for (const Item* it = b; it != e; ++it) {
        const std::uint16_t shape = to.shape_index(from.shapes[it->shape]);
        if (is_control(*it))
            out.push_back(Item{
                kControlBase + static_cast<std::uint32_t>(copy_control(from, control_index(*it), to, list)), shape});
        else
            out.push_back(Item{it->code, shape});
    }
}

// Replaces the paragraphs of list `dst` with copies of those of `src`. Recursion runs through
// copy_items and copy_control, so a table inside a cell is copied to its full depth.
void copy_list(const Document& from, int src, Document& to, int dst) {
    std::vector<Paragraph> paras;
    for (const Paragraph& p : from.list(src).paras) {
        // Copying the whole paragraph keeps style, alignment, indent and outline number. The items
        // and the mark's shape hold indices into `from`, so those are rebuilt for `to`.
        Paragraph q = p;
        q.items.clear();
        q.end_shape = to.shape_index(from.shapes[p.end_shape]);
        copy_items(from, p.items.data(), p.items.data() + p.size(), to, dst, q.items);
        paras.push_back(std::move(q));
    }
    // The list is looked up only now, after the paragraphs are complete: copying nested controls
    // adds lists to `to`, and a reference taken before the loop might not outlive that.
    to.list(dst).paras = std::move(paras);
}

int copy_control(const Document& from, int index, Document& to, int parent) {
    // `from` is never `to`: references into it stay valid while `to` grows.
    const Control& c = from.controls[static_cast<std::size_t>(index)];
    // The copied data still carries the list ids of `from`. The branches below give the table's
    // cells or the note new lists in `to` and overwrite those ids.
    const int made = to.new_control(parent, c.data);
    // Looks the new control up again on each use. Copying a nested control appends to
    // `to.controls`, which can move the vector's elements and leave a kept reference dangling.
    auto control = [&to, made]() -> Control& { return to.controls[static_cast<std::size_t>(made)]; };
    if (const auto* t = std::get_if<Table>(&c.data)) {
        for (int s = 0; s < t->rows * t->cols; ++s) {
            // A slot that a merged cell covers names another slot as its anchor and gets no list
            // of its own. In a 2 x 2 table with a merged top row the anchors are 0, 0, 2, 3, so
            // lists are made for slots 0, 2 and 3.
            if (t->anchor[static_cast<std::size_t>(s)] != s) continue;
            const int dst = to.new_list(made, s, 0);
            std::get<Table>(control().data).cells[static_cast<std::size_t>(s)].list = dst;
            copy_list(from, t->cells[static_cast<std::size_t>(s)].list, to, dst);
        }
    } else if (const auto* n = std::get_if<Endnote>(&c.data)) {
        // A note is not a cell, so its list is made with slot -1.
        const int dst = to.new_list(made, -1, 0);
        std::get<Endnote>(control().data).list = dst;
        copy_list(from, n->list, to, dst);
    }
    return made;
}

// The plain-text form of a clip: body paragraphs joined by CR LF, controls left out together with
// the text in their lists. No line end follows the last paragraph, so two paragraphs "a" and "b"
// give "a\r\nb".
std::string clip_text(const Document& d) {
    std::u32string out;
    for (std::size_t i = 0; i < d.body.paras.size(); ++i) {
        if (i > 0) out += U"\r\n";
        for (const Item& it : d.body.paras[i].items)
            if (!is_control(it)) out.push_back(static_cast<char32_t>(it.code));
    }
    return utf8(out);
}

// ---- character shape items ----

}  // namespace

// One item of a character-shape set, read from and laid over a shape.
struct ShapeItem {
    // The item's name in the parameter set; shape_item finds the entry by it.
    std::string name;
    std::function<Value(const CharShape&)> get;
    // Lays one value over a shape. A number outside the item's range throws HwpError before the
    // field is written.
    std::function<void(CharShape&, const Value&)> set;
};

namespace {

// Returns the number when it lies in [lo, hi], both ends included, and throws HwpError naming the
// item otherwise. The comparison is made in 64 bits, before the value is narrowed to long.
long checked(const Value& v, std::string_view name, long lo, long hi) {
    const std::int64_t n = v.as_int();
    if (n < lo || n > hi)
        throw HwpError("글자 모양 값이 범위 밖: " + std::string(name) + " = " + std::to_string(n) + " (" +
                       std::to_string(lo) + "~" + std::to_string(hi) + ")");
    return static_cast<long>(n);
}

// The table behind reading, checking and writing shape items. It is built on first use and not
// changed afterwards, so pointers to its entries and views of their names stay valid. An item
// added here takes part in GetDefault and Execute without further code.
const std::vector<ShapeItem>& shape_items() {
    static const std::vector<ShapeItem> items = [] {
        std::vector<ShapeItem> v;
        // `name` is captured as a bare pointer, so flag and number must be given string literals.
        // The per-language items build their names at run time and capture a std::string instead.
        auto flag = [&v](const char* name, bool CharShape::*m) {
            v.push_back({name, [m](const CharShape& c) { return Value(c.*m ? 1 : 0); },
                         [m, name](CharShape& c, const Value& x) { c.*m = checked(x, name, 0, 1) != 0; }});
        };
        auto number = [&v](const char* name, auto m, long lo, long hi) {
            v.push_back({name, [m](const CharShape& c) { return Value(static_cast<long>(c.*m)); },
                         [m, name, lo, hi](CharShape& c, const Value& x) {
                             // The cast goes to the field's own type, as `number` serves fields of
                             // different types. The range passed in has to fit that type, since
                             // nothing checks the value after the cast.
                             c.*m = static_cast<std::remove_reference_t<decltype(c.*m)>>(checked(x, name, lo, hi));
                         }});
        };
        v.push_back({"Height", [](const CharShape& c) { return Value(c.height); },
                     [](CharShape& c, const Value& x) {
                         const std::int64_t h = x.as_int();
                         // Zero and negative sizes get a message of their own; the call to
                         // `checked` below then only has the upper bound left to enforce.
                         if (h <= 0) throw HwpError("글자 크기가 0 이하: " + std::to_string(h));
                         c.height = checked(x, "Height", 1, 0x7FFFFFFF);
                     }});
        flag("Bold", &CharShape::bold);
        flag("Italic", &CharShape::italic);
        flag("Emboss", &CharShape::emboss);
        flag("Engrave", &CharShape::engrave);
        v.push_back({"SuperScript", [](const CharShape& c) { return Value(c.superscript ? 1 : 0); },
                     [](CharShape& c, const Value& x) {
                         c.superscript = checked(x, "SuperScript", 0, 1) != 0;
                         // Only a 1 clears the other flag. Laying SuperScript = 1 and then
                         // SubScript = 0 over a shape therefore leaves it superscript, while
                         // SuperScript = 1 and then SubScript = 1 ends as subscript.
                         if (c.superscript) c.subscript = false;
                     }});
        v.push_back({"SubScript", [](const CharShape& c) { return Value(c.subscript ? 1 : 0); },
                     [](CharShape& c, const Value& x) {
                         c.subscript = checked(x, "SubScript", 0, 1) != 0;
                         if (c.subscript) c.superscript = false;
                     }});
        number("TextColor", &CharShape::text_color, 0, 0xFFFFFFFF);
        number("ShadeColor", &CharShape::shade_color, 0, 0xFFFFFFFF);
        number("ShadowType", &CharShape::shadow_type, 0, 2);
        number("ShadowOffsetX", &CharShape::shadow_x, -100, 100);
        number("ShadowOffsetY", &CharShape::shadow_y, -100, 100);
        number("ShadowColor", &CharShape::shadow_color, 0, 0xFFFFFFFF);
        for (int g = 0; g < kLangGroups; ++g) {
            const std::string group = kLangGroupNames[g];
            v.push_back({"FaceName" + group, [g](const CharShape& c) { return Value(c.faces[g]); },
                         [g](CharShape& c, const Value& x) { c.faces[g] = x.as_text(); }});
            // Makes one item per call for language group g, such as "Size" followed by the group's
            // name. The reference to `group` is used only while the item is being built; the
            // stored functions capture g and `name` by value, as they outlive this loop.
            auto per = [&v, g, &group](const char* stem, std::array<int, kLangGroups> CharShape::*m, long lo, long hi) {
                const std::string name = stem + group;
                v.push_back({name, [m, g](const CharShape& c) { return Value((c.*m)[g]); },
                             [m, g, name, lo, hi](CharShape& c, const Value& x) {
                                 (c.*m)[g] = static_cast<int>(checked(x, name, lo, hi));
                             }});
            };
            per("FontType", &CharShape::font_types, 0, 2);
            per("Size", &CharShape::sizes, 10, 250);
            per("Ratio", &CharShape::ratios, 50, 200);
            per("Spacing", &CharShape::spacings, -50, 50);
            per("Offset", &CharShape::offsets, -100, 100);
        }
        return v;
    }();
    return items;
}

const ShapeItem* shape_item(std::string_view name) {
    // The keys are views into the names held by shape_items(), which works because that vector
    // lives for the whole process and is not changed after it is built.
    static const std::unordered_map<std::string_view, const ShapeItem*> by_name = [] {
        std::unordered_map<std::string_view, const ShapeItem*> m;
        for (const ShapeItem& i : shape_items()) m.emplace(i.name, &i);
        return m;
    }();
    const auto it = by_name.find(name);
    // A null result tells the callers that the name is not a shape item; they skip such entries
    // rather than fail.
    return it == by_name.end() ? nullptr : it->second;
}

void fill_shape(ParameterSet& set, const CharShape& cs) {
    for (const ShapeItem& i : shape_items()) set.fill(i.name, i.get(cs));
}

// The shape with the items of `set` laid over `base` (all of them, or only
// the assigned ones).
CharShape shape_from(const ParameterSet& set, CharShape base, bool assigned_only) {
    // Entries are applied in the set's order, which decides between SuperScript and SubScript when
    // both are 1. `base` is a copy, so a value that throws leaves the caller's shape as it was.
    for (const ParameterSet::Entry& e : set.entries()) {
        if (assigned_only && !e.assigned) continue;
        if (const ShapeItem* i = shape_item(e.name)) i->set(base, e.value);
    }
    return base;
}

}  // namespace

// ---- the transfer buffer ----------------------------------------------------------

TransferBuffer& TransferBuffer::process() {
    // A local static gives the one buffer per process and is initialised once even when several
    // threads arrive together.
    static TransferBuffer buffer;
    return buffer;
}

void TransferBuffer::put(Clip clip) {
    std::lock_guard lock(mutex_);
    clip_ = std::move(clip);
}

std::optional<Clip> TransferBuffer::get() const {
    std::lock_guard lock(mutex_);
    // Hands out a copy made while the lock is held. "Paste" can then work through its clip without
    // the lock, even if another thread puts a new one in the meantime.
    return clip_;
}

std::string TransferBuffer::text() const {
    std::lock_guard lock(mutex_);
    // An empty buffer and a clip without text both give "", so this cannot tell whether there is
    // something to paste.
    return clip_ ? clip_->text : std::string();
}

void TransferBuffer::clear() {
    std::lock_guard lock(mutex_);
    clip_.reset();
}

// ---- moves ------------------------------------------------------------------------

bool Editor::move_by_one(bool right) {
    const List& l = cur_list();
    // The target is worked out on a copy, so the false returns at the list's ends leave cursor,
    // selection and block untouched.
    Pos p = cur_;
    if (right) {
        // A position equal to size() is the paragraph's end and a valid place for the cursor. With
        // 3 items the cursor goes 0, 1, 2, 3 and then to position 0 of the next paragraph.
        if (p.pos < l.paras[static_cast<std::size_t>(p.para)].size())
            ++p.pos;
        else if (p.para + 1 < static_cast<int>(l.paras.size()))
            p = Pos{p.list, p.para + 1, 0};
        else
            return false;
    } else {
        if (p.pos > 0)
            --p.pos;
        else if (p.para > 0)
            p = Pos{p.list, p.para - 1, l.paras[static_cast<std::size_t>(p.para - 1)].size()};
        else
            return false;
    }
    // The block goes before the move, but anchor_ is left alone: set_cursor is what extends an
    // anchored selection to the new place.
    block_ = Block{};
    set_cursor(p);
    return true;
}

// Walks the body's text each time, because control indices follow creation and not place. Controls
// inside cells and notes are not met, as they are items of other lists.
std::vector<int> Editor::body_controls() {
    std::vector<int> out;
    for (const Paragraph& p : doc_->body.paras)
        for (const Item& it : p.items)
            if (is_control(it)) out.push_back(control_index(it));
    return out;
}

Pos Editor::body_search_start() {
    Pos p = cur_;
    bool inside = false;
    // Climbs from list to owning control until it reaches the body, so a cursor in a table nested
    // in another table's cell ends at the outer table's place in the body.
    while (p.list != 0) {
        const List& l = doc_->list(p.list);
        if (l.owner < 0) break;
        p = doc_->anchor_of(l.owner);
        inside = true;
    }
    // Without this step a search from inside an endnote would find that endnote's own reference
    // again. A cursor already in the body is not shifted, so a reference right after it still
    // counts.
    if (inside) ++p.pos;  // after the control holding the cursor
    return p;
}

namespace {
struct NoteRef {
    // Where the reference stands in the body; its list is 0.
    Pos at;
    int index;
    // The list holding the note's text, where a cursor goes to enter the note.
    int list;
};
// Collects the body's endnote references by paragraph and position. The searches below depend on
// this order for "next" and "first at or after".
std::vector<NoteRef> note_refs(Document& d) {
    std::vector<NoteRef> out;
    for (int p = 0; p < static_cast<int>(d.body.paras.size()); ++p) {
        const auto& items = d.body.paras[static_cast<std::size_t>(p)].items;
        for (int q = 0; q < static_cast<int>(items.size()); ++q)
            if (is_control(items[static_cast<std::size_t>(q)])) {
                const int index = control_index(items[static_cast<std::size_t>(q)]);
                if (const auto* n = std::get_if<Endnote>(&d.controls[static_cast<std::size_t>(index)].data))
                    out.push_back(NoteRef{Pos{0, p, q}, index, n->list});
            }
    }
    return out;
}
}  // namespace

bool Editor::note_to_next() {
    const std::vector<NoteRef> refs = note_refs(*doc_);
    // The current note is the one whose text list is exactly the cursor's list. In a cell of a
    // table inside a note nothing matches, and the answer is false.
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (refs[i].list == cur_.list) {
            if (i + 1 == refs.size()) return false;
            block_ = Block{};
            set_cursor(Pos{refs[i + 1].list, 0, 0});
            return true;
        }
    return false;
}

bool Editor::go_to(const ParameterSet& set) {
    const Value index = set.Item("SetSelectionIndex");
    // A missing index is accepted as endnotes; a given one must be 5.
    if (!index.empty() && index.as_int() != 5) return false;
    const Value result = set.Item("DialogResult");
    const std::int64_t dialog = result.empty() ? 0 : result.as_int();
    if (dialog != 31 && dialog != 32) return false;
    const std::vector<NoteRef> refs = note_refs(*doc_);
    const Pos start = body_search_start();
    // The references are in order, so the first one not before `start` is the nearest. A reference
    // exactly at `start` counts, so repeating the search with DialogResult 31 without moving finds
    // the same one again.
    auto found = std::find_if(refs.begin(), refs.end(), [&](const NoteRef& r) { return !before(r.at, start); });
    if (dialog == 31) {
        if (found == refs.end()) return false;
        block_ = Block{};
        set_cursor(found->at);
        return true;
    }
    if (refs.empty()) return false;
    // With references at (0, 3) and (2, 1), a cursor in the first note starts the search at (0, 4)
    // and finds the second. From the second note it starts at (2, 2), finds none and comes back to
    // the first.
    if (found == refs.end()) found = refs.begin();  // wraps to the first endnote
    block_ = Block{};
    // With a single endnote the wrap can lead back into the list the cursor is already in. An
    // anchor left there would turn the jump into a selection.
    anchor_.reset();
    set_cursor(Pos{found->list, 0, 0});
    return true;
}

// ---- the control chain ------------------------------------------------------------

int Editor::head_ctrl() {
    const std::vector<int> all = body_controls();
    return all.empty() ? -1 : all.front();
}

int Editor::next_ctrl(int index) {
    const std::vector<int> all = body_controls();
    auto it = std::find(all.begin(), all.end(), index);
    // An index that is not in the body throws, which keeps it apart from -1, the normal end of the
    // chain.
    if (it == all.end()) throw HwpError("본문에 없는 컨트롤: " + std::to_string(index));
    return ++it == all.end() ? -1 : *it;
}

namespace {
// Controls are addressed by index and a deleted one is marked by `alive`, so an index held by a
// caller has to pass both the range and the alive test before use.
const Control& live_control(const Document& d, int index) {
    if (index < 0 || index >= static_cast<int>(d.controls.size()) || !d.controls[static_cast<std::size_t>(index)].alive)
        throw HwpError("없는 컨트롤: " + std::to_string(index));
    return d.controls[static_cast<std::size_t>(index)];
}
}  // namespace

std::string Editor::ctrl_id(int index) const {
    const Control& c = live_control(*doc_, index);
    if (std::holds_alternative<Equation>(c.data)) return "eqed";
    if (std::holds_alternative<Table>(c.data)) return "tbl";
    if (std::holds_alternative<Picture>(c.data)) return "gso";
    if (std::holds_alternative<Endnote>(c.data)) return "en";
    return "";
}

ParameterSet Editor::ctrl_properties(int index) const {
    const Control& c = live_control(*doc_, index);
    if (const auto* eq = std::get_if<Equation>(&c.data)) {
        ParameterSet set("EqEdit");
        set.fill("String", eq->script);
        set.fill("BaseUnit", eq->base_unit);
        set.fill("Version", eq->version);
        set.fill("EqFontName", eq->font);
        set.fill("TreatAsChar", eq->treat_as_char);
        return set;
    }
    if (const auto* t = std::get_if<Table>(&c.data)) {
        ParameterSet set("Table");
        set.fill("Rows", t->rows);
        set.fill("Cols", t->cols);
        set.fill("TreatAsChar", t->treat_as_char);
        return set;
    }
    if (std::holds_alternative<Picture>(c.data)) return ParameterSet("ShapeObject");
    return ParameterSet("Endnote");
}

void Editor::set_ctrl_properties(int index, const ParameterSet& set) {
    // Called for its check alone: it throws for a dead or unknown index. It returns a const
    // reference, so the control is fetched again below for writing.
    live_control(*doc_, index);
    Control& c = doc_->controls[static_cast<std::size_t>(index)];
    if (auto* eq = std::get_if<Equation>(&c.data)) {
        // Changes are collected in a copy and moved back after the last item, so a bad BaseUnit
        // leaves the equation wholly unchanged, even when String came before it in the set.
        Equation next = *eq;
        for (const ParameterSet::Entry& e : set.entries()) {
            if (e.value.empty()) continue;
            if (e.name == "String") next.script = e.value.as_text();
            if (e.name == "Version") next.version = e.value.as_text();
            if (e.name == "EqFontName") next.font = e.value.as_text();
            if (e.name == "TreatAsChar") next.treat_as_char = e.value.as_int() != 0 ? 1 : 0;
            if (e.name == "BaseUnit") {
                const std::int64_t b = e.value.as_int();
                if (b <= 0 || b > 0x7FFFFFFF) throw HwpError("수식 크기가 맞지 않음: " + std::to_string(b));
                next.base_unit = static_cast<long>(b);
            }
        }
        *eq = std::move(next);
    } else if (auto* t = std::get_if<Table>(&c.data)) {
        // TreatAsChar is the one table property taken from the set. Rows and Cols, which
        // ctrl_properties also reports, are ignored here.
        const Value v = set.Item("TreatAsChar");
        if (!v.empty()) t->treat_as_char = v.as_int() != 0 ? 1 : 0;
    }
}

// The item names match those set_pos_by_set reads, so the result can be passed straight back to
// put the cursor just before the control.
ParameterSet Editor::anchor_pos(int index) {
    live_control(*doc_, index);
    const Pos at = doc_->anchor_of(index);
    ParameterSet set("ListParaPos");
    set.fill("List", at.list);
    set.fill("Para", at.para);
    set.fill("Pos", at.pos);
    return set;
}

bool Editor::set_pos_by_set(const ParameterSet& pos) {
    return set_pos(static_cast<int>(pos.get_int("List")), static_cast<int>(pos.get_int("Para")),
                   static_cast<int>(pos.get_int("Pos")));
}

bool Editor::find_ctrl() {
    const Paragraph& p = cur_para();
    if (cur_.pos >= p.size() || !is_control(p.items[static_cast<std::size_t>(cur_.pos)])) return false;
    block_ = Block{};
    const Pos at = cur_;
    // The cursor moves first and the anchor is set afterwards, replacing one left from an earlier
    // selection. The selection is then exactly the control's one position, which is the form
    // "Modify" accepts.
    set_cursor(Pos{at.list, at.para, at.pos + 1});
    anchor_ = at;
    return true;
}

bool Editor::modify() {
    auto r = selection();
    // The selection must be a single position within one paragraph; a table selected together with
    // a neighbouring character is refused.
    if (!r || r->from.para != r->to.para || r->to.pos != r->from.pos + 1) return false;
    const Item& it = doc_->list(r->from.list)
                         .paras[static_cast<std::size_t>(r->from.para)]
                         .items[static_cast<std::size_t>(r->from.pos)];
    if (!is_control(it)) return false;
    const int index = control_index(it);
    const auto* t = std::get_if<Table>(&doc_->controls[static_cast<std::size_t>(index)].data);
    if (!t) return false;
    anchor_.reset();
    block_ = Block{};
    enter_cell(index, t->cell_order().front());
    return true;
}

bool Editor::table_select_all() {
    auto c = cursor_cell();
    if (!c) return false;
    anchor_.reset();
    // `whole` marks the block as covering the table's cells, with the cursor's slot kept as its
    // start. Extend mode is off, so a later table move ends the block.
    block_ = Block{true, false, true, c->table, c->slot};
    return true;
}

// ---- transfer ---------------------------------------------------------------------

bool Editor::copy(bool cut) {
    auto r = selection();
    if (!r) return false;
    Clip clip;
    Document& to = clip.doc;
    // Drops whatever paragraphs a new Document starts with, so that the clip's body holds just the
    // copied ones.
    to.body.paras.clear();
    const List& l = doc_->list(r->from.list);
    for (int p = r->from.para; p <= r->to.para; ++p) {
        const Paragraph& src = l.paras[static_cast<std::size_t>(p)];
        // The first paragraph is cut at the selection's start and the last at its end; those
        // between are taken whole. From (0, 2) to (1, 3) this takes paragraph 0 from position 2 on
        // and the first 3 positions of paragraph 1.
        const int b = p == r->from.para ? r->from.pos : 0;
        const int e = p == r->to.para ? r->to.pos : src.size();
        Paragraph q;
        q.style = src.style;
        q.align = src.align;
        q.outline = src.outline;
        q.indent = src.indent;
        q.end_shape = to.shape_index(doc_->shapes[src.end_shape]);
        copy_items(*doc_, src.items.data() + b, src.items.data() + e, to, 0, q.items);
        to.body.paras.push_back(std::move(q));
    }
    clip.text = clip_text(to);
    TransferBuffer::process().put(std::move(clip));
    // Deleting comes last, as the items are read from the document above. The clip has its own
    // lists and shapes and does not depend on what is deleted.
    if (cut) delete_range(*r);
    return true;
}

bool Editor::paste() {
    const std::optional<Clip> clip = TransferBuffer::process().get();
    if (!clip) return false;
    // The selection is deleted only after the buffer is known to hold a clip, so a failed "Paste"
    // does not lose the selected text.
    delete_selection();
    block_ = Block{};
    const Document& from = clip->doc;
    for (std::size_t i = 0; i < from.body.paras.size(); ++i) {
        const Paragraph& src = from.body.paras[i];
        // The first copied paragraph runs into the cursor's paragraph, which keeps its own
        // properties. Each later one starts with a split, and the new paragraph takes the
        // properties stored in the clip.
        if (i > 0) {
            break_para(Break::none);
            Paragraph& p = cur_para();
            p.style = src.style;
            p.align = src.align;
            p.outline = src.outline;
            p.indent = src.indent;
        }
        std::vector<Item> items;
        copy_items(from, src.items.data(), src.items.data() + src.size(), *doc_, cur_.list, items);
        if (!items.empty()) {
            // Taken before insert_items moves the cursor, since the place of each pasted control
            // is counted from here.
            const Pos at = cur_;
            insert_items(items.data(), static_cast<int>(items.size()));
            for (int k = 0; k < static_cast<int>(items.size()); ++k)
                if (is_control(items[static_cast<std::size_t>(k)])) {
                    Control& c =
                        doc_->controls[static_cast<std::size_t>(control_index(items[static_cast<std::size_t>(k)]))];
                    c.parent = at.list;
                    c.hint_para = at.para;
                    // Copying makes the controls before their place is known, so parent and place
                    // are filled in now. For two characters and a table pasted at position 5, the
                    // table has k = 2 and stands at 7.
                    c.hint_pos = at.pos + k;
                }
        }
    }
    return true;
}

bool Editor::all_replace(const ParameterSet& set) {
    const std::u32string find = utf32(set.Item("FindString").empty() ? "" : set.get_text("FindString"));
    const std::u32string with = utf32(set.Item("ReplaceString").empty() ? "" : set.get_text("ReplaceString"));
    if (find.empty()) return false;
    std::vector<int> lists{0};
    for (std::size_t i = 0; i < doc_->sub_lists.size(); ++i) {
        const List& l = doc_->sub_lists[i];
        // A list qualifies when its owner is a live table, which leaves out the text of notes and
        // the cells of deleted tables. List ids are the index in sub_lists plus kFirstSubList.
        if (l.owner >= 0 && doc_->controls[static_cast<std::size_t>(l.owner)].alive &&
            std::holds_alternative<Table>(doc_->controls[static_cast<std::size_t>(l.owner)].data))
            lists.push_back(kFirstSubList + static_cast<int>(i));
    }
    const int n = static_cast<int>(find.size());
    for (int id : lists)
        for (Paragraph& p : doc_->list(id).paras) {
            std::vector<Item> out;
            out.reserve(p.items.size());
            // Matches are taken from left to right without overlap, and inserted text is not
            // searched again. Replacing "aa" by "b" in "aaa" matches at 0, goes on at 2 and gives
            // "ba".
            for (int q = 0; q < p.size();) {
                bool match = q + n <= p.size();
                for (int k = 0; match && k < n; ++k)
                    match = p.items[static_cast<std::size_t>(q + k)].code == static_cast<std::uint32_t>(find[k]);
                if (!match) {
                    out.push_back(p.items[static_cast<std::size_t>(q++)]);
                    continue;
                }
                const std::uint16_t shape = p.items[static_cast<std::size_t>(q)].shape;
                for (char32_t c : with) out.push_back(Item{static_cast<std::uint32_t>(c), shape});
                q += n;
            }
            p.items = std::move(out);
        }
    anchor_.reset();
    select_all_ = false;
    block_ = Block{};
    // The cursor's paragraph may have become shorter. A cursor at 9 in a paragraph that now has 6
    // positions goes to 6, its end.
    cur_.pos = std::min(cur_.pos, cur_para().size());
    // Replacements can fall in any paragraph, so the body's layout is stale from paragraph 0 on.
    doc_->body_changed(0);
    return true;
}

// ---- character shapes, outline number, page -----------------------------------------

const Editor::FilledShape& Editor::filled_shape(std::uint16_t shape) {
    if (filled_shapes_.size() <= shape) filled_shapes_.resize(static_cast<std::size_t>(shape) + 1);
    std::optional<FilledShape>& filled = filled_shapes_[shape];
    const CharShape& cs = doc_->shapes[shape];
    // The same index can come to stand for another shape, so the cached entry is compared with the
    // pool and not trusted by index alone. A rebuilt entry gets a new stamp to set it apart from
    // the old one. The returned reference is good until a later call grows the vector.
    if (!filled || !(filled->shape == cs)) {
        filled = FilledShape{cs, {}, ItemStore::new_stamp()};
        for (const ShapeItem& i : shape_items()) filled->entries.push_back(ItemStore::Entry{i.name, i.get(cs), false});
    }
    return *filled;
}

void Editor::fill_char_shape(ParameterSet& set) {
    std::vector<std::uint16_t> seen;
    if (selection() || block_.active) {
        // One flag per shape index keeps `seen` free of duplicates without searching it at each
        // position, however long the selection is.
        std::vector<bool> met(doc_->shapes.size());
        for_target_items([&](std::uint16_t& shape) {
            if (!met[shape]) seen.push_back(shape);
            met[shape] = true;
        });
    } else {
        // for_target_items is avoided here because without a selection or block it would make the
        // shape at the cursor the pending one, and reading defaults must not change state.
        seen.push_back(shape_at_cursor());
    }
    // One shape gives every item (the common case: the cursor, or a run
    // just typed).
    if (seen.size() == 1) {
        const FilledShape& filled = filled_shape(seen.front());
        return set.fill_all(filled.entries, filled.stamp);
    }
    // Items the shapes do not share must be absent, so values from an earlier fill are removed
    // first. For a bold run of height 1000 and a bold run of height 1200, Bold is filled and
    // Height is left out.
    set.clear();
    if (seen.empty()) return;
    const CharShape& front = doc_->shapes[seen.front()];
    for (const ShapeItem& i : shape_items()) {
        Value first = i.get(front);
        const bool shared =
            std::all_of(seen.begin() + 1, seen.end(), [&](std::uint16_t s) { return i.get(doc_->shapes[s]) == first; });
        if (shared) set.fill(i.name, std::move(first));
    }
}

void Editor::apply_char_shape(const ParameterSet& set) {
    // The assigned shape items, in the set's order (a run of text assigns
    // one, its height). The lists are the editor's own, kept between calls:
    // every run of text comes here.
    auto& items = shape_scratch_.items;
    items.clear();
    for (const ParameterSet::Entry& e : set.entries())
        if (e.assigned)
            if (const ShapeItem* i = shape_item(e.name)) items.emplace_back(i, &e.value);
    // With nothing assigned the method stops here, so an untouched set does not create a pending
    // shape.
    if (items.empty()) return;
    const auto laid_over = [&items](CharShape base) {
        for (const auto& [item, value] : items) item->set(base, *value);
        return base;
    };
    // Checks every value before anything changes (on a shape kept for it).
    for (const auto& [item, value] : items) item->set(shape_scratch_.checked, *value);
    // Heights move text; the cells of a block and the pending shape do not.
    if (auto r = selection()) changed(r->from);
    // Remembers the result for each old shape, so a long selection builds and registers a new
    // shape once per distinct old one. The search is linear, which suits the few shapes a
    // selection tends to hold.
    auto& mapped = shape_scratch_.mapped;
    mapped.clear();
    for_target_items([&](std::uint16_t& shape) {
        auto it = std::find_if(mapped.begin(), mapped.end(), [shape](const auto& m) { return m.first == shape; });
        if (it == mapped.end()) {
            // laid_over works on a copy, so the old shape stays in the pool for text outside the
            // selection that still uses it. Only the assigned items change: with Height assigned,
            // bold and plain runs stay bold and plain.
            mapped.emplace_back(shape, doc_->shape_index(laid_over(doc_->shapes[shape])));
            it = mapped.end() - 1;
        }
        shape = it->second;
    });
}

void Editor::fill_outline(ParameterSet& set) const {
    const OutlineNumbering& o = doc_->outline;
    ParameterSet shape("CharShape");
    // Without a shape of its own the number is reported with the document's shape 0, so the caller
    // gets a full set of items either way.
    fill_shape(shape, o.has_shape ? o.shape : doc_->shapes[0]);
    ParameterSet outline("NumberingShape");
    outline.fill("StrFormatLevel0", o.format);
    outline.fill("HasCharShapeLevel0", o.has_shape ? 1 : 0);
    outline.fill("CharShapeLevel0", shape);
    outline.fill("NewList", 0);
    set.fill("OutlineShape", outline);
    set.fill("ApplyClass", 24);
    set.fill("ApplyTo", 3);
}

bool Editor::apply_outline(const ParameterSet& set) {
    const Value& v = set.value("OutlineShape");
    // The numbering is edited on a copy and stored at the end, so a value that throws leaves the
    // document's numbering as it was.
    OutlineNumbering o = doc_->outline;
    if (!v.empty()) {
        const ParameterSet& os = v.as_set();
        if (os.ItemExist("StrFormatLevel0")) o.format = os.get_text("StrFormatLevel0");
        if (os.ItemExist("HasCharShapeLevel0")) o.has_shape = os.get_int("HasCharShapeLevel0") != 0;
        if (o.has_shape && os.ItemExist("CharShapeLevel0"))
            o.shape = shape_from(os.value("CharShapeLevel0").as_set(), o.has_shape ? o.shape : doc_->shapes[0], false);
    }
    doc_->outline = std::move(o);
    // The paragraph is numbered even when the set has no OutlineShape; the format then stays the
    // present one.
    cur_para().outline = 1;
    return true;
}

void Editor::fill_page(ParameterSet& set) const {
    const PageDef& p = doc_->page;
    ParameterSet page("PageDef");
    page.fill("PaperWidth", p.paper_width);
    page.fill("PaperHeight", p.paper_height);
    page.fill("Landscape", p.landscape ? 1 : 0);
    page.fill("LeftMargin", p.left_margin);
    page.fill("RightMargin", p.right_margin);
    page.fill("TopMargin", p.top_margin);
    page.fill("BottomMargin", p.bottom_margin);
    page.fill("HeaderLen", p.header_len);
    page.fill("FooterLen", p.footer_len);
    page.fill("GutterLen", p.gutter_len);
    set.fill("PageDef", page);
}

bool Editor::apply_page(const ParameterSet& set) {
    const Value& v = set.value("PageDef");
    if (v.empty()) return false;
    const ParameterSet& s = v.as_set();
    // The checks below run on a copy. A refused value or margins that do not fit return false with
    // the document's page unchanged, including fields read before the bad one.
    PageDef p = doc_->page;
    const std::pair<const char*, long PageDef::*> fields[] = {
        {"PaperWidth", &PageDef::paper_width}, {"PaperHeight", &PageDef::paper_height},
        {"LeftMargin", &PageDef::left_margin}, {"RightMargin", &PageDef::right_margin},
        {"TopMargin", &PageDef::top_margin},   {"BottomMargin", &PageDef::bottom_margin},
        {"HeaderLen", &PageDef::header_len},   {"FooterLen", &PageDef::footer_len},
        {"GutterLen", &PageDef::gutter_len},
    };
    for (const auto& [name, m] : fields)
        if (s.assigned(name)) {
            const std::int64_t n = s.get_int(name);
            if (n < 0 || n > 0x7FFFFFFF) return false;
            p.*m = static_cast<long>(n);
        }
    if (s.assigned("Landscape")) p.landscape = s.get_int("Landscape") != 0;
    // In landscape the paper's width is the page's height. Paper of 600 x 800 turned sideways has
    // a height of 600, so top and bottom margins of 300 each leave nothing and are refused.
    const long page_height = p.landscape ? p.paper_width : p.paper_height;
    if (p.text_width() <= 0 || page_height - p.top_margin - p.bottom_margin - p.header_len - p.footer_len <= 0)
        return false;
    doc_->page = p;
    return true;
}

}  // namespace tovi::hwp::mem
