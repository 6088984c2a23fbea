/*
 * Builds sample documents through MemoryHwp calls and turns a document model into comparable text.
 * cases() pairs a name with a function that types, formats and inserts into the MemoryHwp it is
 * handed, leaving the use of the result to the caller. describe() runs a Describer, which prints
 * page, styles, outline and kept data and then walks the body; there list() and control() call
 * each other to go down into table cells and endnotes.
 */
#include "tests/support/hwp5_cases.h"

#include <fstream>
#include <sstream>

#include "platform/hwp/templates.h"
#include "tests/support/hwp_support.h"

namespace tovi::test {

using namespace tovi::hwp;

namespace fs = std::filesystem;

namespace {

// Everything the model holds, as text: two documents that describe the same
// are the same document (shape pool numbering aside).
struct Describer {
    const mem::Document& d;
    std::ostringstream out;

    // Prints the shape's content, not its pool index; at() throws on an index outside the pool.
    std::string shape(std::uint16_t s) { return shape_of(d.shapes.at(s)); }

    // Height and bold, then whatever else differs from a plain shape.
    static std::string shape_of(const mem::CharShape& c) {
        // A bold shape of height 1400 starts as "1400b"; italic then makes it "1400b+italic".
        std::string out = std::to_string(c.height) + (c.bold ? "b" : "");
        const mem::CharShape plain;
        auto flag = [&](bool v, const char* name) {
            if (v) out += std::string("+") + name;
        };
        flag(c.italic, "italic");
        flag(c.emboss, "emboss");
        flag(c.engrave, "engrave");
        flag(c.superscript, "sup");
        flag(c.subscript, "sub");
        auto num = [&](long v, long base, const char* name) {
            if (v != base) out += std::string("+") + name + "=" + std::to_string(v);
        };
        num(c.text_color, plain.text_color, "color");
        num(c.shade_color, plain.shade_color, "shade");
        num(c.shadow_type, plain.shadow_type, "shadow");
        num(c.shadow_x, plain.shadow_x, "sx");
        num(c.shadow_y, plain.shadow_y, "sy");
        num(c.shadow_color, plain.shadow_color, "scolor");
        for (int g = 0; g < mem::kLangGroups; ++g) {
            const std::string group = mem::kLangGroupNames[g];
            const auto i = static_cast<std::size_t>(g);
            // A face is printed whenever it is set; the group name in the key keeps equal values
            // in two groups apart.
            if (!c.faces[i].empty()) out += "+face" + group + "=" + c.faces[i];
            num(c.font_types[i], plain.font_types[i], ("type" + group).c_str());
            num(c.sizes[i], plain.sizes[i], ("size" + group).c_str());
            num(c.ratios[i], plain.ratios[i], ("ratio" + group).c_str());
            num(c.spacings[i], plain.spacings[i], ("spacing" + group).c_str());
            num(c.offsets[i], plain.offsets[i], ("offset" + group).c_str());
        }
        return out;
    }

    // Prints paragraph by paragraph and hands controls to control(), which comes back here for the
    // lists inside tables and endnotes. A list that contained itself would recurse without end.
    void list(int id, const std::string& indent) {
        const mem::List& l = d.list(id);
        for (const mem::Paragraph& p : l.paras) {
            out << indent << "¶ style=" << p.style << " " << mem::align_name(p.align) << " outline=" << p.outline
                << " indent=" << p.indent << " break=" << static_cast<int>(p.brk) << " mark=" << shape(p.end_shape)
                << "\n"
                << indent << "  ";
            for (const mem::Item& it : p.items) {
                if (!mem::is_control(it)) {
                    // std::dec is restored because the stream keeps its base: without it later
                    // numbers such as the style would print in hex. The letter a gives U+61.
                    out << "U+" << std::hex << it.code << std::dec << "@" << shape(it.shape) << " ";
                    continue;
                }
                out << "\n";
                control(mem::control_index(it), indent + "  ");
                out << indent << "  ";
            }
            out << "\n";
        }
    }

    void control(int index, const std::string& indent) {
        const mem::Control& c = d.controls.at(static_cast<std::size_t>(index));
        out << indent;
        if (const auto* e = std::get_if<mem::Equation>(&c.data)) {
            out << "eq[" << e->script << "|" << e->font << "|" << e->version << "|" << e->base_unit << "|"
                << e->treat_as_char << "|color=" << e->color << "|baseline=" << e->baseline << "]\n";
        } else if (const auto* p = std::get_if<mem::Picture>(&c.data)) {
            // A hash stands for the picture's bytes to keep the text short. std::hash values are
            // only sure to agree within one run, so descriptions are for comparing in one process,
            // not for storing.
            out << "pic[" << p->file_name << "|" << p->embedded << "|" << p->width_mm << "x" << p->height_mm << "|"
                << std::hash<std::string>{}(p->bytes) << "]\n";
        } else if (const auto* t = std::get_if<mem::Table>(&c.data)) {
            out << "tbl[" << t->rows << "x" << t->cols << " w" << t->width_type << " h" << t->height_type << " c"
                << t->treat_as_char << " widths";
            for (long w : t->col_widths) out << " " << w;
            out << " heights";
            for (long h : t->row_heights) out << " " << h;
            out << "]\n";
            for (int s : t->cell_order()) {
                const auto& cell = t->cells[static_cast<std::size_t>(s)];
                out << indent << " cell " << t->cell_name(s) << " " << cell.row_span << "x" << cell.col_span
                    << " borders " << cell.borders.left << cell.borders.right << cell.borders.top << cell.borders.bottom
                    << " props " << cell.props << " margins " << cell.margins[0] << "," << cell.margins[1] << ","
                    << cell.margins[2] << "," << cell.margins[3] << "\n";
                list(cell.list, indent + "  ");
            }
        } else if (const auto* n = std::get_if<mem::Endnote>(&c.data)) {
            out << "endnote\n";
            list(n->list, indent + "  ");
        } else {
            // Whatever the tests above did not match lands here, so a new kind of control needs
            // its own branch or its content goes unseen in comparisons.
            out << "note-number\n";
        }
    }

    std::string run() {
        const mem::PageDef& p = d.page;
        out << "page " << p.paper_width << "x" << p.paper_height << " landscape=" << p.landscape << " margins "
            << p.left_margin << " " << p.right_margin << " " << p.top_margin << " " << p.bottom_margin << " "
            << p.header_len << " " << p.footer_len << " " << p.gutter_len << " columns " << p.columns << " gap "
            << p.column_gap << "\n";
        for (const mem::Style& s : d.styles)
            out << "style " << s.name << " " << mem::align_name(s.align) << " " << s.outline_level << "\n";
        for (int s : d.style_shortcuts) out << "shortcut " << s << "\n";
        out << "outline " << d.outline.format;
        // The shape is printed only if has_shape is set; an unused one may differ without notice.
        if (d.outline.has_shape) out << " " << shape_of(d.outline.shape);
        out << "\n";
        const mem::ColumnLine& line = d.kept.column_line;
        out << "column line " << line.type << " " << line.width << " " << line.color << "\n";
        // Footnote and endnote settings print in this fixed order under the same label, so
        // position alone tells them apart. int() makes the characters print as numbers.
        for (const mem::NoteShape* n : {&d.kept.footnote_shape, &d.kept.endnote_shape})
            out << "notes " << n->props << " " << int(n->user_char) << " " << int(n->prefix) << " " << int(n->suffix)
                << " " << n->start << " " << n->divider_length << " " << n->above << " " << n->below << " "
                << n->between << " " << n->line_type << " " << n->line_width << " " << n->line_color << "\n";
        for (const auto& [path, k] : d.kept.streams)
            out << "stream " << path << " " << k.content << " " << std::hash<std::string>{}(k.bytes) << "\n";
        // List 0 is the root of the walk: a list or control that nothing below it refers to is not
        // described.
        list(0, "");
        return out.str();
    }
};

}  // namespace

std::string describe(const mem::Document& d) { return Describer{d, {}}.run(); }

namespace {

void write_bytes(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // later call reads it; binary mode keeps line ends unchanged.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string picture_file(const fs::path& dir) {
    const std::string pic = (dir / "Fig.PNG").string();
    // The length is given because the literal holds zero bytes: without it the string would end
    // after the eight signature bytes. The 16 bytes stop after the IHDR name, before any image
    // data.
    write_bytes(pic, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    return pic;
}

}  // namespace

const std::vector<Case>& cases() {
    // Built on the first call and kept for the whole run, so references to a case stay valid; the
    // functions run only when a caller invokes them.
    static const std::vector<Case> all = {
        {"an empty new document", [](MemoryHwp&, const fs::path&) {}},
        {"text in sizes and bold, Korean and astral characters, a tab",
         [](MemoryHwp& h, const fs::path&) {
             type(h, "가나다 abc 𝑥 \t끝");
             // Positions 0 to 3 select 가나다, which becomes bold at height 1400 while the rest keeps
             // its shape. Cancel then drops the selection.
             h.MovePos(0, 0, 0);
             h.HAction().Run("Select");
             h.MovePos(0, 0, 3);
             char_shape(h, "Bold", 1);
             char_shape(h, "Height", 1400);
             h.HAction().Run("Cancel");
         }},
        {"line, column and page breaks, alignment, outline numbers and shifts",
         [](MemoryHwp& h, const fs::path&) {
             fill_template(h.document(), template_layouts()[2]);
             type(h, "하나");
             h.HAction().Run("BreakLine");
             type(h, "둘");
             run_all(h, {"BreakColumn", "PutOutlineNumber", "RightShiftBlock", "RightShiftBlock"});
             type(h, "셋");
             run_all(h, {"BreakPage", "ParagraphShapeAlignCenter"});
             type(h, "넷");
             run_all(h, {"BreakPara", "StyleShortcut1", "ParagraphShapeAlignRight"});
             type(h, "다섯");
         }},
        {"equations inline and not",
         [](MemoryHwp& h, const fs::path&) {
             equation(h, "{a+b} over {sqrt {c}}", 11.5);
             type(h, " 그리고 ");
             auto& eq = h.HParameterSet("HEqEdit");
             // GetDefault fills the set first and Execute applies it; items set before GetDefault
             // could be overwritten by the defaults.
             h.HAction().GetDefault("EquationCreate", eq);
             eq.SetItem("EqFontName", "HYhwpEQ");
             eq.SetItem("string", "x^2 \"글\"");
             eq.SetItem("TreatAsChar", 0);
             h.HAction().Execute("EquationCreate", eq);
         }},
        {"a table with merged cells, borders, widths and a table inside",
         [](MemoryHwp& h, const fs::path&) {
             create_table(h, 3, 3, 30);
             // Extending from the current cell by one row makes the merge cover two rows and one
             // column, described as 2x1.
             run_all(h, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell", "TableMergeCell",
                         "TableCellBorderNo"});
             type(h, "병합");
             h.HAction().Run("TableRightCell");
             create_table(h, 2, 1);
             type(h, "안");
             // CloseEx leaves the inner table, so TableRightCell moves in the outer one.
             run_all(h, {"CloseEx", "TableRightCell"});
             auto& bf = h.HParameterSet("HCellBorderFill");
             h.HAction().GetDefault("CellBorderFill", bf);
             // Top and left get different line types, so a mix-up of sides shows.
             bf.SetItem("BorderTypeTop", h.HwpLineType("DoubleSlim"));
             bf.SetItem("BorderTypeLeft", h.HwpLineType("Dash"));
             h.HAction().Execute("CellBorderFill", bf);
             equation(h, "x", 9);
             h.HAction().Run("CloseEx");
             type(h, "뒤");
         }},
        {"a table across all columns",
         [](MemoryHwp& h, const fs::path&) {
             create_table(h, 2, 3, 20);
             // Two steps to the right extend the block over all three columns, so the first row
             // becomes one 1x3 cell above three plain ones.
             run_all(h, {"TableCellBlock", "TableCellBlockExtend", "TableRightCell", "TableRightCell", "TableMergeCell",
                         "CloseEx"});
         }},
        {"pictures embedded and linked",
         [](MemoryHwp& h, const fs::path& dir) {
             const std::string pic = picture_file(dir);
             // The same file goes in twice, embedded first and then linked, with fractional sizes
             // that rounding to whole millimetres would change.
             h.InsertPicture(pic, true, 1, false, false, 0, 82.7, 33.25);
             type(h, "사이");
             h.InsertPicture(pic, false, 1, false, false, 0, 10, 5.5);
         }},
        {"endnotes with their number and text, a table inside one",
         [](MemoryHwp& h, const fs::path&) {
             type(h, "문제");
             run_all(h, {"InsertEndnote"});
             type(h, "① 정답");
             equation(h, "1 over 2");
             h.HAction().Run("CloseEx");
             type(h, " 다음");
             run_all(h, {"InsertEndnote"});
             create_table(h, 1, 2);
             type(h, "칸");
             // One CloseEx leaves the table, the second leaves the endnote.
             run_all(h, {"CloseEx", "CloseEx"});
         }},
        {"character shapes item by item and the outline number's own shape",
         [](MemoryHwp& h, const fs::path&) {
             type(h, "흰 1pt 미주 표시");
             h.MovePos(0, 0, 0);
             // Selects two positions: the first character and the space after it.
             h.HAction().Run("Select");
             h.MovePos(0, 0, 2);
             auto& cs = h.HParameterSet("HCharShape");
             h.HAction().GetDefault("CharShape", cs);
             cs.SetItem("TextColor", h.RGBColor(255, 255, 255));
             // Three different channels, so swapped red and blue would show; white above reads the
             // same either way.
             cs.SetItem("ShadeColor", h.RGBColor(1, 2, 3));
             cs.SetItem("Italic", 1);
             cs.SetItem("SuperScript", 1);
             cs.SetItem("ShadowType", h.CharShadowType("Drop"));
             // Negative offsets and spacings, here and below, must survive as signed values.
             cs.SetItem("ShadowOffsetX", -5);
             cs.SetItem("FaceNameHangul", "한컴 윤체 B");
             cs.SetItem("FaceNameLatin", "함초롬바탕");
             cs.SetItem("FontTypeHangul", 2);
             cs.SetItem("RatioHangul", 95);
             cs.SetItem("SpacingLatin", -3);
             cs.SetItem("SizeHanja", 90);
             cs.SetItem("OffsetUser", -10);
             h.HAction().Execute("CharShape", cs);
             h.HAction().Run("Cancel");
             // With nothing selected, Emboss applies to what is typed next, at position 3 after
             // the "1".
             h.MovePos(0, 0, 3);
             char_shape(h, "Emboss", 1);
             type(h, "양각");
             auto& sd = h.HParameterSet("HSecDef");
             h.HAction().GetDefault("OutlineNumber", sd);
             // The nested sets are put back from the inside out, level into os and os into sd,
             // before Execute; the edits then count whether or not as_set gives copies.
             hwp::ParameterSet os = sd.Item("OutlineShape").as_set();
             os.SetItem("HasCharShapeLevel0", 1);
             hwp::ParameterSet level = os.Item("CharShapeLevel0").as_set();
             level.SetItem("FaceNameHangul", "한컴 윤체 B");
             level.SetItem("Height", 1200);
             level.SetItem("TextColor", h.RGBColor(0x56, 0x4b, 0x27));
             os.SetItem("CharShapeLevel0", level);
             os.SetItem("StrFormatLevel0", "^1)");
             sd.SetItem("OutlineShape", os);
             h.HAction().Execute("OutlineNumber", sd);
         }},
    };
    return all;
}

}  // namespace tovi::test
