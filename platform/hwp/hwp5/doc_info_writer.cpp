// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/doc_info_writer.h"

#include <algorithm>

#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// ---- the word processor's defaults of a new document ----

struct FaceDef {
    const char* name;
    // Written after the type bytes of each default face record, as the font to use when the named
    // one is absent.
    const char* substitute;
};
constexpr FaceDef kFaces[2] = {{"함초롬돋움", "HCR Dotum"}, {"함초롬바탕", "HCR Batang"}};
constexpr int kLanguages = 7;

struct CharDef {
    int face;
    long height;
    bool bold_faces;  // the shapes whose faces all point at font 1
    int spacing;
};
// An entry's position is its character shape id, since `stream` writes them in this order ahead of
// the document's own. `kStyleDefs` refers to them by that id: "Header" names 2, the entry 900
// high. Reordering breaks those references.
constexpr CharDef kCharDefs[kDefaultCharShapes] = {
    {1, 1000, true, 0}, {0, 1000, false, 0}, {0, 900, false, 0}, {1, 900, true, 0}, {0, 900, false, -5}};

struct ParaDef {
    std::uint32_t props;
    long left, indent;
    int spacing, tab_def;
};
// Position is again the id, used by `kStyleDefs`. From bit 25 up, the properties hold the outline
// level less one: 0x0c802980 gives 6, so entry 4 is level 7, and entry 10 with 0x00802980 is level
// 1.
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
// The format of the first entry is not written: `stream` puts the document's own outline format
// there, and `numbering_after_first_level` supplies the other six.
constexpr NumberingLevel kOutlineNumbers[7] = {{kFirstOutlineLevel, "^1."},
                                               {0x10c, "^2."},
                                               {0x0c, "^3)"},
                                               {0x10c, "^4)"},
                                               {0x0c, "(^5)"},
                                               {0x10c, "(^6)"},
                                               {0x2c, "^7"}};

// Defaults a paragraph of ours may share: no first-line indent, the usual
// spacing, a left margin of whole shift steps.
bool shareable(const ParaDef& d) { return d.indent == 0 && d.spacing == 160 && d.left % kShiftStep == 0; }

// Turns a default back into the key that would ask for it, so it has to mirror how `stream` packs
// the properties of its own paragraph shapes. The division is exact only for a `shareable`
// default; for others just the alignment and outline may be relied on.
ParaKey key_of_default(const ParaDef& d) {
    ParaKey k;
    k.align = align_of_code((d.props & kAlignMask) >> 2);
    if ((d.props & kHeadingMask) == kHeadingOutline) k.outline = static_cast<int>((d.props & kLevelMask) >> 25) + 1;
    k.indent = static_cast<int>(d.left / kShiftStep);
    return k;
}

// `sides` runs left, right, top, bottom, the order `border_fill` builds its key in. A side of type
// 0 gets width 0 as well.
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

// Fields must come in the same order and sizes as in `shape_record`, since both produce the same
// kind of record. The height has to be positive and fit a signed 32-bit field.
void char_shape_record(RecordWriter& d, int face, long height, bool bold, int spacing) {
    if (height <= 0 || height > 0x7FFFFFFF) throw HwpError("글자 크기가 맞지 않음: " + std::to_string(height));
    ByteWriter w;
    for (int i = 0; i < kLanguages; ++i) w.u16(static_cast<unsigned>(face));
    for (int i = 0; i < kLanguages; ++i) w.u8(100);
    // Spacing is a signed byte, so the mask keeps its two's complement form: -5 is stored as 251.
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

// The line spacing goes in twice, in the middle and at the end, and both values must agree. The 2
// before the eight zero bytes is a border fill id: the filled default, written second by `stream`.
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

// The change-tracking settings of a new document (how insertions,
// deletions and memos are shown), as the word processor writes them after
// LAYOUT_COMPATIBILITY; the rest of its 1032 bytes are zeros.
constexpr std::string_view kTrackChangeHex =
    "380000000000000002000000020000000000008500000381400016000000160000001600000016000000000080850000"
    "038140001600000016000000160000001600000000001e87000003814000160000001600000016000000160000000000"
    "e08500000381400016000000160000001600000016000000000001000000000140000600000016000000020000000200"
    "00000000ca87000003814000160000001600000016000000160000000000508800000201400016000000160000001600"
    "000016000000090054baa8ba200023b130ae2800260054002900ffffffff070044ccb0c630ae28002600490029000000"
    "00000000070044ccb0c630ae280026004900290004000000a38a00000201400016000000160000001600000016000000"
    "090090c7d9b3200044ccb0c630ae2000a9ba5db80100000000014000060000001600000002000000020000000000a08a"
    "000002014000160000001600000016000000160000000000a18a00000201400016000000160000001600000016000000"
    "0000ffffffff0c0050ad15c8200080bd38d6200023b130ae28002600560029000000000000000c0050ad15c8200080bd"
    "38d6200023b130ae28002600560029001600000061880000038140001600000016000000160000001600000000006f88"
    "0000038140001600000016000000160000001600000000006e8800000381400016000000160000001600000016000000"
    "000062880000038140001600000016000000160000001600000000006388000003814000160000001600000016000000"
    "16000000000000007e00007e977c120040b8010230a4f301";
constexpr std::size_t kTrackChangeSize = 1032;

std::string track_change() {
    // Starts as zeros at full size, so what the hex text does not cover is already right. The text
    // must stay within two digits per byte of that size, because the loop writes by position
    // without a check.
    std::string out(kTrackChangeSize, '\0');
    for (std::size_t i = 0; i + 1 < kTrackChangeHex.size(); i += 2)
        out[i / 2] = static_cast<char>(std::stoi(std::string(kTrackChangeHex.substr(i, 2)), nullptr, 16));
    return out;
}

}  // namespace

const std::string& numbering_after_first_level() {
    static const std::string bytes = [] {
        ByteWriter w;
        for (const NumberingLevel& l : kOutlineNumbers) {
            // Compares addresses, which works only because the loop variable is a reference; with
            // a copy the first level would not be skipped and the record would hold eight levels.
            if (&l == &kOutlineNumbers[0]) continue;
            w.u32(l.props);
            w.u16(0);
            w.u16(50);
            // No character shape of its own for this level; `stream` fills the same field of level
            // 1 with a real id when the outline has a shape.
            w.u32(0xFFFFFFFFu);
            w.text(l.format);
        }
        w.u16(0);
        for (int i = 0; i < 7; ++i) w.u32(1);  // each level starts at 1
        return w.take();
    }();
    return bytes;
}

const std::string& standard_track_change() {
    static const std::string record = track_change();
    return record;
}

// Keeps a reference to `doc`, which must outlive the writer and stay unchanged, because `stream`
// reads its styles and shapes again. Font names are gathered here so that the face counts and ids
// are settled before any record is written.
DocInfoWriter::DocInfoWriter(const Document& doc) : doc_(doc) {
    for (int i = 0; i < kDefaultParaShapes; ++i)
        if (shareable(kParaDefs[i])) para_keys_.emplace(key_of_default(kParaDefs[i]), i);
    map_styles();
    for (const CharShape& c : doc_.shapes) note_faces(c);
    if (doc_.outline.has_shape) note_faces(doc_.outline.shape);
}

// Gives a style the id of the default with the same name, or else the next id after the defaults.
// With 14 defaults, styles named "바탕글", "X", "본문" get 0, 14 and 1. A second style of the same name
// finds the default taken and gets a new id.
void DocInfoWriter::map_styles() {
    int next = kDefaultStyles;
    for (const Style& st : doc_.styles) {
        int id = -1;
        for (int d = 0; d < kDefaultStyles; ++d)
            if (st.name == kStyleDefs[d].name && !default_taken_[static_cast<std::size_t>(d)]) id = d;
        if (id >= 0)
            default_taken_[static_cast<std::size_t>(id)] = true;
        else
            id = next++;
        // A style's id is written as one byte, so 255 is the highest that can be stored.
        if (id > 0xFF) throw HwpError("스타일이 너무 많음: " + std::to_string(doc_.styles.size()));
        style_ids_.push_back(id);
    }
    // Counts all the defaults too, whether or not the document uses them, since each keeps its
    // record and its id.
    style_records_ = next;
}

int DocInfoWriter::style_id(int style) const {
    if (style < 0 || style >= static_cast<int>(style_ids_.size()))
        throw HwpError("없는 스타일 번호: " + std::to_string(style));
    return style_ids_[static_cast<std::size_t>(style)];
}

// Makes a new entry at each call, even for a repeated name. Position in `bin_records_` plus one is
// the id, so entries must not be removed or reordered. `stream` uses `ext` for an embedded picture
// and `name` for a linked one.
int DocInfoWriter::bin_entry(bool embedded, const std::string& ext, const std::string& name) {
    const int id = static_cast<int>(bin_records_.size()) + 1;
    bin_records_.push_back(BinRecord{embedded, id, ext, name});
    return id;
}

// Looking at ids is enough, because `map_styles` hands out a default's id only on a name match and
// numbers other styles from `kDefaultStyles` up.
bool DocInfoWriter::note_style_taken() const {
    for (int id : style_ids_)
        if (id == kEndnoteStyle) return true;
    return false;
}

int DocInfoWriter::para_shape(const ParaKey& k) {
    // The id offered counts only if the key is new; otherwise `emplace` leaves the map alone and
    // returns the earlier id, which may be a shareable default's. With 12 defaults the first new
    // look gets 12 and the next 13. Pushing to `own_paras_` only when fresh keeps ids and records
    // in step.
    auto [it, fresh] = para_keys_.emplace(k, kDefaultParaShapes + static_cast<int>(own_paras_.size()));
    if (fresh) own_paras_.push_back(k);
    return it->second;
}

int DocInfoWriter::border_fill(const Borders& b) {
    const auto key = std::array<int, 4>{b.left, b.right, b.top, b.bottom};
    // Border fill ids start at 1 and the two defaults take 1 and 2, so the first own fill is 3.
    // Defaults are not in `fills_`, so even a cell with no borders gets a record of its own.
    auto [it, fresh] = fills_.emplace(key, 3 + static_cast<int>(own_fills_.size()));
    if (fresh) own_fills_.push_back(key);
    return it->second;
}

int DocInfoWriter::style_para_shape(const Style& st, int preferred) {
    // Compares alignment and outline level only; the left margin of a default is accepted as it
    // is, so an outline level 1 style can share entry 10 with its margin of 2000.
    auto same = [&](ParaKey k) { return k.align == st.align && k.outline == st.outline_level; };
    // The style's usual shape is tried first and need not be shareable, which lets "Footnote" keep
    // its hanging indent. Styles outside the defaults pass -1 and skip this.
    if (preferred >= 0 && same(key_of_default(kParaDefs[preferred]))) return preferred;
    for (int i = 0; i < kDefaultParaShapes; ++i)
        if (shareable(kParaDefs[i]) && same(key_of_default(kParaDefs[i]))) return i;
    return para_shape(ParaKey{st.align, st.outline_level, 0});
}

void DocInfoWriter::note_faces(const CharShape& c) {
    for (int g = 0; g < kLangGroups; ++g) {
        const std::string& f = c.faces[static_cast<std::size_t>(g)];
        auto& list = faces_[static_cast<std::size_t>(g)];
        // Each language group has its own list in order of first use, and the place in it decides
        // the id in `face_id`. Empty names are left out because they stand for a default face.
        if (!f.empty() && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
    }
}

// Valid only for names `note_faces` has already taken: an unlisted name would yield an id one past
// the last face record. An empty name maps to the second default face, and the first listed name
// to `kDefaultFaces`.
unsigned DocInfoWriter::face_id(int g, const std::string& f) const {
    if (f.empty()) return 1;
    const auto& list = faces_[static_cast<std::size_t>(g)];
    return static_cast<unsigned>(kDefaultFaces + (std::find(list.begin(), list.end(), f) - list.begin()));
}

void DocInfoWriter::shape_record(RecordWriter& d, const CharShape& c) {
    if (c.height <= 0 || c.height > 0x7FFFFFFF) throw HwpError("글자 크기가 맞지 않음: " + std::to_string(c.height));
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
    // The mask keeps an unexpected shadow type from spilling into the neighbouring property bits.
    props |= (static_cast<std::uint32_t>(c.shadow_type) << kShadowShift) & kShadowMask;
    w.u32(props);
    w.u8(static_cast<unsigned>(c.shadow_x) & 0xFF);
    w.u8(static_cast<unsigned>(c.shadow_y) & 0xFF);
    w.u32(static_cast<std::uint32_t>(c.text_color));
    w.u32(0);  // underline colour
    w.u32(static_cast<std::uint32_t>(c.shade_color));
    w.u32(static_cast<std::uint32_t>(c.shadow_color));
    w.u16(2);
    w.u32(0);
    d.add(CHAR_SHAPE, 1, w);
}

std::string DocInfoWriter::stream() {
    // Styles by HWP id; a null entry is a default the document does not define, written below with
    // its built-in values.
    std::vector<const Style*> by_id(static_cast<std::size_t>(style_records_), nullptr);
    for (std::size_t i = 0; i < doc_.styles.size(); ++i)
        by_id[static_cast<std::size_t>(style_ids_[i])] = &doc_.styles[i];
    std::vector<int> style_ps;
    for (int id = 0; id < style_records_; ++id) {
        const Style* st = by_id[static_cast<std::size_t>(id)];
        const int preferred = id < kDefaultStyles ? kStyleDefs[id].para_shape : -1;
        // Has to happen before the counts are taken, as `style_para_shape` may add to
        // `own_paras_`, and ID_MAPPINGS comes ahead of the records it counts.
        style_ps.push_back(st ? style_para_shape(*st, preferred) : preferred);
    }
    RecordWriter d;
    ByteWriter props;
    for (int i = 0; i < 7; ++i) props.u16(1);
    props.zeros(12);
    d.add(DOCUMENT_PROPERTIES, 0, props);

    // Document shape i gets id `kDefaultCharShapes` + i, and the outline's shape, when there is
    // one, comes last.
    const int char_shapes =
        kDefaultCharShapes + static_cast<int>(doc_.shapes.size()) + (doc_.outline.has_shape ? 1 : 0);
    const int para_shapes = kDefaultParaShapes + static_cast<int>(own_paras_.size());
    ByteWriter ids;
    // The counts stand in a fixed order and each must equal the number of records written below,
    // so a default added to a table above needs its count changed here too.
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
        if (b.embedded) {
            w.u16(1);
            w.u16(static_cast<unsigned>(b.id));
            w.text(b.ext);
        } else {
            w.u16(0);
            w.text(b.name);
            // A linked picture has two path fields, and both get the same name.
            w.text(b.name);
        }
        d.add(BIN_DATA, 1, w);
    }
    for (int lang = 0; lang < kLanguages; ++lang) {
        for (const FaceDef& f : kFaces) {
            ByteWriter w;
            w.u8(0x61);  // has type information and a default font
            w.text(f.name);
            for (int b : {2, 3, 5, 4, 0, 1, 1, 1, 1, 1}) w.u8(static_cast<unsigned>(b));
            w.text(f.substitute);
            d.add(FACE_NAME, 1, w);
        }
        // Own faces follow the defaults within each language, matching the ids from `face_id`.
        for (const std::string& f : faces_[static_cast<std::size_t>(lang)]) {
            ByteWriter w;
            w.u8(0);  // the name alone
            w.text(f);
            d.add(FACE_NAME, 1, w);
        }
    }
    border_fill_record(d, {0, 0, 0, 0}, false);
    border_fill_record(d, {0, 0, 0, 0}, true);
    for (const auto& sides : own_fills_) border_fill_record(d, sides, false);

    for (const CharDef& c : kCharDefs) char_shape_record(d, c.bold_faces ? 1 : 0, c.height, false, c.spacing);
    for (const CharShape& c : doc_.shapes) shape_record(d, c);
    if (doc_.outline.has_shape) shape_record(d, doc_.outline.shape);

    // Paragraph shapes refer to these two by position: the outline defaults use 1, all others 0.
    for (std::uint32_t p : {0u, 1u}) {
        ByteWriter w;
        w.u32(p);
        w.i32(0);
        d.add(TAB_DEF, 1, w);
    }
    ByteWriter num;
    num.u32(kFirstOutlineLevel);
    num.u16(0);
    num.u16(50);
    // The outline's shape was written last, hence the count less one: 5 defaults, 3 document
    // shapes and the outline make 9, so its id is 8. Without a shape the field says none.
    num.u32(doc_.outline.has_shape ? static_cast<std::uint32_t>(char_shapes - 1) : 0xFFFFFFFFu);
    num.text(doc_.outline.format);
    num.bytes(numbering_after_first_level());
    num.zeros(54);
    d.add(NUMBERING, 1, num);

    for (const ParaDef& p : kParaDefs) para_shape_record(d, p.props, p.left, p.indent, p.spacing, p.tab_def);
    for (const ParaKey& k : own_paras_) {
        // Packs what `key_of_default` unpacks, on the same base bits as the plain default, entry
        // 3. Level 2 stores 1 from bit 25 up; level 0 sets no heading bits at all.
        std::uint32_t props = 0x180u | (align_code(k.align) << 2);
        if (k.outline > 0) props |= kHeadingOutline | (static_cast<std::uint32_t>(k.outline - 1) << 25);
        para_shape_record(d, props, k.indent * kShiftStep, 0, 160, 0);
    }

    for (int id = 0; id < style_records_; ++id) {
        const Style* st = by_id[static_cast<std::size_t>(id)];
        const StyleDef* def = id < kDefaultStyles ? &kStyleDefs[id] : nullptr;
        const int ps = style_ps[static_cast<std::size_t>(id)];
        ByteWriter w;
        // One of the two is non-null for each id, because ids past the defaults were handed out
        // only to document styles.
        w.text(st ? st->name : def->name);
        w.text(def ? def->english : "");
        w.u8(def ? static_cast<unsigned>(def->kind) : 0);
        w.u8(static_cast<unsigned>(id));
        w.i16(0x0412);
        w.u16(static_cast<unsigned>(ps));
        // Styles outside the defaults use character shape 0.
        w.u16(def ? static_cast<unsigned>(def->char_shape) : 0);
        w.u16(0);
        d.add(STYLE, 1, w);
    }
    d.add(FORBIDDEN_CHAR, 1, std::string(16, '\0'));
    d.add(COMPATIBLE_DOCUMENT, 0, std::string(4, '\0'));
    d.add(LAYOUT_COMPATIBILITY, 1, std::string(20, '\0'));
    d.add(TRACKCHANGE, 1, standard_track_change());
    return d.take();
}

}  // namespace tovi::hwp::hwp5
