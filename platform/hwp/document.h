#pragma once
// The in-memory document behind our automation object.
//
// A document is a body list plus sub-lists: every table cell and every
// endnote has a list of its own. A list is a sequence of paragraphs; a
// paragraph is a sequence of positions. Each position holds one character
// (a line break is the character U+000A) or one inline control: an equation,
// a picture, a table, an endnote reference or the number mark at the start
// of an endnote's text. So a control always counts as one position.
//
// List ids: the body is 0, sub-lists count from kFirstSubList in the order
// they were made. Ids are never reused; a deleted control's lists are
// emptied and left unreachable.
//
// Character shapes live in a small pool (Document::shapes); each position
// and each paragraph mark (the end of a paragraph) names one by index.
//
// Page, column and line: the body flows into columns of the page, in one
// place (place_of, line_span; body_layout.h keeps the laid-out lines and
// lays out again only from the first paragraph an edit touched):
//   - every position advances by a fixed width: a full-width character (CJK,
//     Hangul, full-width forms) by its height, any other character by half
//     of it, an inline control by one full-width character of its shape;
//   - a line ends at a line break, a paragraph's end, or where the next
//     position would pass the column's width; a table takes one line per
//     row;
//   - a line is 1.55 x its largest character height high (a uniform s pt
//     text gives s x 155 units);
//   - a column is page height - top and bottom margins - header - footer
//     high and (text width - gaps) / columns wide; a line that does not fit
//     starts the next column, the column after the page's last starts a
//     page; a column break starts the next column, a page break a page.
// Sub-lists (cells, notes) report their anchor's place.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/hwp/body_layout.h"
#include "platform/hwp/document_kept.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::hwp::mem {

inline constexpr long kPointUnit = 100;  // HWP units per point

// The language groups of a character shape, in the automation object's
// order; their names end the per-group item names (FaceNameHangul, ...).
inline constexpr int kLangGroups = 7;
inline constexpr const char* kLangGroupNames[kLangGroups] = {"Hangul", "Latin",  "Hanja", "Japanese",
                                                             "Other",  "Symbol", "User"};
inline constexpr long kNoColor = 0xFFFFFFFF;  // "no shade"
inline constexpr long kDefaultShadowColor = 0xB2B2B2;

struct CharShape {
    long height = 10 * kPointUnit;
    bool bold = false;
    bool italic = false, emboss = false, engrave = false, superscript = false, subscript = false;
    long text_color = 0;  // RGBColor values (red + green * 256 + blue * 65536)
    long shade_color = kNoColor;
    int shadow_type = 0;               // CharShadowType: 0 none, 1 drop, 2 continuous
    int shadow_x = 10, shadow_y = 10;  // shadow offsets, per cent
    long shadow_color = kDefaultShadowColor;
    // Per language group: face name ("" = the document's default face),
    // font type (FontType), and relative size, width ratio, spacing and
    // offset in per cent.
    std::array<std::string, kLangGroups> faces{};
    std::array<int, kLangGroups> font_types{1, 1, 1, 1, 1, 1, 1};
    std::array<int, kLangGroups> sizes{100, 100, 100, 100, 100, 100, 100};
    std::array<int, kLangGroups> ratios{100, 100, 100, 100, 100, 100, 100};
    std::array<int, kLangGroups> spacings{};
    std::array<int, kLangGroups> offsets{};
    bool operator==(const CharShape&) const = default;
};

enum class Align { justify, left, center, right, distribute, divide };
enum class Break { none, column, page };

// Text names used by the file format and the journal.
const char* align_name(Align a);
std::optional<Align> align_from_name(std::string_view name);

struct Item {
    std::uint32_t code = 0;   // character, or kControlBase + control index
    std::uint16_t shape = 0;  // index into Document::shapes
};
inline constexpr std::uint32_t kControlBase = 0x110000;
inline constexpr std::uint32_t kLineBreak = U'\n';
inline bool is_control(const Item& it) { return it.code >= kControlBase; }
inline int control_index(const Item& it) { return static_cast<int>(it.code - kControlBase); }

struct Paragraph {
    std::vector<Item> items;
    int style = 0;
    Align align = Align::justify;
    int outline = 0;              // outline level with a number (PutOutlineNumber); 0: none
    int indent = 0;               // right shifts (RightShiftBlock)
    Break brk = Break::none;      // break before this paragraph
    std::uint16_t end_shape = 0;  // shape of the paragraph mark

    int size() const { return static_cast<int>(items.size()); }
};

struct List {
    std::vector<Paragraph> paras;
    int owner = -1;       // control index; -1 for the body
    int owner_cell = -1;  // table cell slot when the owner is a table
};

// ---- controls ----

struct Equation {
    std::string script;
    std::string font;
    std::string version;
    long base_unit = 1000;
    int treat_as_char = 1;
    long color = 0;     // RGBColor value
    int baseline = 85;  // per cent of the box's height
};

struct Picture {
    std::string file_name;  // the inserted file's name, without folders
    std::string bytes;      // the embedded file
    bool embedded = true;
    double width_mm = 0;
    double height_mm = 0;
};

// Line types of the four cell borders, HwpLineType numbers (0: none).
struct Borders {
    int left = 1, right = 1, top = 1, bottom = 1;
    bool operator==(const Borders&) const = default;
};

// A table on a grid of rows x cols slots. Every slot belongs to one cell;
// a cell is named by its top-left slot (its anchor) and spans
// row_span x col_span slots.
struct Table {
    struct Cell {
        int row_span = 1;
        int col_span = 1;
        int list = -1;
        Borders borders;
        std::array<int, 4> margins{510, 510, 141, 141};  // left, right, top, bottom
        // The cell's list properties as the file holds them; bits 5-6 are
        // the vertical alignment (0 top, 1 centre, 2 bottom).
        std::uint32_t props = 0x20;
    };
    int rows = 0;
    int cols = 0;
    int width_type = 0;
    int height_type = 0;
    int treat_as_char = 0;
    std::vector<long> col_widths;   // HWP units, one per column
    std::vector<long> row_heights;  // HWP units per row, from a file; missing or 0: one line
    std::vector<int> anchor;        // slot -> its cell's anchor slot
    std::vector<Cell> cells;        // by slot; meaningful at anchor slots

    int slot(int row, int col) const { return row * cols + col; }
    int row_of(int s) const { return s / cols; }
    int col_of(int s) const { return s % cols; }
    // The anchor slot of the cell covering (row, col).
    int cell_at(int row, int col) const { return anchor[slot(row, col)]; }
    // Anchor slots in reading order (by anchor row, then column).
    std::vector<int> cell_order() const;
    // "A1", "B2": column letter and row number of an anchor slot.
    std::string cell_name(int s) const;
};

// The most slots the tables of a document read from a file may have
// together; a merged cell counts its whole area.
inline constexpr long long kMaxDocumentSlots = 1'000'000;

struct Endnote {
    int list = -1;
};

// The number mark that begins an endnote's text.
struct NoteNumber {};

struct Control {
    int parent = 0;  // list holding the control
    // Where the control stood when last seen; checked before it is trusted.
    int hint_para = 0;
    int hint_pos = 0;
    bool alive = true;
    std::variant<Equation, Picture, Table, Endnote, NoteNumber> data;
};

// ---- page and styles ----

// Page set-up in HWP units. Paper width and height are the paper's own
// (portrait) sizes; landscape turns the page.
struct PageDef {
    long paper_width = 59528;   // A4
    long paper_height = 84188;  // the word processor's A4
    bool landscape = false;
    long left_margin = 4252, right_margin = 4252;  // 15 mm
    long top_margin = 4252, bottom_margin = 4252;
    long header_len = 0, footer_len = 0, gutter_len = 0;
    int columns = 1;
    long column_gap = 2268;  // 8 mm
    bool operator==(const PageDef&) const = default;

    long page_width() const { return landscape ? paper_height : paper_width; }
    long text_width() const { return page_width() - left_margin - right_margin - gutter_len; }
};

struct Style {
    std::string name;
    Align align = Align::justify;
    int outline_level = 0;  // level PutOutlineNumber gives its paragraphs (0: level 1)
    bool operator==(const Style&) const = default;
};

// The document's level-1 outline number (OutlineNumber): its format text
// ("^1." is the number and a dot) and, when has_shape, its own character
// shape.
struct OutlineNumbering {
    std::string format = "^1.";
    bool has_shape = false;
    CharShape shape;
    bool operator==(const OutlineNumbering&) const = default;
};

// ---- the document ----

struct Document {
    PageDef page;
    OutlineNumbering outline;
    std::vector<Style> styles{{"바탕글", Align::justify, 0}};
    std::vector<int> style_shortcuts;  // shortcut n (from 1) -> style index; -1 none
    std::vector<CharShape> shapes{CharShape{}};
    List body{{Paragraph{}}, -1, -1};
    std::vector<List> sub_lists;  // id kFirstSubList + index
    std::vector<Control> controls;
    KeptParts kept;  // what an opened file holds that editing never makes

    Document() = default;

    List& list(int id);
    const List& list(int id) const;
    bool has_list(int id) const;
    // A new list with one empty paragraph whose mark has `shape`.
    int new_list(int owner, int owner_cell, std::uint16_t shape);

    std::uint16_t shape_index(const CharShape& s);
    // A control of `data` (an Equation, a Table, ... or a whole variant),
    // moved into its place at the end.
    template <class Data>
    int new_control(int parent, Data&& data) {
        // What is not handed over may stand in these very controls: a copy
        // first, before they grow.
        if constexpr (std::is_lvalue_reference_v<Data>) {
            return new_control(parent, std::decay_t<Data>(data));
        } else {
            Control& c = controls.emplace_back();
            c.parent = parent;
            c.data = std::move(data);
            return static_cast<int>(controls.size()) - 1;
        }
    }
    // Empties the sub-lists of a control (recursively) and marks it dead.
    void drop_control(int index);

    // Where control `index` stands in its parent list (uses and refreshes
    // the hint).
    Pos anchor_of(int index);

    // The page, column and line of (list, para, pos); sub-lists report
    // their anchor's. Lays out the body as far as that paragraph.
    using Place = BodyLayout::Place;
    // `line_end`: the cursor stands at the end of a wrapped line (the same
    // position as the next line's start) and counts on that line.
    Place place_of(Pos p, bool line_end = false);
    // The laid-out line holding (list, para, pos) of the body as positions
    // [start, end); `wrapped` when the line ends because the next position
    // did not fit (end is then the next line's start). In a cell or a note
    // the line runs between line breaks.
    struct LineSpan {
        int start = 0, end = 0;
        bool wrapped = false;
    };
    LineSpan line_span(Pos p, bool line_end = false);
    // Call after a change that may move text in the body, with the first
    // body position it touched: positions or their shapes, a paragraph
    // mark's shape, a break, the rows of a table (page changes are seen
    // without a call). Everything before (para, pos) must be as it was.
    void body_changed(int para, int pos = 0) { layout_.changed_from(para, pos); }

    // The style on shortcut n (from 1); -1 when none is set.
    int shortcut_style(int n) const;

private:
    BodyLayout layout_;
};

}  // namespace tovi::hwp::mem
