// Tables: the header read, the table created with its rules and column
// alignment, the body typed by the typesetter's table-cell mode.
#include "engine/render/tables.h"

#include <algorithm>

#include "engine/equation/bracket.h"
#include "engine/render/markup_text.h"
#include "engine/render/table_steps.h"
#include "platform/error/error.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::render {
namespace {

using typeset::cut;

// The copy the rows are counted on, without the nested tables (each leaves
// one backslash behind).
Text without_nested_tables(Text copy) {
    // The caller has cut the first three characters off, so the outer table's own begin mark no
    // longer matches and only nested ones are found. The position from 괄호 is one past the first
    // character of the closing mark; "\end{tabular}" has 13 characters, so y + 12 lies just behind
    // it.
    for (Pos x = find(copy, U"\\begin{tabular}"); x >= 0; x = find(copy, U"\\begin{tabular}")) {
        const Pos y = 괄호(copy, U"\\begin{tabular}", U"\\end{tabular}", 0);
        copy = cut(copy, 0, x + 1) + cut(copy, y + 12);
    }
    return copy;
}

// A row end with nothing but breaks, rules and blanks between it and the
// table's end closes the last row; it does not open another one.
bool ends_with_row_end(const Text& copy) {
    Pos last = -1;
    for (Pos p = find(copy, U"\\\\"); p >= 0; p = find(copy, U"\\\\", p + 2)) last = p;
    if (last < 0) return false;
    Text tail = cut(copy, last + 2);
    for (const char32_t* b : {U"\\p", U"\\n", U"\\hline"}) tail = replace(tail, b, U"");
    return starts_with(strip(tail), U"\\end{tabular}");
}

// "{|c|c|}" has 2 letters and 3 bars, so the letters decide: 2 columns. "{| | |}" has no letters
// and 3 separate rules, so it gives 2. An empty format means one column, but "{}" gives 0, which
// create_table refuses when a width is set.
int column_count(const Text& format) {
    if (format.empty()) return 1;
    int letters = 0, bars = 0, rules = 0;
    char32_t prev = 0;
    for (char32_t c : format) {
        if (c == U'l' || c == U'c' || c == U'r') ++letters;
        if (c == U'|') {
            ++bars;
            if (prev != U'|') ++rules;  // a doubled rule is one rule
        }
        prev = c;
    }
    // Letters lost from a ruled format: one column between two rules.
    if (letters < bars - 1) return std::max(letters, std::max(rules - 1, 1));
    return letters;
}

}  // namespace

TableLayout read_table(TextView input) {
    Text text(input);
    // These spellings of a closing row end lose their "\\" but keep the rule, so the typed body
    // does not open a further row.
    for (const char32_t* from : {U"\\\\ \\hline \\end{tabular}", U"\\\\ \\hline\\end{tabular}",
                                 U"\\\\\\hline \\end{tabular}", U"\\\\\\p\\hline\\p\\end{tabular}"}) {
        text = replace(text, from, U" \\hline \\end{tabular}");
    }
    // Dropping "\be" hides the outer begin mark from without_nested_tables, which would otherwise
    // remove the whole table and leave no rows to count.
    Text copy = cut(text, 3);
    text = replace(text, U"\\\\\\p", U"\\\\");
    copy = without_nested_tables(std::move(copy));

    TableLayout t;
    const Pos row_ends = count(copy, U"\\\\");
    t.rows = static_cast<int>(std::min<Pos>(ends_with_row_end(copy) ? row_ends : row_ends + 1, 1 << 20));
    t.rows = std::max(t.rows, 1);

    text = replace(text, U"\\begin{tabular}", U"!!", 1);
    // Four characters hold "!!" and two more, so a width marker is seen only directly after the
    // begin mark. In "!!<<120>>" the marker starts at 2 and e is 8: the digits are characters 4 to
    // 6 and the rest starts at 9.
    const Pos lt = find(cut(text, 0, 4), U"<<");
    if (lt >= 0) {
        const Pos e = 괄호(text, U"<<", U">>", 0);
        t.width = typeset::whole_number(cut(text, lt + 2, e - 1), "표 너비");
        text = U"!!" + cut(text, e + 1);
    }
    const Pos p = find(cut(text, 0, 4), U"{");
    if (p >= 0) {
        const Pos e = 괄호(text, U"{", U"}", 0);
        t.format = cut(text, p, e);
        text = cut(text, e);
    }
    t.cols = column_count(t.format);
    t.body = std::move(text);
    return t;
}

// GetDefault fills the set before the one item is changed, so it must come first; run afterwards
// it could overwrite the solid line.
void solid_border(hwp::HwpObject& hwp, std::string_view item) {
    hwp::ParameterSet& set = hwp.HParameterSet("HCellBorderFill");
    hwp.HAction().GetDefault("CellBorderFill", set);
    set.SetItem(item, hwp.HwpLineType("Solid"));
    hwp.HAction().Execute("CellBorderFill", set);
}

namespace {

void run_all(hwp::HwpObject& hwp, std::initializer_list<const char*> actions) {
    for (const char* a : actions) hwp.HAction().Run(a);
}

void create_table(hwp::HwpObject& hwp, const TableLayout& t) {
    hwp::Action table = hwp.CreateAction("TableCreate");
    hwp::ParameterSet set = table.CreateSet();
    table.GetDefault(set);
    set.SetItem("Rows", t.rows);
    set.SetItem("Cols", t.cols);
    set.SetItem("WidthType", t.width > 0 ? 2 : 0);
    set.SetItem("HeightType", 0);
    hwp::ItemArray& widths = set.CreateItemArray("ColWidth", static_cast<std::size_t>(std::max(t.cols, 0)));
    if (t.width > 0) {
        if (t.cols == 0) throw Error(ErrorKind::outside_input, "열이 없는 표에 너비를 나눌 수 없습니다");
        // Integer division, so the share is cut to whole millimetres: a width of 1500 (150 mm)
        // over 3 columns gives 500, then 45 mm each, 135 mm together.
        const long mm = t.width / t.cols / 11;
        for (int i = 0; i < t.cols; ++i) widths.SetItem(static_cast<std::size_t>(i), hwp.MiliToHwpUnit(mm));
    }
    // Table properties that the defaults already hold are kept and only TreatAsChar is added; the
    // set has to be put back before Execute for the table to sit in the line like a character.
    hwp::ParameterSet props = set.Item("TableProperties").empty() ? hwp::ParameterSet("TableProperties")
                                                                  : set.Item("TableProperties").as_set();
    props.SetItem("TreatAsChar", 1);
    set.SetItem("TableProperties", props);
    table.Execute(set);
}

// Expects the caret in the top cell of the first column. For "{|c|r|}" the first bar draws the
// left border of column 1, "c" centres it and steps right, the second bar draws the left border of
// column 2, "r" aligns it, and the last bar draws its right border. The countdown reaches 0 at the
// last column, so the caret does not step out of the table.
void column_pass(hwp::HwpObject& hwp, const TableLayout& t) {
    Text marks;
    for (char32_t c : t.format) {
        if (c == U'c' || c == U'r' || c == U'l' || c == U'|') marks.push_back(c);
    }
    int countdown = t.cols;
    for (size_t i = 0; i < marks.size(); ++i) {
        const char32_t c = marks[i];
        if (c == U'|') {
            const bool last = i + 1 == marks.size();
            run_all(hwp, {"TableColPageUp", "TableCellBlock", "TableCellBlockExtend", "TableColPageDown"});
            hwp.HAction().Run(last ? "TableCellBorderRight" : "TableCellBorderLeft");
            run_all(hwp, {"Cancel", "TableColPageUp"});
            continue;
        }
        --countdown;
        const char* align = c == U'l'   ? "ParagraphShapeAlignLeft"
                            : c == U'c' ? "ParagraphShapeAlignCenter"
                                        : "ParagraphShapeAlignRight";
        run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", align, "Cancel"});
        if (c != U'r') hwp.HAction().Run("TableColPageUp");
        if (countdown != 0) run_all(hwp, {c == U'r' ? "TableRightCellAppend" : "TableRightCell", "TableColPageUp"});
    }
}

}  // namespace

void Tables::표만들기(hwp::HwpObject& hwp, const Text& text, int fontz, int se, int 수수, int 영수,
                      const std::string& 단) {
    const TableLayout t = read_table(text);
    create_table(hwp, t);
    // Borders are cleared before column_pass, since clearing them later would erase the vertical
    // rules it draws. The last two actions bring the caret to the first cell, where that pass
    // starts.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableCellBorderNo", "Cancel",
                  "TableColBegin", "TableColPageUp"});
    column_pass(hwp, t);
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableDeleteCell", "Cancel",
                  "TableColBegin", "TableColPageUp"});
    typesetter_.main출력(hwp, t.body, 단, fontz, se, 수수, 영수, U"표", t.cols);
    run_all(hwp, {"CloseEx", "MoveLineEnd"});
    if (f_.개요) hwp.HAction().Run("StyleShortcut1");
}

void Tables::표줄(hwp::HwpObject& hwp, const Text& text, int 줄) {
    if (줄 != 1) return;
    // The end mark alone has 13 characters, so 15 or fewer left means that next to nothing but the
    // end of the table follows and the rule belongs below the row.
    if (text.size() > 15) {
        solid_border(hwp, "BorderTypeTop");
        return;
    }
    // The cell block must span the row before the border is set, because solid_border acts on the
    // selected cells; Cancel then drops the block.
    run_all(hwp, {"TableColBegin", "TableCellBlock", "TableCellBlockExtend", "TableColEnd"});
    solid_border(hwp, "BorderTypeBottom");
    hwp.HAction().Run("Cancel");
}

}  // namespace tovi::render
