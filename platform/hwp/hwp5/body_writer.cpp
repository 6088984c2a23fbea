// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/body_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/hwp/hwp5/equation_box.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// Common object properties as the word processor gives them: placed
// relative to the paragraph (tables horizontally to the column), wrapped
// top and bottom, width and height absolute, and the object's kind. An
// inline picture takes an equation's placement: the word processor's own
// pictures are floating ones, placed on the paper, which readers do not
// draw inline.
constexpr std::uint32_t kCommonEquation = 0x2c2a2310, kCommonPicture = 0x042a2310;

// Spreads a running count into object ids: 1 gives 0x5BB84101 and 2 gives 0x5BB84202, so
// neighbouring objects differ.
std::uint32_t instance_id(std::uint32_t n) { return 0x5BB84000u + n * 0x101u; }

// The reverse of the reader's conversion, to the nearest unit. As the reader rounds to hundredths,
// a size can move by a unit on the way: 1000 units are read as 3.53 mm, which gives 1001 here.
long units_of_mm(double mm) { return std::lround(mm * 7200.0 / 25.4); }

}  // namespace

// Writes the body and, through it, all nested lists. Picture data gathers in bin_streams_ and
// table size kinds in tables_ along the way, so both are complete only after this returns. Neither
// they nor the counters are cleared here, so a second call would add to them.
std::string BodyWriter::section() {
    RecordWriter body;
    write_list(body, doc_.body, 0, true, -1);
    return body.take();
}

// Paragraph headers go out at `level` and their parts one deeper. The last paragraph carries a
// flag, and the first one of the body also carries the section and column definitions.
void BodyWriter::write_list(RecordWriter& out, const List& list, int level, bool section, int note_number) {
    const auto& paras = list.paras;
    // The reader refuses a list without paragraphs, so one is not written either.
    if (paras.empty()) throw HwpError("빈 목록은 저장할 수 없음");
    for (std::size_t i = 0; i < paras.size(); ++i)
        write_paragraph(out, paras[i], level, section && i == 0, i + 1 == paras.size(), note_number);
}

// Text and shape runs are built before anything is put out, because the header comes first and
// needs their counts and the control mask. Control headers then follow in the order of their
// characters in the text, which is how the reader pairs them.
void BodyWriter::write_paragraph(RecordWriter& out, const Paragraph& p, int level, bool first, bool last,
                                 int note_number) {
    ByteWriter text;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // position, char shape id
    std::uint32_t mask = 0;
    std::uint32_t units = 0;
    // Opens a run only where the shape changes. The id is the pool index moved past the default
    // shapes, which model_shape takes off again.
    auto run = [&](std::uint16_t shape) {
        const std::uint32_t id = kDefaultCharShapes + shape;
        // In the body's first paragraph units is already 16 here, after two controls of eight
        // units, but the first run must still start at 0.
        if (runs.empty())
            runs.emplace_back(0, id);  // the section's controls take the first run's shape
        else if (runs.back().second != id)
            runs.emplace_back(units, id);
    };
    // One control fills eight units: 2 + 4 + 8 + 2 bytes. The mask has a bit for each code, so a
    // code must be below 32.
    auto control = [&](std::uint16_t code, std::uint32_t id) {
        text.u16(code);
        text.u32(id);
        text.zeros(8);
        text.u16(code);
        units += 8;
        mask |= 1u << code;
    };
    // These two come before any item, and section_controls writes their headers before those of
    // the objects, which keeps both sequences alike.
    if (first) {
        control(kCharSectionColumn, kSection);
        control(kCharSectionColumn, kColumns);
    }
    for (const Item& it : p.items) {
        // Called before units grows, so a new run starts at the item's first unit.
        run(it.shape);
        if (!is_control(it)) {
            const std::uint32_t c = it.code;
            if (c == kLineBreak) {
                text.u16(kCharLineBreak);
                ++units;
                mask |= 1u << kCharLineBreak;
            } else if (c == U'\t') {
                text.u16(kCharTab);
                text.zeros(12);
                text.u16(kCharTab);
                units += 8;
                mask |= 1u << kCharTab;
            } else if (c >= 0x10000) {
                // Splits a code above 0xFFFF into a surrogate pair: 0x1F600 leaves 0xF600, which
                // gives 0xD83D and 0xDE00. The pair counts as two units.
                const std::uint32_t v = c - 0x10000;
                text.u16(0xD800 + (v >> 10));
                text.u16(0xDC00 + (v & 0x3FF));
                units += 2;
            } else {
                // A code below 0x20 would be read back as a control character, so the replacement
                // character takes its place.
                text.u16(c < 0x20 ? 0xFFFD : c);
                ++units;
            }
            continue;
        }
        const Control& c = doc_.controls.at(static_cast<std::size_t>(control_index(it)));
        if (std::holds_alternative<Endnote>(c.data))
            control(kCharNote, kEndnote);
        else if (std::holds_alternative<NoteNumber>(c.data))
            control(kCharAutoNumber, kAutoNumber);
        else
            control(kCharObject, std::holds_alternative<Equation>(c.data) ? kEquation
                                 : std::holds_alternative<Table>(c.data)  ? kTable
                                                                          : kShape);
    }
    // The end mark has a shape too, and this call means that even an empty paragraph has one run.
    run(p.end_shape);
    // An empty paragraph gets no text record but still counts one unit for its end, as the reader
    // expects. "ab" gets the mark and counts 3.
    const bool has_text = units > 0;
    if (has_text) text.u16(kCharParaEnd);
    ++units;
    if (units > 0x7FFFFFFF) throw HwpError("문단이 너무 김");

    ParaKey key{p.align, p.outline, p.indent};
    const int shape = info_.para_shape(key);
    unsigned brk = p.brk == Break::page ? kBreakPage : p.brk == Break::column ? kBreakColumn : 0;
    if (first) brk |= kBreakSection | kBreakColumns;

    ByteWriter h;
    h.u32(units | (last ? kLastParagraph : 0));
    h.u32(mask);
    h.u16(static_cast<unsigned>(shape));
    int style = info_.style_id(p.style);
    // A note's text takes the word processor's note style, unless the
    // document has a style of that name of its own.
    if (in_note_ && p.style == 0 && !info_.note_style_taken()) style = kEndnoteStyle;
    h.u8(static_cast<unsigned>(style));
    h.u8(brk);
    h.u16(static_cast<unsigned>(runs.size()));
    h.u16(0);  // range tags
    h.u16(0);  // line layout: none
    h.u32(0);
    h.u16(0);
    out.add(PARA_HEADER, level, h);
    if (has_text) out.add(PARA_TEXT, level + 1, text);
    // The header holds the number of runs in 16 bits; throwing here abandons the section along
    // with the header already added.
    if (runs.size() > 0xFFFF) throw HwpError("글자 모양 구간이 너무 많음");
    ByteWriter cs;
    for (const auto& [pos, id] : runs) {
        cs.u32(pos);
        cs.u32(id);
    }
    out.add(PARA_CHAR_SHAPE, level + 1, cs);
    if (first) section_controls(out, level + 1);
    // Goes through the items in the same order as the loop that wrote their characters. Writing
    // the objects here puts them and their nested lists after this paragraph's own records.
    for (const Item& it : p.items)
        if (is_control(it))
            write_control(out, doc_.controls.at(static_cast<std::size_t>(control_index(it))), level + 1, note_number);
}

// Writes the fixed section settings that section_def compares with, and from the document the
// page, the note shapes and the columns. A changed constant here needs the same change there, or
// the reader will report its own files as differing.
void BodyWriter::section_controls(RecordWriter& out, int level) {
    const PageDef& pg = doc_.page;
    ByteWriter secd;
    secd.u32(kSection);
    secd.u32(0);
    secd.u16(1134);  // gap between column areas on one page
    secd.u16(0);
    secd.u16(0);
    secd.u32(8000);  // default tab stops
    secd.u16(1);     // outline numbering
    secd.zeros(8);   // page, picture, table, equation numbers start from the previous ones
    secd.zeros(10);
    out.add(CTRL_HEADER, level, secd);

    ByteWriter page;
    for (long v : {pg.paper_width, pg.paper_height, pg.left_margin, pg.right_margin, pg.top_margin, pg.bottom_margin,
                   pg.header_len, pg.footer_len, pg.gutter_len})
        page.i32(v);
    page.u32(pg.landscape ? 1 : 0);
    out.add(PAGE_DEF, level + 1, page);

    // Both go out under one tag, so the order matters: the reader takes the first as the footnote
    // shape and the second as the endnote shape.
    for (const NoteShape* n : {&doc_.kept.footnote_shape, &doc_.kept.endnote_shape}) {
        ByteWriter fs;
        fs.u32(n->props);
        fs.u16(n->user_char);
        fs.u16(n->prefix);
        fs.u16(n->suffix);
        fs.u16(static_cast<unsigned>(n->start));
        fs.u32(n->divider_length);
        fs.u16(static_cast<unsigned>(n->above));
        fs.u16(static_cast<unsigned>(n->below));
        fs.u16(static_cast<unsigned>(n->between));
        fs.u8(static_cast<unsigned>(n->line_type));
        fs.u8(static_cast<unsigned>(n->line_width));
        fs.u32(static_cast<std::uint32_t>(n->line_color));
        out.add(FOOTNOTE_SHAPE, level + 1, fs);
    }
    for (int i = 0; i < 3; ++i) {
        ByteWriter bf;
        bf.u32(1);
        for (int k = 0; k < 4; ++k) bf.u16(1417);
        bf.u16(1);
        out.add(PAGE_BORDER_FILL, level + 1, bf);
    }

    // The count gets eight bits in the property field, hence the limit of 255; the gap gets 16.
    if (pg.columns < 1 || pg.columns > 255) throw HwpError("단 수가 맞지 않음: " + std::to_string(pg.columns));
    if (pg.column_gap < 0 || pg.column_gap > 0xFFFF) throw HwpError("단 간격이 맞지 않음");
    ByteWriter cold;
    cold.u32(kColumns);
    // Two columns give (2 << 2) | 0x1000 = 0x1008. Bit 12 tells the reader that no widths for
    // single columns follow.
    cold.u16((static_cast<unsigned>(pg.columns) << 2) | (1u << 12));  // newspaper columns of one width
    cold.u16(static_cast<unsigned>(pg.column_gap));
    cold.u16(0);
    const ColumnLine& line = doc_.kept.column_line;
    cold.u8(static_cast<unsigned>(line.type));
    cold.u8(static_cast<unsigned>(line.width));
    cold.u32(static_cast<std::uint32_t>(line.color));
    out.add(CTRL_HEADER, level, cold);
}

// The start of each object header, in the order the reader's common() takes it apart. Each call
// uses up one object number.
void BodyWriter::common(ByteWriter& w, std::uint32_t id, std::uint32_t props, long width, long height,
                        std::array<int, 4> margins, std::string_view description) {
    w.u32(id);
    w.u32(props);
    w.i32(0);
    w.i32(0);
    // A negative size would become a huge number when cast to unsigned, so it is written as 0.
    w.u32(static_cast<std::uint32_t>(std::max(0L, width)));
    w.u32(static_cast<std::uint32_t>(std::max(0L, height)));
    w.i32(0);
    for (int m : margins) w.i16(m);
    // Objects, endnotes and picture records draw on one counter, so their ids come from different
    // numbers.
    w.u32(instance_id(++objects_));
    w.i32(0);
    w.text(description);
}

// Puts the CTRL_HEADER at `level` and what belongs to it one deeper. The last branch is the note
// number, the one kind left once the others have been tested.
void BodyWriter::write_control(RecordWriter& out, const Control& c, int level, int note_number) {
    if (const auto* eq = std::get_if<Equation>(&c.data)) {
        // A base unit that is not positive is measured as 1000, but the record below keeps the
        // value as it stands in the model.
        const long size = eq->base_unit > 0 ? eq->base_unit : 1000;
        const EquationBox box = equation_box(eq->script, size);
        ByteWriter w;
        common(w, kEquation, kCommonEquation | (eq->treat_as_char ? kTreatAsChar : 0), box.width, box.height,
               {56, 56, 0, 0}, "수식입니다.");
        out.add(CTRL_HEADER, level, w);
        ByteWriter e;
        e.u32(0);
        e.text(eq->script);
        e.u32(static_cast<std::uint32_t>(eq->base_unit));
        e.u32(static_cast<std::uint32_t>(eq->color));
        e.i16(eq->baseline);
        e.u16(0);
        e.text(eq->version);
        e.text(eq->font);
        out.add(EQEDIT, level + 1, e);
    } else if (const auto* t = std::get_if<Table>(&c.data)) {
        write_table(out, *t, level, note_number);
    } else if (const auto* pic = std::get_if<Picture>(&c.data)) {
        write_picture(out, *pic, level);
    } else if (const auto* n = std::get_if<Endnote>(&c.data)) {
        // Notes are numbered in the order they are written, and the number is handed down so that
        // a NoteNumber in the text can repeat it.
        const int number = ++endnotes_;
        // The number as the endnote shape formats it, repeated in each note.
        const NoteShape& shape = doc_.kept.endnote_shape;
        ByteWriter w;
        w.u32(kEndnote);
        w.u32(static_cast<std::uint32_t>(number));
        w.u16(shape.prefix);
        w.u16(shape.suffix);
        w.u32(shape.props & 0xFF);
        w.u32(instance_id(++objects_));
        out.add(CTRL_HEADER, level, w);
        const List& l = doc_.list(n->list);
        ByteWriter lh;
        lh.i32(static_cast<long>(l.paras.size()));
        lh.u32(0);
        lh.zeros(8);
        out.add(LIST_HEADER, level + 1, lh);
        // Turns on the note style for the text of this note. The old value is put back rather than
        // false, since a note may stand inside another one.
        const bool outer = std::exchange(in_note_, true);
        write_list(out, l, level + 1, false, number);
        in_note_ = outer;
    } else {
        ByteWriter w;
        w.u32(kAutoNumber);
        w.u32(2);  // endnote number
        // Outside a note note_number is -1, and the max writes 1 instead.
        w.u16(static_cast<unsigned>(std::max(1, note_number)));
        w.u16(doc_.kept.endnote_shape.user_char);
        w.u16(doc_.kept.endnote_shape.prefix);
        w.u16(doc_.kept.endnote_shape.suffix);
        out.add(CTRL_HEADER, level, w);
    }
}

void BodyWriter::write_table(RecordWriter& out, const Table& t, int level, int note_number) {
    // Row and column counts have 16-bit fields, and each column needs a width because the sums
    // below index by column. Row heights may be missing.
    if (t.rows < 1 || t.cols < 1 || t.rows > 0xFFFF || t.cols > 0xFFFF ||
        static_cast<int>(t.col_widths.size()) != t.cols)
        throw HwpError("표의 크기가 맞지 않음");
    long width = 0;
    for (long w : t.col_widths) width += w;
    // A row without an entry, or with 0, has the default height, the form in which the reader
    // stores such rows.
    auto row_height = [&t](int r) {
        const auto i = static_cast<std::size_t>(r);
        return i < t.row_heights.size() && t.row_heights[i] > 0 ? t.row_heights[i] : kOneLineCell;
    };
    long height = 0;
    for (int r = 0; r < t.rows; ++r) height += row_height(r);
    // Every table has an absolute width, as the word processor's own do; the
    // model's size kind travels in the extras stream.
    ByteWriter w;
    common(w, kTable, kCommonTableProps | (t.treat_as_char ? kTreatAsChar : 0), width, height, {283, 283, 283, 283},
           "");
    out.add(CTRL_HEADER, level, w);
    // Recorded before the cells are written, so an outer table precedes those inside it, just as
    // the reader counts them.
    tables_.emplace_back(t.width_type, t.height_type);

    const std::vector<int> order = t.cell_order();
    ByteWriter tb;
    tb.u32(kTableProps);
    tb.u16(static_cast<unsigned>(t.rows));
    tb.u16(static_cast<unsigned>(t.cols));
    tb.u16(0);
    for (int m : kCellMargins) tb.u16(static_cast<unsigned>(m));
    // Counts the cells that start in each row. In a table of 2 by 2 with the left column merged,
    // the rows get 2 and 1.
    for (int r = 0; r < t.rows; ++r) {
        unsigned cells = 0;
        for (int s : order) cells += t.row_of(s) == r;
        tb.u16(cells);
    }
    tb.u16(static_cast<unsigned>(info_.border_fill(Borders{})));
    tb.u16(0);
    out.add(TABLE, level + 1, tb);

    for (int s : order) {
        const Table::Cell& cell = t.cells.at(static_cast<std::size_t>(s));
        const List& l = doc_.list(cell.list);
        long cw = 0;
        // A cell's width is the sum of the columns it covers: 3000 and 3500 under one cell give
        // 6500. Its height is built from the rows in the same way.
        for (int k = 0; k < cell.col_span; ++k) cw += t.col_widths.at(static_cast<std::size_t>(t.col_of(s) + k));
        long ch = 0;
        for (int k = 0; k < cell.row_span; ++k) ch += row_height(t.row_of(s) + k);
        ByteWriter lh;
        lh.i32(static_cast<long>(l.paras.size()));
        lh.u32(cell.props);
        lh.u16(static_cast<unsigned>(t.col_of(s)));
        lh.u16(static_cast<unsigned>(t.row_of(s)));
        lh.u16(static_cast<unsigned>(cell.col_span));
        lh.u16(static_cast<unsigned>(cell.row_span));
        lh.u32(static_cast<std::uint32_t>(cw));
        lh.u32(static_cast<std::uint32_t>(ch));
        for (int m : cell.margins) lh.u16(static_cast<unsigned>(m));
        lh.u16(static_cast<unsigned>(info_.border_fill(cell.borders)));
        lh.u32(static_cast<std::uint32_t>(cw));
        lh.zeros(9);
        out.add(LIST_HEADER, level + 1, lh);
        // Text in a cell does not take the note style, even when the table stands in a note. The
        // reader likewise accepts the unmapped note style in a note's own list and not in a
        // cell's.
        const bool outer = std::exchange(in_note_, false);
        write_list(out, l, level + 1, false, note_number);
        in_note_ = outer;
    }
}

void BodyWriter::write_picture(RecordWriter& out, const Picture& pic, int level) {
    // A size that rounds to nothing becomes one unit, so neither side is written as 0.
    const long w = std::max(1L, units_of_mm(pic.width_mm)), h = std::max(1L, units_of_mm(pic.height_mm));
    std::string ext = "png";
    // The extension is what follows the last dot, in small letters: "Photo.JPG" gives "jpg". A
    // name without a dot, or ending in one, keeps "png".
    if (const auto dot = pic.file_name.rfind('.'); dot != std::string::npos && dot + 1 < pic.file_name.size()) {
        ext = pic.file_name.substr(dot + 1);
        for (char& ch : ext)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    const int bin = info_.bin_entry(pic.embedded, ext, pic.file_name);
    if (pic.embedded) {
        // The reader builds the same stream name from number and extension to find the bytes. A
        // linked picture has an entry but no stream.
        bin_streams_.emplace_back(bin_stream_name(bin, ext), pic.bytes);
    }
    ByteWriter c;
    // The file name travels in the description behind a fixed prefix, where the reader looks for
    // it first. The picture is written inline even if it was read as a floating one.
    common(c, kShape, kCommonPicture | kTreatAsChar, w, h, {0, 0, 0, 0},
           std::string(kPictureDescription) + pic.file_name);
    out.add(CTRL_HEADER, level, c);

    ByteWriter sc;
    sc.u32(kPictureComponent);
    sc.u32(kPictureComponent);
    sc.i32(0);
    sc.i32(0);
    sc.u16(0);
    sc.u16(1);
    for (long v : {w, h, w, h}) sc.u32(static_cast<std::uint32_t>(v));
    sc.u32(0);
    sc.i16(0);
    sc.i32(w / 2);
    sc.i32(h / 2);
    sc.u16(1);
    // Three identity matrices, so the picture is neither moved, scaled nor turned.
    for (int m = 0; m < 3; ++m)
        for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) sc.f64(v);
    out.add(SHAPE_COMPONENT, level + 1, sc);

    ByteWriter pc;
    pc.u32(0);
    pc.i32(0);
    pc.u32(0);
    // The corners as x and y pairs, going round from the origin: (0, 0), (w, 0), (w, h), (0, h).
    for (long v : {0L, 0L, w, 0L, w, h, 0L, h}) pc.i32(v);
    for (long v : {0L, 0L, w, h}) pc.i32(v);
    pc.zeros(8);  // inner margins
    pc.u8(0);     // brightness
    pc.u8(0);     // contrast
    pc.u8(0);     // effect
    // Must stay 71 bytes into the record, after 12 + 32 + 16 + 8 + 3, because the reader skips
    // exactly that many to find it.
    pc.u16(static_cast<unsigned>(bin));
    pc.u8(0);
    pc.u32(instance_id(++objects_));
    pc.u32(0);
    pc.u32(static_cast<std::uint32_t>(w));
    pc.u32(static_cast<std::uint32_t>(h));
    // One level below the SHAPE_COMPONENT, since the reader looks for this record among that one's
    // children.
    out.add(SHAPE_COMPONENT_PICTURE, level + 2, pc);
}

}  // namespace tovi::hwp::hwp5
