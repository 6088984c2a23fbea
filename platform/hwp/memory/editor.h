#pragma once
// The cursor, the selection, the table-cell block and every action of our
// automation layer. This header is the one place that says what each action
// means; editor*.cpp carry it out.
//
// Cursor: (list, para, pos) as GetPos gives it. Every edit happens at the
// cursor or on the selection or the cell block.
//
// Shape in force at the cursor: the pending shape when one is set, else the
// shape of the position before the cursor, else that of the position at the
// cursor, else that of the paragraph mark. The pending shape is set by
// "CharShape"/"CharShapeBold" without a selection and by deleting a range
// (it takes the shape of the first deleted position); any cursor move to
// another place clears it. Typed text, breaks and controls take the shape in
// force; a new paragraph's mark too.
//
// Selection: "Select" anchors a selection at the cursor; from then on every
// cursor move (MovePos, "MoveLineEnd", "MoveSelTopLevelEnd") extends it from
// the anchor to the cursor, within the anchor's list; a move to another list
// (a table move, "CloseEx") ends it. "SelectAll" selects the cursor's whole
// list and puts the cursor at its end. "MoveSelTopLevelEnd" anchors at the
// cursor (when nothing is anchored) and moves to the end of the cursor's
// list. "Cancel" ends the selection and the cell block and leaves the cursor
// where it is. A selection covers the positions from anchor to cursor and
// the marks of the paragraphs that end inside that stretch; "SelectAll"
// covers the last paragraph's mark too (so it covers something even in an
// empty document). A control in it is one position: shapes and alignment
// set on a selection do not reach into its cells or note text. A selection
// that covers nothing counts as none.
//
// Editing:
//   "InsertText" (HInsertText: Text) types Text in the shape in force; a line
//     feed (or CR LF) in Text breaks the paragraph. A selection is deleted
//     first. The cursor ends after the text.
//   "BreakPara" splits the paragraph at the cursor; the new paragraph keeps
//     style, alignment and indent, not the outline number; cursor at its start.
//   "BreakLine" puts a line break (one position) at the cursor.
//   "BreakColumn" / "BreakPage" split like "BreakPara" and start the new
//     paragraph in a new column / on a new page. In a cell or a note they are
//     plain paragraph breaks.
//   "RightShiftBlock" shifts the cursor's (or every selected) paragraph right
//     by one step.
//   "DeleteBack" / "Delete" delete the selection; without one the position
//     before / after the cursor (at a paragraph's edge the two paragraphs
//     join; the first keeps its properties). With a cell block they clear the
//     block's cells as "TableDeleteCell" does. A deleted control is gone with
//     its lists. After a range is deleted the pending shape is the shape of
//     its first position and the joined paragraph keeps the properties of the
//     first paragraph, so a size or style set before "SelectAll" +
//     "DeleteBack" survives.
//
// Shapes and styles (on the selection, else on the cell block's cells, else
// at the cursor / on the cursor's paragraph):
//   "CharShape" (HCharShape: Height, Bold, Italic, Emboss, Engrave,
//     SuperScript, SubScript, TextColor, ShadeColor, ShadowType,
//     ShadowOffsetX, ShadowOffsetY, ShadowColor, and per language group G of
//     Hangul, Latin, Hanja, Japanese, Other, Symbol, User: FaceName<G>,
//     FontType<G>, Size<G>, Ratio<G>, Spacing<G>, Offset<G>): GetDefault
//     gives the values at the cursor, or those shared by the whole selection
//     or block (an item they do not share is left out). Execute applies only
//     the assigned items; without selection or block they become the
//     pending shape. SuperScript and SubScript exclude each other: the one
//     set to 1 last wins. Colours are RGBColor values.
//   "CharShapeBold" toggles bold (on a selection: bold unless its first
//     position is bold already).
//   "ParagraphShapeAlignLeft"/"...Center"/"...Right"/"...Justify": alignment.
//   "Style" (HStyle: Apply): gives paragraphs style Apply (its alignment too);
//     an unknown style number makes Execute answer false.
//   "StyleShortcut1" applies the style on shortcut 1 (false when none).
//   "PutOutlineNumber" numbers the cursor's paragraph at its style's outline
//     level (level 1 when the style has none).
//
//   "OutlineNumber" (HSecDef: item set OutlineShape with StrFormatLevel0,
//     HasCharShapeLevel0, CharShapeLevel0 (a CharShape set), NewList; and
//     ApplyClass, ApplyTo): GetDefault gives the document's level-1
//     numbering. Execute sets the level-1 number format, and with
//     HasCharShapeLevel0 = 1 the number's own character shape (the
//     CharShapeLevel0 items given, over the present ones), then numbers the
//     cursor's paragraph at level 1. NewList 0 goes on counting. ApplyClass
//     and ApplyTo are taken as the whole document.
//   "PageSetup" (set "SecDef" with item set PageDef: PaperWidth,
//     PaperHeight, Landscape, LeftMargin, RightMargin, TopMargin,
//     BottomMargin, HeaderLen, FooterLen, GutterLen): GetDefault gives the
//     page; Execute applies the assigned PageDef items (a value below 0, or
//     margins leaving no text area: nothing, false).
//
// Moving:
//   "MoveRight" / "MoveLeft": one position right / left; at a paragraph's
//     end / start to the next paragraph's start / the previous one's end.
//     At the list's end / start: false, the cursor stays. Like every move
//     they extend an anchored selection.
//   "MoveSelRight": anchors at the cursor when nothing is anchored, then as
//     "MoveRight".
//   "CancelSelection": as "Cancel".
//   "NoteToNext": from an endnote's text to the start of the next endnote's
//     text (next by the order of their references in the body). At the last
//     endnote, or outside an endnote: false, the cursor stays.
//   "Goto" (HGotoE: DialogResult, SetSelectionIndex 5 = endnotes; another
//     index: false):
//     DialogResult 31: to the first endnote reference in the body at or
//       after the cursor, just before it. From a cell or a note the search
//       starts after the body control holding it. None left: false, the
//       cursor stays (no wrap).
//     DialogResult 32: to the start of the text of the first endnote whose
//       reference is at or after the cursor (from a cell or a note: after
//       its body control); past the last it wraps to the first. No endnote:
//       false, the cursor stays. Another DialogResult: false.
//   Endnote references inside cells are not met by "Goto".
//
// Transfer buffer (one per process, shared by every object, never the
// system clipboard; clipboard() below):
//   "Copy": the selection's content, structured: characters with their
//     shapes, controls with copies of their lists (a table's cells, a
//     note's text), paragraph ends. Without a selection: false, the buffer
//     stays as it was.
//   "Cut": "Copy", then the selection is deleted. Without a selection:
//     false, nothing changes.
//   "Paste": the buffer at the cursor (in place of the selection), as if
//     typed: paragraph ends split the paragraph, controls get new lists;
//     the cursor ends after it. An empty buffer: false, nothing changes.
//   "AllReplace" (HFindReplace: FindString, ReplaceString, Direction,
//     ReplaceMode, IgnoreMessage): every occurrence of FindString within a
//     paragraph of the body and of table cells (not in notes) becomes
//     ReplaceString, in the shape of the occurrence's first character; a
//     control ends a match. Empty FindString: false. The selection ends;
//     the cursor stays at its (para, pos), or the paragraph's end when that
//     is gone.
//
// Control chain (HwpObject::HeadCtrl): the body's controls in order.
//   "FindCtrl" (find_ctrl): selects the control at the cursor.
//   "Modify": with a table selected, the cursor into its first cell;
//     otherwise false.
//   "TableSelectAll": in a table cell, a block of every cell of the table;
//     outside a table false.
//
// Controls (each one position, inserted in place of the selection, cursor
// after it unless said otherwise):
//   "EquationCreate" (HEqEdit: EqFontName, Version, TreatAsChar, string,
//     BaseUnit): an equation from the set. Defaults: "HancomEQN",
//     "Equation Version 60", 1, "", 1000.
//   InsertPicture: a picture holding the file's bytes at the given size.
//   "TableCreate" (set "TableCreation": Rows, Cols, WidthType, HeightType,
//     ColWidth item array, item set TableProperties with TreatAsChar): a table
//     of Rows x Cols empty cells, every border solid; column widths from
//     ColWidth with WidthType 2 (unset entries share the rest), otherwise the
//     text width shared equally. Rows or Cols below 1, more than
//     kMaxTableRows rows or more than kMaxTableCols columns (the word
//     processor's own limits): nothing, false. The cursor goes into the
//     first cell.
//   "InsertEndnote": an endnote reference at the cursor; the note's text
//     starts with its number mark (one position) and the cursor goes after
//     that mark, inside the note.
//   "CloseEx": from a cell or a note, back to the list holding its control,
//     right after the control; selection and block end. In the body: false.
//   "MoveLineEnd": to the end of the cursor's line.
//
// Tables (all answer false and change nothing outside a table). A cell is
// named by its top-left slot; cells are ordered by that slot, row by row. Every
// move lands at the end of the target cell's text.
//   "TableRightCell" / "TableLeftCell": next / previous cell in that order
//     (from a row's last cell to the next row's first; a cell that spans rows
//     is met once, in its top row). At the last / first cell: false.
//   "TableRightCellAppend": as "TableRightCell"; at the last cell it first
//     appends a row of unmerged cells with the borders of the cells above.
//   "TableLowerCell" / "TableUpperCell": the cell covering the slot below the
//     cursor cell's bottom edge / above its top edge, in the cursor cell's
//     first column. At the bottom / top: false.
//   "TableColBegin" / "TableColEnd": the cell covering the first / last slot
//     of the cursor cell's top row.
//   "TableColPageUp" / "TableColPageDown": the cell covering the top / bottom
//     slot of the cursor cell's first column.
//   "TableCellBlock": a block of the cursor's cell. "TableCellBlockExtend"
//     then makes later moves extend the block from that cell to the cursor's
//     cell (the smallest rectangle holding both and every merged cell it
//     touches); a second "TableCellBlockExtend" selects every cell of the
//     table. Without a block, "TableCellBlockExtend" starts one in extend
//     mode. A move without extend mode ends the block.
//   "TableMergeCell": merges the block's cells into its top-left cell (other
//     cells' non-empty paragraphs follow its own); the block ends and the
//     cursor is in the merged cell. Fewer than two cells: false.
//   "TableDeleteCell": clears the text of the block's cells (or the cursor's
//     cell); cells, spans and borders stay; each cell keeps one empty
//     paragraph with its first paragraph's style and alignment. On the
//     whole-table block it clears every cell.
//   "TableCellBorderNo": no border on any side of the block's cells.
//   "TableCellBorderLeft"/"...Right"/"...Top"/"...Bottom": a solid line on that
//     outer edge of the block (the cells along it).
//   "CellBorderFill" (HCellBorderFill: BorderTypeLeft, BorderTypeRight,
//     BorderTypeTop, BorderTypeBottom): GetDefault gives the cursor cell's
//     borders; Execute sets each assigned side on that outer edge of the
//     block (or of the cursor's cell).
//
// MovePos(code, para, pos): moveMain (body) or a list id: to (para, pos) of
// that list (false when it does not exist); moveCurList: in the cursor's
// list; moveTopOfFile / moveBottomOfFile: start / end of the body;
// moveStartOfLine / moveEndOfLine: start / end of the cursor's line. Any
// other code: false. MovePos ends a cell block.
//
// SetPos(list, para, pos): to (para, pos) of list `list` (0 the body, else a
// list id); false when it does not exist. Ends a cell block like MovePos.
//
// moveStartOfLine / moveEndOfLine follow the flowing layout of document.h:
// the start / end of the laid-out line holding the cursor (a line ended by a
// line break ends before it; the end of a wrapped line is the next line's
// start, and the cursor there still counts on the wrapped line until it
// moves; in a cell or a note the line runs between line breaks).
//
// KeyIndicator: page, column and line (within the column) of the cursor in
// the flowing layout (document.h); inside a
// table cell the last entry is the cell's name in parentheses, "(B2)"; a
// merged cell is named by its top-left cell. Outside a cell it is empty.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/hwp/document.h"

namespace tovi::hwp::mem {

struct ShapeItem;  // one item of a character-shape set (editor_macro.cpp)

inline constexpr int kMaxTableRows = 500;
inline constexpr int kMaxTableCols = 62;

class Editor {
public:
    explicit Editor(Document& doc) : doc_(&doc) {}

    // Cursor to the start of the body; no selection, block or pending shape.
    void reset();

    // Throws HwpError for an action name it does not know.
    bool run(std::string_view action);
    ParameterSet create_set(std::string_view action) const;
    bool get_default(std::string_view action, ParameterSet& set);
    bool execute(std::string_view action, ParameterSet& set);

    Pos get_pos() const { return cur_; }
    bool move_pos(int code, int para, int pos);
    bool set_pos(int list, int para, int pos);
    KeyIndicatorInfo key_indicator();
    void insert_picture(Picture picture);

    // Control chain: control indices of the body's controls in order.
    int head_ctrl();           // -1 when none
    int next_ctrl(int index);  // -1 after the last
    std::string ctrl_id(int index) const;
    ParameterSet ctrl_properties(int index) const;
    void set_ctrl_properties(int index, const ParameterSet& set);
    ParameterSet anchor_pos(int index);
    bool set_pos_by_set(const ParameterSet& pos);
    bool find_ctrl();

    // State, for tests.
    bool selecting() const { return anchor_.has_value(); }
    std::optional<Pos> selection_anchor() const { return anchor_; }
    bool has_block() const { return block_.active; }
    // Anchor slots of the block's cells (empty without a block).
    std::vector<int> block_cells() const;
    CharShape shape_in_force() const;

    // The set kind each parameterised action takes ("" when none).
    static std::string_view set_id_for(std::string_view action);

private:
    struct Block {
        bool active = false;
        bool extend = false;
        bool whole = false;
        int table = -1;  // control index
        int start = -1;  // slot where the block began
    };
    struct CellRef {
        int table = -1;
        int slot = -1;
        Table* t = nullptr;
    };
    struct Range {
        Pos from, to;  // from <= to, same list
        bool final_mark = false;
    };

    Document& doc() { return *doc_; }
    List& cur_list() { return doc_->list(cur_.list); }
    Paragraph& cur_para() { return cur_list().paras[static_cast<std::size_t>(cur_.para)]; }

    // --- cursor and selection ---
    void set_cursor(Pos p);  // moves, clears pending, extends or ends the selection
    std::optional<Range> selection() const;
    bool delete_selection();
    void delete_range(const Range& r);
    std::uint16_t shape_at_cursor() const;
    // The body's layout is stale from `from`'s paragraph on (nothing for a
    // cell or a note: their text never moves the body).
    void changed(const Pos& from);

    // --- typing ---
    void insert_text(std::u32string_view text);
    void insert_items(const Item* items, int n);
    void insert_control(int index);
    void break_para(Break brk);

    // --- shapes and paragraphs ---
    template <class F>
    void for_target_paragraphs(F&& f);
    // A callable on a shape index, borrowed for one call (a text run's shape
    // steps run it on every selected position; nothing is copied or made).
    class ShapeStep {
    public:
        template <class F>
        ShapeStep(F&& f)
            : target_(&f),
              call_([](void* t, std::uint16_t& s) { (*static_cast<std::remove_reference_t<F>*>(t))(s); }) {}
        void operator()(std::uint16_t& shape) const { call_(target_, shape); }

    private:
        void* target_;
        void (*call_)(void*, std::uint16_t&);
    };
    // f(shape) over the selection's positions and marks, or the block's
    // cells, or the shape at the cursor (which becomes the pending one).
    void for_target_items(ShapeStep f);
    void toggle_bold();
    bool apply_style(int style);
    void set_align(Align a);

    // --- tables ---
    std::optional<CellRef> cursor_cell();
    void enter_cell(int table, int slot);
    bool table_move(std::string_view action);
    bool block_action(std::string_view action);
    std::vector<int> block_slots(const CellRef& c) const;  // anchor slots of the block (or the cell)
    void rect_of(const Table& t, int a, int b, int& r0, int& c0, int& r1, int& c1) const;
    bool merge_cells();
    void clear_cells(const CellRef& c);
    void set_edge(const CellRef& c, char side, int line_type);
    bool create_table(const ParameterSet& set);
    void append_row(Table& t, int table_index);

    bool insert_endnote();
    bool close_ex();

    // --- moves, search, chain and transfer (editor_macro.cpp) ---
    bool move_by_one(bool right);
    bool note_to_next();
    bool go_to(const ParameterSet& set);
    Pos body_search_start();           // where a search from the cursor starts in the body
    std::vector<int> body_controls();  // control indices of the body, in order
    bool modify();
    bool table_select_all();
    bool copy(bool cut);
    bool paste();
    bool all_replace(const ParameterSet& set);
    void fill_char_shape(ParameterSet& set);
    // The items GetDefault gives for one shape, made once per shape.
    struct FilledShape;
    const FilledShape& filled_shape(std::uint16_t shape);
    void apply_char_shape(const ParameterSet& set);
    void create_equation(const ParameterSet& set);
    void fill_outline(ParameterSet& set) const;
    bool apply_outline(const ParameterSet& set);
    void fill_page(ParameterSet& set) const;
    bool apply_page(const ParameterSet& set);

    Document* doc_;
    Pos cur_;
    std::optional<Pos> anchor_;
    bool select_all_ = false;  // the selection covers the list's last mark
    std::optional<std::uint16_t> pending_;
    Block block_;
    // The cursor stands at the end of a wrapped line, not at the start of
    // the next one (the same position).
    bool line_end_ = false;
    // By shape index: the shape and its GetDefault items (checked against
    // the pool before use), stamped for ParameterSet::fill_all.
    struct FilledShape {
        CharShape shape;
        std::vector<ItemStore::Entry> entries;
        std::uint64_t stamp = 0;
    };
    std::vector<std::optional<FilledShape>> filled_shapes_;
    // apply_char_shape's lists, kept between calls.
    struct ShapeScratch {
        std::vector<std::pair<const ShapeItem*, const Value*>> items;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> mapped;  // old shape -> new
        CharShape checked;                                            // the values are tried on it
    } shape_scratch_;
};

}  // namespace tovi::hwp::mem
