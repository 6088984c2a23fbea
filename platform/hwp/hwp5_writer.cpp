// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "platform/hwp/hwp5_records.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// ---- the word processor's defaults of a new document ----

struct FaceDef {
    const char* name;
    const char* substitute;
};
// A face's position here is its id within each language group. doc_info writes both names first
// for each language, so faces named by the document number from kDefaultFaces.
constexpr FaceDef kFaces[2] = {{"함초롬돋움", "HCR Dotum"}, {"함초롬바탕", "HCR Batang"}};
constexpr int kLanguages = 7;

struct CharDef {
    int face;
    long height;
    bool bold_faces;  // the shapes whose faces all point at font 1
    int spacing;
};
// The position is the char shape id. These records go out before the document's own, so shape n of
// the document has id kDefaultCharShapes + n in the runs of a paragraph.
constexpr CharDef kCharDefs[kDefaultCharShapes] = {
    {1, 1000, true, 0}, {0, 1000, false, 0}, {0, 900, false, 0}, {1, 900, true, 0}, {0, 900, false, -5}};

struct ParaDef {
    std::uint32_t props;
    long left, indent;
    int spacing, tab_def;
};
// The position is the PARA_SHAPE id, which kStyleDefs and para_keys_ both refer to, so entries
// can't be reordered alone. For the outline entries the level less one sits in props from bit 25
// up: 0x0c802980 holds 6 there, which is level 7.
constexpr ParaDef kParaDefs[kDefaultParaShapes] = {
    {0x00000104, 0, 0, 130, 0},     {0x00000180, 0, -2620, 130, 0}, {0x00000100, 0, 0, 150, 0},
    {0x00000180, 0, 0, 160, 0},     {0x0c802980, 14000, 0, 160, 1}, {0x0a802980, 12000, 0, 160, 1},
    {0x08802980, 10000, 0, 160, 1}, {0x06802980, 8000, 0, 160, 1},  {0x04802980, 6000, 0, 160, 1},
    {0x02802980, 4000, 0, 160, 1},  {0x00802980, 2000, 0, 160, 1},  {0x00000180, 3000, 0, 160, 0}};

struct StyleDef {
    const char* name;
    const char* english;
    int kind;
    int para_shape, char_shape;
};
// The position is the style id written to the file; para_shape and char_shape index the two
// default tables above. Names must stay distinct, as map_styles matches the document's styles by
// them.
constexpr StyleDef kStyleDefs[kDefaultStyles] = {
    {"바탕글", "Normal", 0, 3, 0},       {"본문", "Body", 0, 11, 0},       {"개요 1", "Outline 1", 0, 10, 0},
    {"개요 2", "Outline 2", 0, 9, 0},    {"개요 3", "Outline 3", 0, 8, 0}, {"개요 4", "Outline 4", 0, 7, 0},
    {"개요 5", "Outline 5", 0, 6, 0},    {"개요 6", "Outline 6", 0, 5, 0}, {"개요 7", "Outline 7", 0, 4, 0},
    {"쪽 번호", "Page Number", 0, 3, 1}, {"머리말", "Header", 0, 2, 2},    {"각주", "Footnote", 0, 1, 3},
    {"미주", "Endnote", 0, 1, 3},        {"메모", "Memo", 0, 0, 4}};

struct NumberingLevel {
    std::uint32_t props;
    const char* format;
};
// One entry for each outline level. doc_info replaces the first level's format with the document's
// own and keeps the other six as they are here.
constexpr NumberingLevel kOutlineNumbers[7] = {{0x0c, "^1."},  {0x10c, "^2."},  {0x0c, "^3)"}, {0x10c, "^4)"},
                                               {0x0c, "(^5)"}, {0x10c, "(^6)"}, {0x2c, "^7"}};

// Left, right, top, bottom. The same four go into the TABLE record and into each cell's list
// header.
constexpr int kCellMargins[4] = {510, 510, 141, 141};
// A 1000-unit line at 160% spacing is 1600, and the top and bottom margins of 141 add 282: 1882.
// Change it together with kCellMargins.
constexpr long kCellHeight = 1882;  // one line of 10-point text and the cell's margins
// Property words handed to common(). Each caller adds kTreatAsChar as needed, and write_table also
// swaps out bits 15 to 17 of the table's word.
constexpr std::uint32_t kCommonEquation = 0x2c2a2310, kCommonTable = 0x082a2210, kCommonPicture = 0x040a6000;

// How a paragraph looks, as a PARA_SHAPE.
struct ParaKey {
    // The fields together identify a shape: paragraphs that agree in all three share one
    // PARA_SHAPE record.
    Align align = Align::justify;
    int outline = 0;  // 0 none, else level from 1
    int indent = 0;
    // Every field must take part here. One left out would make paragraphs that differ only in it
    // compare equal and share the first one's shape id.
    auto tie() const { return std::tuple(static_cast<int>(align), outline, indent); }
    bool operator<(const ParaKey& o) const { return tie() < o.tie(); }
};

// Defaults a paragraph of ours may share: no first-line indent, the usual
// spacing, a left margin of whole shift steps.
bool shareable(const ParaDef& d) { return d.indent == 0 && d.spacing == 160 && d.left % kShiftStep == 0; }

// Reverses the packing that doc_info uses for our own shapes: alignment from bit 2, outline level
// less one from bit 25, indent in shift steps. For 0x02802980 the level bits hold 1, so the
// outline is 2. Line spacing and first-line indent are lost, which is why callers test shareable()
// where those matter.
ParaKey key_of_default(const ParaDef& d) {
    ParaKey k;
    k.align = align_of_code((d.props & kAlignMask) >> 2);
    if ((d.props & kHeadingMask) == kHeadingOutline) k.outline = static_cast<int>((d.props & kLevelMask) >> 25) + 1;
    k.indent = static_cast<int>(d.left / kShiftStep);
    return k;
}

// The factor is odd, so distinct n give distinct ids even when the 32-bit product wraps. The first
// object has n = 1 and gets 0x5BB84101.
std::uint32_t instance_id(std::uint32_t n) { return 0x5BB84000u + n * 0x101u; }

// A rough box for an equation: the word processor draws the script itself,
// but other readers take the stored size. Words of the script language
// take no room (a root takes its sign's); a fraction stacks its halves.
struct Box {
    // In the same units as the size given to equation_box.
    long width, height;
};
// Counts rough glyphs and scales them by the font size. "a over b" at size 1000 has 2 glyphs: 2 *
// 1000 * 7 / 10 = 1400, cut to 1120 because it is a fraction, with height 2400. A script without a
// fraction gets height 1200 at that size.
Box equation_box(const std::string& script, long size) {
    static const std::set<std::string> silent = {
        "over",  "sqrt",  "root",  "left",   "right",   "atop",    "rm",      "it",  "bold", "from", "to",  "pile",
        "lpile", "rpile", "cases", "matrix", "pmatrix", "bmatrix", "dmatrix", "bar", "vec",  "hat",  "dot", "under"};
    long glyphs = 0;
    bool fraction = false;
    const std::u16string u = to_utf16(script);
    for (std::size_t i = 0; i < u.size();) {
        // The test for 0x80 must come first: the cast keeps just the low byte, so U+0141 would
        // otherwise pass for the letter 'A'.
        if (u[i] < 0x80 && std::isalpha(static_cast<unsigned char>(u[i]))) {
            std::size_t j = i;
            while (j < u.size() && u[j] < 0x80 && std::isalpha(static_cast<unsigned char>(u[j]))) ++j;
            const std::string word(u.begin() + static_cast<long>(i), u.begin() + static_cast<long>(j));
            if (word == "over") fraction = true;
            // A name longer than three letters is taken as one symbol, so "alpha" counts 1, while
            // "sin" counts 3 and "xy" counts 2.
            if (!silent.count(word)) glyphs += word.size() > 3 ? 1 : static_cast<long>(word.size());
            i = j;
            continue;
        }
        // Grouping, script and spacing marks take no width. Code units from 0x1100 up, Hangul
        // among them, count as two; each half of a surrogate pair is counted by itself.
        if (u[i] != '{' && u[i] != '}' && u[i] != '^' && u[i] != '_' && u[i] != ' ' && u[i] != '`' && u[i] != '~')
            glyphs += u[i] >= 0x1100 ? 2 : 1;
        ++i;
    }
    // An empty script still gets the width of one glyph. Multiplying before dividing keeps the
    // integer rounding small.
    long width = std::max(1L, glyphs) * size * 7 / 10;
    if (fraction) width = width * 4 / 5;
    return Box{std::max(width, size / 2), fraction ? size * 12 / 5 : size * 6 / 5};
}

// Turns one Document into the named streams of the file. The body is written first, and on the way
// it collects what DocInfo must list: paragraph shapes, border fills and pictures. Ids are
// positions in those lists, handed out at first use, so DocInfo can only be built once the body is
// done. Counters and lists are not reset, so an object serves for one write() call.
class Writer {
public:
    // Everything the body pass looks up is prepared here: the shareable default shapes, the style
    // ids and the list of faces.
    explicit Writer(const Document& doc) : doc_(doc) {
        // Only the defaults that a ParaKey describes in full are offered for sharing. emplace
        // keeps an entry that is already there, so of two defaults with equal keys the lower id
        // wins.
        for (int i = 0; i < kDefaultParaShapes; ++i)
            if (shareable(kParaDefs[i])) para_keys_.emplace(key_of_default(kParaDefs[i]), i);
        map_styles();
        // Faces must all be known before doc_info, which writes the number of faces per language
        // ahead of the shapes that refer to them.
        for (const CharShape& c : doc_.shapes) note_faces(c);
        if (doc_.outline.has_shape) note_faces(doc_.outline.shape);
    }

    // The order matters. write_list fills own_paras_, own_fills_, bin_records_, bin_streams_ and
    // tables_; doc_info, the BinData loop and extras then read them. Building DocInfo first would
    // leave out records that the body refers to.
    Streams write() {
        RecordWriter body;
        // The -1 says that the text is in no endnote; write_control turns it into 1 if a note
        // number is met there.
        write_list(body, doc_.body, 0, true, -1);
        Streams s;
        s["FileHeader"] = file_header();
        s["DocInfo"] = deflate_raw(doc_info());
        s["BodyText/Section0"] = deflate_raw(body.data());
        for (const auto& [name, bytes] : bin_streams_) s["BinData/" + name] = deflate_raw(bytes);
        // This line alone adds the entry, with no bytes in it.
        s["DocOptions/"];
        s["Scripts/DefaultJScript"] = default_script();
        // The length is given because the bytes contain zeros; without it the string would end
        // after the first byte.
        s["Scripts/JScriptVersion"] = std::string("\x01\0\0\0\0\0\0\0", 8);
        s["PrvText"] = preview();
        s["\005HwpSummaryInformation"] = summary();
        s[std::string(kExtrasStream)] = extras();
        return s;
    }

private:
    // Model style -> HWP style id: defaults by name, the rest after them.
    void map_styles() {
        // Ids below kDefaultStyles are kept for the defaults, whether or not the document has a
        // style of that name.
        int next = kDefaultStyles;
        for (const Style& st : doc_.styles) {
            int id = -1;
            // A default can be claimed once. With styles "바탕글", "제목", "바탕글" the ids are 0,
            // kDefaultStyles and kDefaultStyles + 1: the second "바탕글" gets a record of its own.
            for (int d = 0; d < kDefaultStyles; ++d)
                if (st.name == kStyleDefs[d].name && !default_taken_[static_cast<std::size_t>(d)]) id = d;
            if (id >= 0)
                default_taken_[static_cast<std::size_t>(id)] = true;
            else
                id = next++;
            // A style id takes one byte in the paragraph header and in the STYLE record, so a
            // larger one would be cut.
            if (id > 0xFF) throw HwpError("스타일이 너무 많음: " + std::to_string(doc_.styles.size()));
            // Kept in step with doc_.styles: entry i is the file's id for model style i.
            style_ids_.push_back(id);
        }
        // One past the highest id, which is the number of STYLE records, unused defaults included.
        style_records_ = next;
    }

    // True when one of the document's styles claimed the default endnote style, whose record then
    // describes that style and not the default.
    bool note_style_taken() const {
        for (int id : style_ids_)
            if (id == kEndnoteStyle) return true;
        return false;
    }

    // Finds or creates the id of a paragraph shape. The id offered to emplace is the next free one
    // and is dropped if the key is known. The push_back must stay tied to fresh, since a shape's
    // place in own_paras_ is what its id stands for.
    int para_shape(const ParaKey& k) {
        auto [it, fresh] = para_keys_.emplace(k, kDefaultParaShapes + static_cast<int>(own_paras_.size()));
        if (fresh) own_paras_.push_back(k);
        return it->second;
    }

    // Ids of border fills start at 1, and doc_info writes two defaults, so the first distinct set
    // of sides gets 3, the next 4, and a repeated set its earlier id.
    int border_fill(const Borders& b) {
        const auto key = std::array<int, 4>{b.left, b.right, b.top, b.bottom};
        auto [it, fresh] = fills_.emplace(key, 3 + static_cast<int>(own_fills_.size()));
        if (fresh) own_fills_.push_back(key);
        return it->second;
    }

    // ---- body ----

    void write_list(RecordWriter& out, const List& list, int level, bool section, int note_number) {
        const auto& paras = list.paras;
        // The final paragraph carries the mark that ends a list, so an empty list could not be
        // closed.
        if (paras.empty()) throw HwpError("빈 목록은 저장할 수 없음");
        // Only the first paragraph of the body carries the section's controls. Notes and table
        // cells come back here through write_control with section false.
        for (std::size_t i = 0; i < paras.size(); ++i)
            write_paragraph(out, paras[i], level, section && i == 0, i + 1 == paras.size(), note_number);
    }

    // Goes over the items twice. The first pass builds the text, the shape runs and the control
    // mask, because the header needs their totals; the records follow, and the second pass writes
    // one control record for each control character. Both passes must keep the same order, as that
    // is how character and record are matched.
    void write_paragraph(RecordWriter& out, const Paragraph& p, int level, bool first, bool last, int note_number) {
        ByteWriter text;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // position, char shape id
        // One bit for each control code below 32 that occurs in the text.
        std::uint32_t mask = 0;
        // Position in UTF-16 code units, not characters: a control or a tab moves it by 8, a
        // surrogate pair by 2.
        std::uint32_t units = 0;
        // Starts a new run only where the shape changes. In the body's first paragraph, with "ab"
        // in one shape and "c" in another, the two section controls take 16 units, so the runs
        // start at 0 and 18.
        auto run = [&](std::uint16_t shape) {
            const std::uint32_t id = kDefaultCharShapes + shape;
            if (runs.empty())
                runs.emplace_back(0, id);  // the section's controls take the first run's shape
            else if (runs.back().second != id)
                runs.emplace_back(units, id);
        };
        // Writes 2 + 4 + 8 + 2 bytes, which are the 8 units counted below. The code stands at both
        // ends.
        auto control = [&](std::uint16_t code, std::uint32_t id) {
            text.u16(code);
            text.u32(id);
            text.zeros(8);
            text.u16(code);
            units += 8;
            mask |= 1u << code;
        };
        // These come before the items, and section_controls is likewise called before
        // write_control below, so characters and records stay in step.
        if (first) {
            control(kCharSectionColumn, kSection);
            control(kCharSectionColumn, kColumns);
        }
        for (const Item& it : p.items) {
            // Called before units moves on, so that a new run starts at this item and not after
            // it.
            run(it.shape);
            if (!is_control(it)) {
                const std::uint32_t c = it.code;
                if (c == kLineBreak) {
                    text.u16(kCharLineBreak);
                    ++units;
                    mask |= 1u << kCharLineBreak;
                } else if (c == U'\t') {
                    // A tab fills 8 units like a control, with 12 bytes between its two codes.
                    text.u16(kCharTab);
                    text.zeros(12);
                    text.u16(kCharTab);
                    units += 8;
                    mask |= 1u << kCharTab;
                } else if (c >= 0x10000) {
                    // A surrogate pair: U+1F600 gives v = 0xF600, which splits into 0xD83D and
                    // 0xDE00.
                    const std::uint32_t v = c - 0x10000;
                    text.u16(0xD800 + (v >> 10));
                    text.u16(0xDC00 + (v & 0x3FF));
                    units += 2;
                } else {
                    // Line breaks and tabs were handled above. A lower code left here would be
                    // read as a control and throw off the positions after it, so it becomes
                    // U+FFFD.
                    text.u16(c < 0x20 ? 0xFFFD : c);
                    ++units;
                }
                continue;
            }
            const Control& c = doc_.controls.at(static_cast<std::size_t>(control_index(it)));
            // The ids chosen here must agree with those that write_control puts in its CTRL_HEADER
            // records.
            if (std::holds_alternative<Endnote>(c.data))
                control(kCharNote, kEndnote);
            else if (std::holds_alternative<NoteNumber>(c.data))
                control(kCharAutoNumber, kAutoNumber);
            else
                control(kCharObject, std::holds_alternative<Equation>(c.data) ? kEquation
                                     : std::holds_alternative<Table>(c.data)  ? kTable
                                                                              : kShape);
        }
        // The paragraph mark has a shape too. In an empty paragraph this makes the only run, so
        // runs is never empty.
        run(p.end_shape);
        // Must be read before the end mark is counted. An empty paragraph has a unit count of 1
        // and no PARA_TEXT record.
        const bool has_text = units > 0;
        if (has_text) text.u16(kCharParaEnd);
        ++units;
        // The count shares its 32-bit field with the last-paragraph flag, so it has to leave the
        // top bit free.
        if (units > 0x7FFFFFFF) throw HwpError("문단이 너무 김");

        ParaKey key{p.align, p.outline, p.indent};
        const int shape = para_shape(key);
        // Checked before the index is used for style_ids_ below.
        if (p.style < 0 || p.style >= static_cast<int>(style_ids_.size()))
            throw HwpError("없는 스타일 번호: " + std::to_string(p.style));
        // One break kind per paragraph; the first paragraph of the body adds the section and
        // columns marks on top.
        unsigned brk = p.brk == Break::page ? kBreakPage : p.brk == Break::column ? kBreakColumn : 0;
        if (first) brk |= kBreakSection | kBreakColumns;

        ByteWriter h;
        // The count includes the end mark, even where no text record follows.
        h.u32(units | (last ? kLastParagraph : 0));
        h.u32(mask);
        h.u16(static_cast<unsigned>(shape));
        int style = style_ids_[static_cast<std::size_t>(p.style)];
        // A note's text takes the word processor's note style, unless the
        // document has a style of that name of its own.
        if (in_note_ && p.style == 0 && !note_style_taken()) style = kEndnoteStyle;
        h.u8(static_cast<unsigned>(style));
        h.u8(brk);
        h.u16(static_cast<unsigned>(runs.size()));
        h.u16(0);  // range tags
        h.u16(0);  // line layout: none
        h.u32(0);
        h.u16(0);
        out.add(PARA_HEADER, level, h);
        if (has_text) out.add(PARA_TEXT, level + 1, text);
        // The header holds the number of runs in 16 bits. Throwing gives up the whole write, so
        // the header already added is never used.
        if (runs.size() > 0xFFFF) throw HwpError("글자 모양 구간이 너무 많음");
        ByteWriter cs;
        for (const auto& [pos, id] : runs) {
            cs.u32(pos);
            cs.u32(id);
        }
        out.add(PARA_CHAR_SHAPE, level + 1, cs);
        if (first) section_controls(out, level + 1);
        for (const Item& it : p.items)
            if (is_control(it))
                write_control(out, doc_.controls.at(static_cast<std::size_t>(control_index(it))), level + 1,
                              note_number);
    }

    // Writes the two control records that belong to the two characters at the start of the body:
    // the section with its page, note and border records one level below, then the columns.
    void section_controls(RecordWriter& out, int level) {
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
        for (long v : {pg.paper_width, pg.paper_height, pg.left_margin, pg.right_margin, pg.top_margin,
                       pg.bottom_margin, pg.header_len, pg.footer_len, pg.gutter_len})
            page.i32(v);
        page.u32(pg.landscape ? 1 : 0);
        out.add(PAGE_DEF, level + 1, page);

        // Two records of the same layout, footnotes first and endnotes second; only the two values
        // chosen by endnote differ.
        for (bool endnote : {false, true}) {
            ByteWriter fs;
            fs.u32(0);
            fs.u16(0);
            fs.u16(0);
            fs.u16(')');
            fs.u16(1);
            fs.u32(endnote ? 0x00E02FF8u : 0xFFFFFFFFu);
            fs.u16(850);
            fs.u16(567);
            fs.u16(endnote ? 0 : 283);
            fs.u8(1);
            fs.u8(1);
            fs.u32(0);
            out.add(FOOTNOTE_SHAPE, level + 1, fs);
        }
        // Three equal records. The closing 1 is the id of the first border fill, which has no
        // sides, so the pages get no frame.
        for (int i = 0; i < 3; ++i) {
            ByteWriter bf;
            bf.u32(1);
            for (int k = 0; k < 4; ++k) bf.u16(1417);
            bf.u16(1);
            out.add(PAGE_BORDER_FILL, level + 1, bf);
        }

        // The number of columns has eight bits in the column word, from bit 2 up, and the gap has
        // 16. Two columns give 2 << 2 | 1 << 12 = 0x1008.
        if (pg.columns < 1 || pg.columns > 255) throw HwpError("단 수가 맞지 않음: " + std::to_string(pg.columns));
        if (pg.column_gap < 0 || pg.column_gap > 0xFFFF) throw HwpError("단 간격이 맞지 않음");
        ByteWriter cold;
        cold.u32(kColumns);
        cold.u16((static_cast<unsigned>(pg.columns) << 2) | (1u << 12));  // newspaper columns of one width
        cold.u16(static_cast<unsigned>(pg.column_gap));
        cold.u16(0);
        cold.u8(0);
        cold.u8(0);
        cold.u32(0);
        out.add(CTRL_HEADER, level, cold);
    }

    // The part of a CTRL_HEADER that equations, tables and pictures share. Negative sizes become
    // 0, since the fields are unsigned, and each call uses up one instance id. Margins go left,
    // right, top, bottom.
    void common(ByteWriter& w, std::uint32_t id, std::uint32_t props, long width, long height,
                std::array<int, 4> margins, std::string_view description) {
        w.u32(id);
        w.u32(props);
        w.i32(0);
        w.i32(0);
        w.u32(static_cast<std::uint32_t>(std::max(0L, width)));
        w.u32(static_cast<std::uint32_t>(std::max(0L, height)));
        w.i32(0);
        for (int m : margins) w.i16(m);
        w.u32(instance_id(++objects_));
        w.i32(0);
        w.text(description);
    }

    // Writes the record of one control and whatever hangs below it. note_number is passed through
    // tables unchanged, so a note number inside a table in endnote 3 still shows 3.
    void write_control(RecordWriter& out, const Control& c, int level, int note_number) {
        if (const auto* eq = std::get_if<Equation>(&c.data)) {
            // The fallback serves only the estimate of the box; the record below stores base_unit
            // as the document has it.
            const long size = eq->base_unit > 0 ? eq->base_unit : 1000;
            const Box box = equation_box(eq->script, size);
            ByteWriter w;
            common(w, kEquation, kCommonEquation | (eq->treat_as_char ? kTreatAsChar : 0), box.width, box.height,
                   {56, 56, 0, 0}, "수식입니다.");
            out.add(CTRL_HEADER, level, w);
            ByteWriter e;
            e.u32(0);
            e.text(eq->script);
            e.u32(static_cast<std::uint32_t>(eq->base_unit));
            e.u32(0);
            e.i16(85);
            e.u16(0);
            e.text(eq->version);
            e.text(eq->font);
            out.add(EQEDIT, level + 1, e);
        } else if (const auto* t = std::get_if<Table>(&c.data)) {
            write_table(out, *t, level, note_number);
        } else if (const auto* pic = std::get_if<Picture>(&c.data)) {
            write_picture(out, *pic, level);
        } else if (const auto* n = std::get_if<Endnote>(&c.data)) {
            // Notes are numbered in the order they are written. The number is taken before the
            // note's text goes out, so a note nested in it gets a later one.
            const int number = ++endnotes_;
            ByteWriter w;
            w.u32(kEndnote);
            w.u32(static_cast<std::uint32_t>(number));
            w.u16(0);
            w.u16(')');
            w.u32(0);
            w.u32(instance_id(++objects_));
            out.add(CTRL_HEADER, level, w);
            const List& l = doc_.list(n->list);
            ByteWriter lh;
            // Has to equal the number of paragraphs that write_list adds next, which stand at the
            // same level as this header.
            lh.i32(static_cast<long>(l.paras.size()));
            lh.u32(0);
            lh.zeros(8);
            out.add(LIST_HEADER, level + 1, lh);
            // The old value is put back afterwards, because notes and table cells can be nested in
            // each other.
            const bool outer = std::exchange(in_note_, true);
            write_list(out, l, level + 1, false, number);
            in_note_ = outer;
        } else {
            ByteWriter w;
            w.u32(kAutoNumber);
            w.u32(2);  // endnote number
            // Outside a note the number passed in is -1, which becomes 1.
            w.u16(static_cast<unsigned>(std::max(1, note_number)));
            w.u16(0);
            w.u16(0);
            w.u16(')');
            out.add(CTRL_HEADER, level, w);
        }
    }

    // Writes the control header, the TABLE record and then, for each cell, a list header followed
    // by its paragraphs. Rows, columns and positions are 16-bit fields, hence the limits.
    void write_table(RecordWriter& out, const Table& t, int level, int note_number) {
        if (t.rows < 1 || t.cols < 1 || t.rows > 0xFFFF || t.cols > 0xFFFF ||
            static_cast<int>(t.col_widths.size()) != t.cols)
            throw HwpError("표의 크기가 맞지 않음");
        long width = 0;
        for (long w : t.col_widths) width += w;
        // Goes into bits 15 to 17 of the properties. kCommonTable already has 4 there, so the
        // field is cleared first: or-ing 3 onto it would give 7. With 3 and no treat_as_char the
        // word is 0x0829a210.
        const int criterion = t.width_type == 1 ? 3 : t.width_type == 2 ? 4 : 2;
        ByteWriter w;
        common(w, kTable,
               (kCommonTable & ~(7u << 15)) | (static_cast<std::uint32_t>(criterion) << 15) |
                   (t.treat_as_char ? kTreatAsChar : 0),
               width, kCellHeight * t.rows, {283, 283, 283, 283}, "");
        out.add(CTRL_HEADER, level, w);
        // Added before the cells are written, so an outer table comes before the tables inside it.
        // extras stores the list in this order.
        tables_.emplace_back(t.width_type, t.height_type);

        const std::vector<int> order = t.cell_order();
        ByteWriter tb;
        tb.u32(0x04000006);  // split at cell edges over pages
        tb.u16(static_cast<unsigned>(t.rows));
        tb.u16(static_cast<unsigned>(t.cols));
        tb.u16(0);
        for (int m : kCellMargins) tb.u16(static_cast<unsigned>(m));
        // Counted from the cells in order and not taken from cols, as merged cells can leave a row
        // with fewer. The sum equals the number of list headers written below.
        for (int r = 0; r < t.rows; ++r) {
            unsigned cells = 0;
            for (int s : order) cells += t.row_of(s) == r;
            tb.u16(cells);
        }
        tb.u16(static_cast<unsigned>(border_fill(Borders{})));
        tb.u16(0);
        out.add(TABLE, level + 1, tb);

        for (int s : order) {
            const Table::Cell& cell = t.cells.at(static_cast<std::size_t>(s));
            const List& l = doc_.list(cell.list);
            // A merged cell is as wide as the columns it covers: with widths 1000, 2000, 3000 a
            // cell at column 1 spanning two gets 5000. at() throws if a span runs past the last
            // column.
            long cw = 0;
            for (int k = 0; k < cell.col_span; ++k) cw += t.col_widths.at(static_cast<std::size_t>(t.col_of(s) + k));
            ByteWriter lh;
            lh.i32(static_cast<long>(l.paras.size()));
            lh.u32(0x20);  // text centred vertically
            lh.u16(static_cast<unsigned>(t.col_of(s)));
            lh.u16(static_cast<unsigned>(t.row_of(s)));
            lh.u16(static_cast<unsigned>(cell.col_span));
            lh.u16(static_cast<unsigned>(cell.row_span));
            lh.u32(static_cast<std::uint32_t>(cw));
            // An estimate of one text line per row, so a cell spanning two rows gets 3764.
            lh.u32(static_cast<std::uint32_t>(kCellHeight * cell.row_span));
            for (int m : kCellMargins) lh.u16(static_cast<unsigned>(m));
            lh.u16(static_cast<unsigned>(border_fill(cell.borders)));
            lh.u32(static_cast<std::uint32_t>(cw));
            lh.zeros(9);
            out.add(LIST_HEADER, level + 1, lh);
            // Text in a cell keeps its own style even when the table stands in a note; the note's
            // setting returns after the cell.
            const bool outer = std::exchange(in_note_, false);
            write_list(out, l, level + 1, false, note_number);
            in_note_ = outer;
        }
    }

    // 7200 units to the inch, rounded to the nearest: 210 mm gives 59528.
    static long units_of_mm(double mm) { return std::lround(mm * 7200.0 / 25.4); }

    void write_picture(RecordWriter& out, const Picture& pic, int level) {
        // At least one unit each way, so a picture of size zero still has a box.
        const long w = std::max(1L, units_of_mm(pic.width_mm)), h = std::max(1L, units_of_mm(pic.height_mm));
        // Numbers start at 1 and count linked pictures too, so bin is also the position of the
        // picture's BIN_DATA record.
        const int bin = ++bins_;
        std::string ext = "png";
        // "Photo.JPG" gives "jpg"; a name with no dot, or with nothing after the last one, keeps
        // "png".
        if (const auto dot = pic.file_name.rfind('.'); dot != std::string::npos && dot + 1 < pic.file_name.size()) {
            ext = pic.file_name.substr(dot + 1);
            for (char& ch : ext)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        bin_records_.push_back(BinRecord{pic.embedded, bin, ext, pic.file_name});
        if (pic.embedded) {
            char name[32];
            // The number is in hexadecimal, so picture 26 becomes "BIN001A." plus the extension.
            // The BIN_DATA record stores the same number and extension, from which a reader finds
            // the stream.
            std::snprintf(name, sizeof name, "BIN%04X.", static_cast<unsigned>(bin));
            bin_streams_.emplace_back(name + ext, pic.bytes);
        }
        ByteWriter c;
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
        // Original size, then current size. They are equal, so the picture is not scaled.
        for (long v : {w, h, w, h}) sc.u32(static_cast<std::uint32_t>(v));
        sc.u32(0);
        sc.i16(0);
        sc.i32(w / 2);
        sc.i32(h / 2);
        sc.u16(1);
        // Three identity matrices of 2 by 3: no shift, no scaling, no rotation.
        for (int m = 0; m < 3; ++m)
            for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) sc.f64(v);
        out.add(SHAPE_COMPONENT, level + 1, sc);

        ByteWriter pc;
        pc.u32(0);
        pc.i32(0);
        pc.u32(0);
        // The corners as x, y pairs, clockwise from the top left.
        for (long v : {0L, 0L, w, 0L, w, h, 0L, h}) pc.i32(v);
        // The crop rectangle, which covers the whole picture.
        for (long v : {0L, 0L, w, h}) pc.i32(v);
        pc.zeros(8);  // inner margins
        pc.u8(0);     // brightness
        pc.u8(0);     // contrast
        pc.u8(0);     // effect
        pc.u16(static_cast<unsigned>(bin));
        pc.u8(0);
        // A second id for the same picture; common() took one for its control header.
        pc.u32(instance_id(++objects_));
        pc.u32(0);
        pc.u32(static_cast<std::uint32_t>(w));
        pc.u32(static_cast<std::uint32_t>(h));
        out.add(SHAPE_COMPONENT_PICTURE, level + 2, pc);
    }

    // ---- DocInfo ----

    // A style's paragraph shape: its default one when that has the style's
    // alignment and outline level, else any that has (shifts aside).
    int style_para_shape(const Style& st, int preferred) {
        // The indent is left out of the comparison, as it belongs to the paragraph and not to the
        // style.
        auto same = [&](ParaKey k) { return k.align == st.align && k.outline == st.outline_level; };
        // The style's own default is good even when it isn't shareable, for example with 130%
        // spacing. A preferred of -1 means that the style has no default.
        if (preferred >= 0 && same(key_of_default(kParaDefs[preferred]))) return preferred;
        for (int i = 0; i < kDefaultParaShapes; ++i)
            if (shareable(kParaDefs[i]) && same(key_of_default(kParaDefs[i]))) return i;
        // This can add a record to own_paras_, so it has to run before doc_info counts the
        // paragraph shapes.
        return para_shape(ParaKey{st.align, st.outline_level, 0});
    }

    // Builds the tables that the body refers to by position. The style shapes are settled first
    // because they may add paragraph shapes. After that the counts in ID_MAPPINGS and the records
    // below must agree in number and order, or ids would point at the wrong records.
    std::string doc_info() {
        // Null for a default that the document doesn't use; every id from kDefaultStyles up has a
        // style.
        std::vector<const Style*> by_id(static_cast<std::size_t>(style_records_), nullptr);
        for (std::size_t i = 0; i < doc_.styles.size(); ++i)
            by_id[static_cast<std::size_t>(style_ids_[i])] = &doc_.styles[i];
        std::vector<int> style_ps;
        for (int id = 0; id < style_records_; ++id) {
            const Style* st = by_id[static_cast<std::size_t>(id)];
            const int preferred = id < kDefaultStyles ? kStyleDefs[id].para_shape : -1;
            style_ps.push_back(st ? style_para_shape(*st, preferred) : preferred);
        }
        RecordWriter d;
        ByteWriter props;
        for (int i = 0; i < 7; ++i) props.u16(1);
        props.zeros(12);
        d.add(DOCUMENT_PROPERTIES, 0, props);

        // If the outline number has a shape, it is the last one, at char_shapes - 1; the NUMBERING
        // record below relies on that.
        const int char_shapes =
            kDefaultCharShapes + static_cast<int>(doc_.shapes.size()) + (doc_.outline.has_shape ? 1 : 0);
        const int para_shapes = kDefaultParaShapes + static_cast<int>(own_paras_.size());
        ByteWriter ids;
        ids.i32(static_cast<long>(bin_records_.size()));
        for (int i = 0; i < kLanguages; ++i)
            ids.i32(kDefaultFaces + static_cast<long>(faces_[static_cast<std::size_t>(i)].size()));
        ids.i32(2 + static_cast<long>(own_fills_.size()));
        ids.i32(char_shapes);
        ids.i32(2);  // tab definitions
        ids.i32(1);  // numbering
        ids.i32(0);  // bullets
        ids.i32(para_shapes);
        ids.i32(style_records_);
        ids.i32(0);
        ids.i32(0);
        ids.i32(0);
        d.add(ID_MAPPINGS, 0, ids);

        for (const BinRecord& b : bin_records_) {
            ByteWriter w;
            // An embedded picture is found by its number and extension; a linked one stores its
            // name in both path fields.
            if (b.embedded) {
                w.u16(1);
                w.u16(static_cast<unsigned>(b.id));
                w.text(b.ext);
            } else {
                w.u16(0);
                w.text(b.name);
                w.text(b.name);
            }
            d.add(BIN_DATA, 1, w);
        }
        // Records are grouped by language, defaults first, then the document's in the order
        // note_faces found them. face_id counts the same way.
        for (int lang = 0; lang < kLanguages; ++lang) {
            for (const FaceDef& f : kFaces) {
                ByteWriter w;
                w.u8(0x61);  // has type information and a default font
                w.text(f.name);
                for (int b : {2, 3, 5, 4, 0, 1, 1, 1, 1, 1}) w.u8(static_cast<unsigned>(b));
                w.text(f.substitute);
                d.add(FACE_NAME, 1, w);
            }
            for (const std::string& f : faces_[static_cast<std::size_t>(lang)]) {
                ByteWriter w;
                w.u8(0);  // the name alone
                w.text(f);
                d.add(FACE_NAME, 1, w);
            }
        }
        // The plain fill gets id 1 and the filled one id 2; own_fills_ follow from 3, as
        // border_fill assumes.
        border_fill_record(d, {0, 0, 0, 0}, false);
        border_fill_record(d, {0, 0, 0, 0}, true);
        for (const auto& sides : own_fills_) border_fill_record(d, sides, false);

        for (const CharDef& c : kCharDefs) char_shape_record(d, c.bold_faces ? 1 : 0, c.height, false, c.spacing);
        for (const CharShape& c : doc_.shapes) shape_record(d, c);
        if (doc_.outline.has_shape) shape_record(d, doc_.outline.shape);

        // Ids 0 and 1, which the tab_def column of kParaDefs refers to.
        for (std::uint32_t p : {0u, 1u}) {
            ByteWriter w;
            w.u32(p);
            w.i32(0);
            d.add(TAB_DEF, 1, w);
        }
        ByteWriter num;
        for (const NumberingLevel& l : kOutlineNumbers) {
            // Comparing addresses works only because l is a reference into the array; a copy would
            // never match.
            const bool first = &l == &kOutlineNumbers[0];
            num.u32(l.props);
            num.u16(0);
            num.u16(50);
            // The first level's number takes the outline shape; 0xFFFFFFFF stands for no shape of
            // its own.
            num.u32(first && doc_.outline.has_shape ? static_cast<std::uint32_t>(char_shapes - 1) : 0xFFFFFFFFu);
            num.text(first ? doc_.outline.format : std::string(l.format));
        }
        num.u16(0);
        for (int i = 0; i < 7; ++i) num.u32(1);
        num.zeros(54);
        d.add(NUMBERING, 1, num);

        for (const ParaDef& p : kParaDefs) para_shape_record(d, p.props, p.left, p.indent, p.spacing, p.tab_def);
        for (const ParaKey& k : own_paras_) {
            // The same packing that key_of_default takes apart. Outline 3 adds 2 << 25, which is
            // 0x04000000. Spacing 160 and no first-line indent are what shareable() asks of a
            // default, so shared and own shapes look alike.
            std::uint32_t props = 0x180u | (align_code(k.align) << 2);
            if (k.outline > 0) props |= kHeadingOutline | (static_cast<std::uint32_t>(k.outline - 1) << 25);
            para_shape_record(d, props, k.indent * kShiftStep, 0, 160, 0);
        }

        for (int id = 0; id < style_records_; ++id) {
            const Style* st = by_id[static_cast<std::size_t>(id)];
            const StyleDef* def = id < kDefaultStyles ? &kStyleDefs[id] : nullptr;
            const int ps = style_ps[static_cast<std::size_t>(id)];
            ByteWriter w;
            // def is null only from kDefaultStyles up, where st is always set, so one of the two
            // names is there.
            w.text(st ? st->name : def->name);
            w.text(def ? def->english : "");
            w.u8(def ? static_cast<unsigned>(def->kind) : 0);
            // The style for the next paragraph: each style is followed by itself.
            w.u8(static_cast<unsigned>(id));
            // The language id for Korean.
            w.i16(0x0412);
            w.u16(static_cast<unsigned>(ps));
            w.u16(def ? static_cast<unsigned>(def->char_shape) : 0);
            w.u16(0);
            d.add(STYLE, 1, w);
        }
        d.add(FORBIDDEN_CHAR, 1, std::string(16, '\0'));
        d.add(COMPATIBLE_DOCUMENT, 0, std::string(4, '\0'));
        d.add(LAYOUT_COMPATIBILITY, 1, std::string(20, '\0'));
        return d.take();
    }

    // Sides come as left, right, top, bottom, the order in which border_fill builds its key. A
    // side of type 0 is not drawn and gets width 0 as well.
    void border_fill_record(RecordWriter& d, std::array<int, 4> sides, bool filled) {
        ByteWriter w;
        w.u16(0);
        for (int type : sides) {
            w.u8(static_cast<unsigned>(type));
            w.u8(type ? 1 : 0);  // 0.12 mm
            w.u32(0);
        }
        w.u8(1);  // diagonals: shown only when the property asks
        w.u8(0);
        w.u32(0);
        if (filled) {
            w.u32(1);  // a solid colour
            w.u32(0xFFFFFFFFu);
            w.u32(0xFF000000u);
            w.i32(-1);
            w.u32(0);
            w.u8(0);
        } else {
            w.u32(0);
            w.u32(0);
        }
        d.add(BORDER_FILL, 1, w);
    }

    // Writes a default shape. Each group of seven values has one per language: face, width ratio,
    // spacing, relative size, offset. A spacing of -5 is stored as the byte 0xFB.
    void char_shape_record(RecordWriter& d, int face, long height, bool bold, int spacing) {
        // The field has 32 signed bits, while long can be wider.
        if (height <= 0 || height > 0x7FFFFFFF) throw HwpError("글자 크기가 맞지 않음: " + std::to_string(height));
        ByteWriter w;
        for (int i = 0; i < kLanguages; ++i) w.u16(static_cast<unsigned>(face));
        for (int i = 0; i < kLanguages; ++i) w.u8(100);
        for (int i = 0; i < kLanguages; ++i) w.u8(static_cast<unsigned>(spacing) & 0xFF);
        for (int i = 0; i < kLanguages; ++i) w.u8(100);
        for (int i = 0; i < kLanguages; ++i) w.u8(0);
        w.i32(height);
        w.u32(bold ? kBold : 0);
        w.u8(10);
        w.u8(10);
        w.u32(0);
        w.u32(0);
        w.u32(0xFFFFFFFFu);
        w.u32(0x00B2B2B2u);
        w.u16(2);
        w.u32(0);
        d.add(CHAR_SHAPE, 1, w);
    }

    // Same layout as char_shape_record, with the document's values. The two must stay equal field
    // by field, as both kinds of record sit in one list.
    void shape_record(RecordWriter& d, const CharShape& c) {
        if (c.height <= 0 || c.height > 0x7FFFFFFF)
            throw HwpError("글자 크기가 맞지 않음: " + std::to_string(c.height));
        ByteWriter w;
        for (int g = 0; g < kLanguages; ++g) w.u16(face_id(g, c.faces[static_cast<std::size_t>(g)]));
        for (int v : c.ratios) w.u8(static_cast<unsigned>(v));
        for (int v : c.spacings) w.u8(static_cast<unsigned>(v) & 0xFF);
        for (int v : c.sizes) w.u8(static_cast<unsigned>(v));
        for (int v : c.offsets) w.u8(static_cast<unsigned>(v) & 0xFF);
        w.i32(c.height);
        std::uint32_t props = (c.bold ? kBold : 0) | (c.italic ? kItalic : 0) | (c.emboss ? kEmboss : 0) |
                              (c.engrave ? kEngrave : 0) | (c.superscript ? kSuperscript : 0) |
                              (c.subscript ? kSubscript : 0);
        // The mask keeps a shadow type that is out of range from spilling into the neighbouring
        // property bits.
        props |= (static_cast<std::uint32_t>(c.shadow_type) << kShadowShift) & kShadowMask;
        w.u32(props);
        w.u8(static_cast<unsigned>(c.shadow_x) & 0xFF);
        w.u8(static_cast<unsigned>(c.shadow_y) & 0xFF);
        w.u32(static_cast<std::uint32_t>(c.text_color));
        w.u32(0);  // underline colour
        w.u32(static_cast<std::uint32_t>(c.shade_color));
        w.u32(static_cast<std::uint32_t>(c.shadow_color));
        // Border fill 2, the filled default.
        w.u16(2);
        w.u32(0);
        d.add(CHAR_SHAPE, 1, w);
    }

    // The spacing is written twice, in the middle of the record and in its last field, and both
    // must hold the same value. The 2 before the zeros is the id of the filled border fill.
    void para_shape_record(RecordWriter& d, std::uint32_t props, long left, long indent, int spacing, int tab_def) {
        ByteWriter w;
        w.u32(props);
        w.i32(left);
        w.i32(0);
        w.i32(indent);
        w.i32(0);
        w.i32(0);
        w.i32(spacing);
        w.u16(static_cast<unsigned>(tab_def));
        w.u16(0);
        w.u16(2);
        w.zeros(8);
        w.u32(0);
        w.u32(0);
        w.u32(static_cast<std::uint32_t>(spacing));
        d.add(PARA_SHAPE, 1, w);
    }

    // ---- the other streams ----

    static std::string file_header() {
        ByteWriter w;
        w.bytes(kSignature);
        // Signature padded to 32 bytes, then version and flags, and zeros up to a fixed 256. The
        // signature must not exceed 32 bytes, or the unsigned difference would wrap.
        w.zeros(32 - kSignature.size());
        w.u32(kVersion);
        w.u32(kCompressedFlag);
        w.zeros(256 - w.size());
        return w.take();
    }

    static std::string default_script() {
        ByteWriter w;
        for (const char* s : {"var Documents = XHwpDocuments;\r\nvar Document = Documents.Active_XHwpDocument;\r\n",
                              "function OnDocument_New()\r\n{\r\n\t//todo : \r\n}\r\n\r\n"}) {
            // Each script goes out as its length in UTF-16 units followed by the text, so an
            // edited text needs no other change.
            const std::u16string u = to_utf16(s);
            w.u32(static_cast<std::uint32_t>(u.size()));
            w.utf16(u);
        }
        w.zeros(8);
        w.i32(-1);
        return w.take();
    }

    // The body's text, as the word processor shows it without opening the file.
    std::string preview() const {
        std::u16string text;
        for (const Paragraph& p : doc_.body.paras) {
            for (const Item& it : p.items) {
                // Tables, notes and pictures are skipped, so their text doesn't show in the
                // preview.
                if (is_control(it)) continue;
                const std::uint32_t c = it.code < 0x20 ? U' ' : it.code;
                if (c < 0x10000) {
                    text.push_back(static_cast<char16_t>(c));
                } else {
                    text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                }
            }
            text += u"\r\n";
            // Stops early in a long document. The paragraph that crossed the limit is cut just
            // below: one of 3000 units makes 3002 with its line end and is trimmed to 1024.
            if (text.size() >= 1024) break;
        }
        if (text.size() > 1024) text.resize(1024);
        ByteWriter w;
        w.utf16(text);
        return w.take();
    }

    // A property set with empty title, subject, author, keywords and comments.
    static std::string summary() {
        static constexpr unsigned char fmtid[16] = {0x60, 0xb6, 0xa2, 0x9f, 0x61, 0x10, 0xd4, 0x11,
                                                    0xb4, 0xc6, 0x00, 0x60, 0x97, 0xc0, 0x9d, 0x8c};
        const std::string id(reinterpret_cast<const char*>(fmtid), 16);
        const std::uint32_t props[] = {2, 3, 4, 5, 6};
        ByteWriter section;
        const std::size_t n = std::size(props);
        // The section starts with its size and count (8 bytes) and an id and offset for each of 5
        // properties (40), so values start at 48 and follow every 12 bytes: 48, 60, 72, 84, 96.
        // The section is 108 bytes long.
        const std::uint32_t first = static_cast<std::uint32_t>(8 + 8 * n);
        const std::uint32_t each = 4 + 4 + 4;  // type, length 1, the terminator padded
        section.u32(first + each * static_cast<std::uint32_t>(n));
        section.u32(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            section.u32(props[i]);
            section.u32(first + each * static_cast<std::uint32_t>(i));
        }
        for (std::size_t i = 0; i < n; ++i) {
            section.u32(0x1F);  // a UTF-16 string
            section.u32(1);
            section.zeros(4);
        }
        ByteWriter w;
        w.u16(0xFFFE);
        w.u16(0);
        w.u32(0x00020106);
        w.bytes(id);
        w.u32(1);
        w.bytes(id);
        // Where the section starts in the stream: 2 + 2 + 4 + 16 + 4 + 16 + 4 = 48 bytes come
        // before it. A new field in the header would move it.
        w.u32(0x30);
        w.bytes(section.data());
        return w.take();
    }

    // Faces named by shapes, after the defaults of each language.
    void note_faces(const CharShape& c) {
        for (int g = 0; g < kLangGroups; ++g) {
            const std::string& f = c.faces[static_cast<std::size_t>(g)];
            auto& list = faces_[static_cast<std::size_t>(g)];
            // Empty names are left to face_id, and a repeated name keeps its first place.
            if (!f.empty() && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
        }
    }
    // An empty name falls back to the second default face. Any other name must have passed through
    // note_faces, as the constructor ensures; an unknown one would get an id past the end of the
    // list.
    unsigned face_id(int g, const std::string& f) const {
        if (f.empty()) return 1;
        const auto& list = faces_[static_cast<std::size_t>(g)];
        return static_cast<unsigned>(kDefaultFaces + (std::find(list.begin(), list.end(), f) - list.begin()));
    }

    // Keeps what the other streams can't hold, such as which style id each model style got and the
    // tables' width and height types. The fields have no tags, so a reader depends on their order
    // and counts; a change of layout needs a new number after "TOVI".
    std::string extras() const {
        ByteWriter w;
        w.bytes("TOVI");
        w.u16(2);
        w.u16(static_cast<unsigned>(style_ids_.size()));
        for (int id : style_ids_) w.u16(static_cast<unsigned>(id));
        w.u16(static_cast<unsigned>(doc_.style_shortcuts.size()));
        for (int s : doc_.style_shortcuts) w.i16(s);
        w.u32(static_cast<std::uint32_t>(tables_.size()));
        for (const auto& [wt, ht] : tables_) {
            w.i32(wt);
            w.i32(ht);
        }
        // Since 2: the shape pool's size and each shape's font types (the
        // format has no place for them), the outline number's shape last.
        w.u32(static_cast<std::uint32_t>(doc_.shapes.size()));
        auto types = [&w](const CharShape& c) {
            for (int t : c.font_types) w.u8(static_cast<unsigned>(t));
        };
        for (const CharShape& c : doc_.shapes) types(c);
        if (doc_.outline.has_shape) types(doc_.outline.shape);
        return w.take();
    }

    struct BinRecord {
        bool embedded;
        int id;
        std::string ext, name;
    };

    // A reference, so the Document must outlive the Writer.
    const Document& doc_;
    std::vector<int> style_ids_;
    std::array<bool, kDefaultStyles> default_taken_{};
    int style_records_ = kDefaultStyles;
    // Shared defaults and our own shapes alike, each with its id; own_paras_ holds only those that
    // need a new record.
    std::map<ParaKey, int> para_keys_;
    std::vector<ParaKey> own_paras_;
    std::array<std::vector<std::string>, kLangGroups> faces_;
    // Finds the id of a set of sides; own_fills_ keeps the same sets in id order for doc_info.
    std::map<std::array<int, 4>, int> fills_;
    std::vector<std::array<int, 4>> own_fills_;
    std::vector<BinRecord> bin_records_;
    std::vector<std::pair<std::string, std::string>> bin_streams_;
    std::vector<std::pair<int, int>> tables_;
    int bins_ = 0, endnotes_ = 0;
    // True while the paragraphs of a note are written, outside of table cells; write_paragraph
    // reads it to choose the style.
    bool in_note_ = false;
    // Shared by equations, tables, pictures and notes, so that no two objects get the same
    // instance id.
    std::uint32_t objects_ = 0;
};

}  // namespace

// Checks what the Writer takes for granted: at least one shape and one style, and few enough
// shapes for 16-bit ids with the defaults added. Throws HwpError otherwise, before anything is
// built.
std::string write_hwp5(const Document& doc) {
    if (doc.shapes.empty() || doc.shapes.size() + kDefaultCharShapes > 0xFFFF)
        throw HwpError("글자 모양 수가 맞지 않음");
    if (doc.styles.empty()) throw HwpError("스타일이 없음");
    return write_compound(Writer(doc).write());
}

}  // namespace tovi::hwp::hwp5
