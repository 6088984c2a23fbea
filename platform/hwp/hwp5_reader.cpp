// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5_reader.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/hwp/hwp5_records.h"
#include "platform/hwp/hwp5_writer.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// Rebuilds a model document from the streams of a compound file and collects the names of what the
// model cannot hold. Reader.read() goes in a fixed order: the header tells whether streams are
// compressed, DocInfo fills the pools of shapes, fonts, fills and styles, the extras and shape
// pool adjust them, and the body then refers to them by number. The body becomes a Tree of
// records, walked by read_list, paragraph and control, which call each other again for endnotes
// and table cells. Damage ends in bad(), while content that is merely unsupported goes to drop()
// and reading continues.
inline constexpr std::size_t kMaxRecords = 2'000'000;
// Limits rows times columns before a table's slot arrays are allocated, so a few damaged bytes
// cannot ask for a huge grid.
inline constexpr int kMaxTableSlots = 100'000;
// The other records refer to fonts, shapes and styles by numbers of at most 16 bits in most
// places, and a larger count is taken as damage.
inline constexpr std::size_t kMaxIdCount = 65'535;

// Tags and control ids the format has; anything else means a damaged file.
bool known_body_tag(std::uint16_t tag) {
    // Applied to body records alone; doc_info lets tags it does not know pass.
    return (tag >= PARA_HEADER && tag <= kTagBegin + 83) || tag == kTagBegin + 99;
}

bool known_control(std::uint32_t id) {
    static const std::set<std::uint32_t> ids = {
        kSection,        kColumns,        kEquation,       kTable,          kShape,          kEndnote,
        kAutoNumber,     ctrl_id("fn  "), ctrl_id("head"), ctrl_id("foot"), ctrl_id("nwno"), ctrl_id("pgnp"),
        ctrl_id("pghd"), ctrl_id("pgct"), ctrl_id("tcmt"), ctrl_id("tdut"), ctrl_id("bokm"), ctrl_id("idxm"),
        ctrl_id("tcps"), ctrl_id("form"), ctrl_id("cdsr")};
    // The id's first character sits in its top byte, so one comparison covers the whole family of
    // fields.
    return ids.count(id) || (id >> 24) == '%';  // '%' begins the ids of fields
}

// Records as a tree: a record's children are the records after it one
// level deeper.
struct Node {
    // Children are kept as positions in the tree's node list, not pointers, so they stay valid
    // while that list grows.
    Record rec;
    std::vector<int> children;
};

class Tree {
public:
    // Keeps the chain of open records in stack, one per level. For levels 0, 1, 2, 1 the fourth
    // record cuts the stack back to one entry and becomes the second child of the first record. A
    // level may rise by at most one, and the first record must have level 0.
    Tree(std::string_view stream, const std::string& what) {
        const auto recs = split_records(stream, what);
        if (recs.size() > kMaxRecords) bad(what + "의 레코드가 너무 많음");
        nodes_.reserve(recs.size());
        std::vector<int> stack;  // open node per level
        for (const Record& r : recs) {
            if (!known_body_tag(r.tag)) bad(what + "에 알 수 없는 레코드(태그 " + std::to_string(r.tag) + ")가 있음");
            if (r.level > stack.size())
                bad(what + "의 레코드 단계가 건너뜀 (태그 " + std::to_string(r.tag) + ", 단계 " +
                    std::to_string(r.level) + ")");
            // After the check above this can only shrink the stack, so no made-up parent appears;
            // what remains on top is the new record's parent.
            stack.resize(r.level);
            const int id = static_cast<int>(nodes_.size());
            nodes_.push_back(Node{r, {}});
            if (stack.empty())
                roots_.push_back(id);
            else
                nodes_[static_cast<std::size_t>(stack.back())].children.push_back(id);
            stack.push_back(id);
        }
    }
    const Node& at(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
    const std::vector<int>& roots() const { return roots_; }

private:
    std::vector<Node> nodes_;
    std::vector<int> roots_;
};

struct BinEntry {
    bool embedded = false;
    // Part of the name of the BinData stream. Pictures refer to an entry by its place in the list,
    // counted from 1, not by this id.
    int id = 0;
    int compression = 0;  // 0 as the document, 1 compressed, 2 not
    std::string ext, path;
};

struct ParaShapeInfo {
    Align align = Align::justify;
    // 0 means no outline; the stored level counts from 0, so the first level is 1 here.
    int outline = 0;
    // Counted in whole steps of kShiftStep, rounded down.
    int indent = 0;
};

struct HwpStyle {
    std::string name;
    // Position in the list of paragraph shapes; doc_info checks it before anything uses it.
    int para_shape = 0;
};

class Reader {
public:
    // Holds a reference, so the streams must outlive the reader.
    Reader(const Streams& streams) : s_(streams) {}

    // Good for one call: the pools are filled by appending and the result is moved out at the end.
    // The four calls at the top need their order, since each uses what the ones before it set.
    ReadResult read() {
        header();
        doc_info();
        extras();
        shape_pool();
        const auto body = s_.find("BodyText/Section0");
        // Code after a bad() call relies on it not returning; here the iterator is used right
        // after.
        if (body == s_.end()) bad("본문(BodyText/Section0)이 없음");
        for (const auto& [name, data] : s_)
            if (name.rfind("BodyText/Section", 0) == 0 && name != "BodyText/Section0") drop("둘째 이후의 구역");
        // Kept in a named variable so that the section's bytes live as long as the tree built from
        // them.
        const std::string section = stream(body->second, "본문");
        Tree tree(section, "본문");
        // Starts without sub lists and controls, so the ones in the result come from this file.
        out_.doc.sub_lists.clear();
        out_.doc.controls.clear();
        read_list(tree, tree.roots(), 0, 0, true);
        for (const std::string& s : dropped_) out_.not_kept.push_back(s);
        // out_ is a member, so without std::move the whole document would be copied.
        return std::move(out_);
    }

private:
    // A set, so a loss that occurs a thousand times is reported once, and the report comes out
    // sorted.
    void drop(const std::string& what) { dropped_.insert(what); }

    // Follows the document-wide flag and so needs header() first. Pictures do not come through
    // here, as their entries can override the flag.
    std::string stream(const std::string& data, const std::string& what) const {
        return compressed_ ? inflate_raw(data, kMaxStream, what) : data;
    }

    // ---- FileHeader, DocInfo, extras ----

    void header() {
        const auto it = s_.find("FileHeader");
        if (it == s_.end()) bad("FileHeader가 없음");
        ByteReader r(it->second, "FileHeader");
        // The signature has a fixed field of 32 bytes. Just its beginning is compared, but the
        // whole field is consumed so that the version follows.
        const std::string_view sig = r.bytes(32);
        if (sig.substr(0, kSignature.size()) != kSignature) bad("HWP 문서의 서명이 아님");
        const std::uint32_t version = r.u32();
        // The major version is the top byte: 0x05010000 gives 5.
        if ((version >> 24) != 5) bad("HWP 5.0 문서가 아님 (판 " + std::to_string(version >> 24) + ")");
        const std::uint32_t flags = r.u32();
        if (flags & 2) bad("암호가 걸린 문서");
        if (flags & 4) bad("배포용 문서");
        compressed_ = flags & kCompressedFlag;
    }

    // Reads the records into pools whose order is the file's numbering, so an entry must be added
    // for each record even if its content is not supported. Numbers are checked and resolved after
    // the loop, when the pools are complete.
    void doc_info() {
        const auto it = s_.find("DocInfo");
        if (it == s_.end()) bad("DocInfo가 없음");
        const std::string data = stream(it->second, "DocInfo");
        const auto recs = split_records(data, "DocInfo");
        if (recs.size() > kMaxRecords) bad("DocInfo의 레코드가 너무 많음");
        // Stays empty until ID_MAPPINGS is read, which also serves to notice a second or a missing
        // one.
        std::vector<std::size_t> counts;
        std::size_t faces = 0;
        for (const Record& rec : recs) {
            ByteReader r(rec.data, tag_name(rec.tag));
            switch (rec.tag) {
                case ID_MAPPINGS: {
                    if (!counts.empty()) bad("ID_MAPPINGS가 둘 이상");
                    // The record may be shorter or longer than what is used. The checks after the
                    // loop go up to index 14, so 60 bytes (15 counts) are the least that will do.
                    const std::size_t n = std::min<std::size_t>(18, rec.data.size() / 4);
                    if (n < 15) bad("ID_MAPPINGS가 너무 짧음");
                    for (std::size_t i = 0; i < n; ++i) {
                        // Read as signed so that a negative count is refused instead of turning
                        // into a huge one.
                        const std::int32_t c = r.i32();
                        if (c < 0 || static_cast<std::size_t>(c) > kMaxIdCount)
                            bad("ID_MAPPINGS의 " + std::to_string(i) + "번째 수가 맞지 않음: " + std::to_string(c));
                        counts.push_back(static_cast<std::size_t>(c));
                    }
                    break;
                }
                case BIN_DATA: {
                    BinEntry b;
                    const std::uint16_t props = r.u16();
                    const int type = props & 0xF;
                    // Type is in the low four bits, compression in the next two: 0x0021 is an
                    // embedded entry (1) stored uncompressed (2).
                    b.compression = (props >> 4) & 3;
                    if (type == 0) {
                        b.path = r.text();
                        if (r.left() >= 2) {
                            const std::string rel = r.text();
                            // The second path counts only if the first is empty.
                            if (b.path.empty()) b.path = rel;
                        }
                    } else if (type == 1) {
                        b.embedded = true;
                        b.id = r.u16();
                        b.ext = r.text();
                    } else {
                        drop("OLE 개체");
                    }
                    // Added even for an entry of a dropped kind, or the numbers of later pictures
                    // would shift and the count check would fail.
                    bins_.push_back(std::move(b));
                    break;
                }
                case FACE_NAME: {
                    // Faces come language by language, as many as ID_MAPPINGS says.
                    std::size_t lang = 0, before = 0;
                    // Walks past each language whose share is already used up. With 3 faces for
                    // the first language and 2 for the second, the fourth face (faces is 3) moves
                    // before to 3 and lang to 1. Index 0 of the counts belongs to binary data,
                    // hence lang + 1.
                    while (lang < 7 && counts.size() > lang + 1 && faces >= before + counts[lang + 1]) {
                        before += counts[lang + 1];
                        ++lang;
                    }
                    ++faces;
                    r.u8();
                    const std::string name = r.text();
                    if (lang < 7) face_names_[lang].push_back(name);
                    break;
                }
                case BORDER_FILL: {
                    r.u16();
                    std::array<int, 4> sides{};
                    // Six bytes per side, of which the model keeps the type; the other two values
                    // are read just to reach the next side.
                    for (int& t : sides) {
                        t = r.u8();
                        r.u8();
                        r.u32();
                    }
                    fills_.push_back(Borders{sides[0], sides[1], sides[2], sides[3]});
                    break;
                }
                case CHAR_SHAPE: {
                    CharShape cs;
                    std::array<unsigned, 7> face_ids{};
                    // Kept as numbers for now; they are turned into names after the loop, once the
                    // face lists are complete.
                    for (unsigned& id : face_ids) id = r.u16();
                    for (int& v : cs.ratios) v = r.u8();
                    // The byte holds a signed value: 0xFB is -5, not 251.
                    for (int& v : cs.spacings) v = static_cast<std::int8_t>(r.u8());
                    for (int& v : cs.sizes) v = r.u8();
                    for (int& v : cs.offsets) v = static_cast<std::int8_t>(r.u8());
                    cs.height = r.i32();
                    if (cs.height <= 0) bad("글자 크기가 0 이하: " + std::to_string(cs.height));
                    const std::uint32_t props = r.u32();
                    cs.bold = props & kBold;
                    cs.italic = props & kItalic;
                    cs.emboss = props & kEmboss;
                    cs.engrave = props & kEngrave;
                    cs.superscript = props & kSuperscript;
                    cs.subscript = props & kSubscript;
                    cs.shadow_type = static_cast<int>((props & kShadowMask) >> kShadowShift);
                    std::string lossy;
                    constexpr std::uint32_t kept =
                        kItalic | kBold | kShadowMask | kEmboss | kEngrave | kSuperscript | kSubscript;
                    // Noted, not reported: model_shape reports it when some text really uses the
                    // shape, so unused shapes cause no warning.
                    if (props & ~kept) lossy = "글자 속성(밑줄, 외곽선, 취소선 등)";
                    cs.shadow_x = static_cast<std::int8_t>(r.u8());
                    cs.shadow_y = static_cast<std::int8_t>(r.u8());
                    cs.text_color = r.u32();
                    r.u32();  // underline colour: no underline is kept
                    cs.shade_color = r.u32();
                    cs.shadow_color = r.u32();
                    char_shapes_.push_back(cs);
                    char_faces_.push_back(face_ids);
                    char_lossy_.push_back(lossy);
                    break;
                }
                case PARA_SHAPE: {
                    const std::uint32_t props = r.u32();
                    const std::int32_t left = r.i32();
                    const std::int32_t right = r.i32(), first = r.i32(), before = r.i32(), after = r.i32();
                    const std::int32_t spacing = r.i32();
                    constexpr std::uint32_t ours = kAlignMask | kHeadingMask | kLevelMask | 0x2980u;
                    // Marks a shape that the model cannot repeat exactly; paragraph() reports it
                    // on use. The left margin is the one measure that may differ from the default,
                    // and then it must be a non-negative multiple of kShiftStep.
                    para_lossy_.push_back(right || first || before || after || spacing != 160 || left < 0 ||
                                          left % kShiftStep || (props & ~ours));
                    ParaShapeInfo p;
                    p.align = align_of_code((props & kAlignMask) >> 2);
                    if ((props & kHeadingMask) == kHeadingOutline)
                        p.outline = static_cast<int>((props & kLevelMask) >> 25) + 1;
                    // A margin of two and a half steps gives 2; the remainder has already marked
                    // the shape as lossy. A negative margin gives 0.
                    p.indent = left > 0 ? static_cast<int>(left / kShiftStep) : 0;
                    para_shapes_.push_back(p);
                    break;
                }
                case STYLE: {
                    HwpStyle st;
                    st.name = r.text();
                    // This and the next four fields are not kept, but must be read in order to
                    // arrive at the paragraph shape number.
                    r.text();
                    r.u8();
                    r.u8();
                    r.i16();
                    st.para_shape = r.u16();
                    styles_.push_back(std::move(st));
                    break;
                }
                case NUMBERING:
                    // The first numbering supplies the outline format and shape; later ones are
                    // counted for the check below.
                    if (tally_[NUMBERING]++ == 0) {
                        r.u32();
                        r.u16();
                        r.u16();
                        outline_shape_ = r.u32();
                        outline_format_ = r.text();
                    }
                    break;
                case TAB_DEF:
                case BULLET:
                case MEMO_SHAPE:
                case TRACKCHANGE:
                    tally_[rec.tag]++;
                    break;
                default:
                    break;
            }
        }
        if (counts.empty()) bad("ID_MAPPINGS가 없음");
        // Compares the number of records found with the count announced under that index, so a
        // lost or surplus record is noticed before its numbers mislead the body.
        auto check = [&](std::size_t index, std::size_t have, const char* what) {
            if (counts[index] != have)
                bad(std::string("ID_MAPPINGS의 ") + what + " 수(" + std::to_string(counts[index]) + ")와 레코드 수(" +
                    std::to_string(have) + ")가 다름");
        };
        std::size_t face_count = 0;
        // Indexes 1 to 7 hold one face count per language; the records are checked against their
        // sum.
        for (std::size_t i = 1; i <= 7; ++i) face_count += counts[i];
        check(0, bins_.size(), "바이너리 자료");
        if (face_count != faces)
            bad("ID_MAPPINGS의 글꼴 수(" + std::to_string(face_count) + ")와 레코드 수(" + std::to_string(faces) +
                ")가 다름");
        check(8, fills_.size(), "테두리/배경");
        check(9, char_shapes_.size(), "글자 모양");
        check(10, tally_[TAB_DEF], "탭 정의");
        check(11, tally_[NUMBERING], "문단 번호");
        check(12, tally_[BULLET], "글머리표");
        check(13, para_shapes_.size(), "문단 모양");
        check(14, styles_.size(), "스타일");
        // The body needs at least one of each, so an empty pool is an error even when the counts
        // agree.
        if (styles_.empty() || char_shapes_.empty() || para_shapes_.empty()) bad("스타일이나 글자/문단 모양이 없음");
        for (const HwpStyle& st : styles_)
            if (static_cast<std::size_t>(st.para_shape) >= para_shapes_.size())
                bad("스타일 '" + st.name + "'의 문단 모양 번호가 없는 번호");

        // Face ids to names: the two defaults are no face of the shape's own.
        for (std::size_t i = 0; i < char_shapes_.size(); ++i)
            for (std::size_t g = 0; g < 7; ++g) {
                const unsigned id = char_faces_[i][g];
                // Each language numbers its faces separately, so the id is checked against that
                // language's list, not the total.
                if (id >= face_names_[g].size()) bad("없는 글꼴 번호: " + std::to_string(id));
                if (id >= static_cast<unsigned>(kDefaultFaces)) char_shapes_[i].faces[g] = face_names_[g][id];
            }

        Document& d = out_.doc;
        // Cleared first so that a style's position equals its number in the file; extras() relies
        // on that when it picks styles by id.
        d.styles.clear();
        for (const HwpStyle& st : styles_) {
            const ParaShapeInfo& p = para_shapes_[static_cast<std::size_t>(st.para_shape)];
            d.styles.push_back(Style{st.name, p.align, p.outline});
        }
        style_map_.resize(styles_.size());
        // Without an extras stream each file style keeps its own number.
        for (std::size_t i = 0; i < styles_.size(); ++i) style_map_[i] = static_cast<int>(i);
    }

    static std::string tag_name(std::uint16_t tag) { return "레코드(태그 " + std::to_string(tag) + ")"; }

    // What the model keeps beyond the format: its own style list and order,
    // the style shortcuts, the table size types.
    void extras() {
        const auto it = s_.find(std::string(kExtrasStream));
        // The stream is optional; files without it keep the styles and order found in DocInfo.
        if (it == s_.end()) return;
        ByteReader r(it->second, std::string(kExtrasStream));
        if (r.bytes(4) != "TOVI") bad(std::string(kExtrasStream) + " 스트림을 알 수 없음");
        const unsigned version = r.u16();
        if (version != 1 && version != 2) bad(std::string(kExtrasStream) + " 스트림의 판을 알 수 없음");
        const std::size_t n = r.u16();
        if (n == 0 || n > styles_.size()) bad("스타일 목록의 수가 맞지 않음");
        std::vector<Style> styles;
        // Inverts the stored list. Ids 2, 0 put file style 2 first and style 0 second, so map[2]
        // is 0, map[0] is 1 and the others stay -1. The -1 also reveals an id listed twice.
        std::vector<int> map(styles_.size(), -1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t id = r.u16();
            if (id >= styles_.size() || map[id] != -1) bad("스타일 목록이 맞지 않음");
            map[id] = static_cast<int>(i);
            styles.push_back(out_.doc.styles[id]);
        }
        const std::size_t m = r.u16();
        std::vector<int> shortcuts;
        for (std::size_t i = 0; i < m; ++i) {
            const int s = r.i16();
            // A shortcut is a position in the new style list, or -1.
            if (s < -1 || s >= static_cast<int>(n)) bad("스타일 단축키가 맞지 않음");
            shortcuts.push_back(s);
        }
        const std::uint32_t tables = r.u32();
        // Each entry takes 8 bytes. Dividing what is left avoids an overflow that multiplying the
        // count could cause, and refuses a false count before the loop starts.
        if (tables > r.left() / 8) bad("표 종류 목록이 잘림");
        for (std::uint32_t i = 0; i < tables; ++i) {
            const int wt = r.i32(), ht = r.i32();
            table_types_.emplace_back(wt, ht);
        }
        if (version >= 2) {
            pool_size_ = r.u32();
            if (pool_size_ > char_shapes_.size()) bad("글자 모양 목록의 수가 맞지 않음");
            for (std::size_t i = 0; i < pool_size_; ++i)
                for (int& t : char_shapes_[kDefaultCharShapes + i].font_types) t = r.u8();
            if (outline_shape_ < char_shapes_.size())
                for (int& t : char_shapes_[outline_shape_].font_types) t = r.u8();
        } else {
            pool_size_ = char_shapes_.size() - kDefaultCharShapes;
        }
        // Replaced only now, since the loop above copies from the old list.
        out_.doc.styles = std::move(styles);
        out_.doc.style_shortcuts = std::move(shortcuts);
        style_map_ = std::move(map);
        have_extras_ = true;
    }

    // ---- body ----

    std::uint16_t model_shape(std::uint32_t id) {
        if (id >= char_shapes_.size()) bad("없는 글자 모양 번호: " + std::to_string(id));
        if (!char_lossy_[id].empty()) drop(char_lossy_[id]);
        if (pool_from_file_ && id >= static_cast<std::uint32_t>(kDefaultCharShapes))
            return static_cast<std::uint16_t>(id - kDefaultCharShapes);
        return out_.doc.shape_index(char_shapes_[id]);
    }

    // Our own files keep the shape pool after the defaults, in its order.
    void shape_pool() {
        out_.doc.outline.format = outline_format_;
        // Without a numbering record the number is still 0xFFFFFFFF, so the test fails and the
        // outline gets no shape.
        if (outline_shape_ < char_shapes_.size()) {
            out_.doc.outline.has_shape = true;
            out_.doc.outline.shape = char_shapes_[outline_shape_];
        }
        if (!have_extras_ || char_shapes_.size() <= static_cast<std::size_t>(kDefaultCharShapes)) return;
        if (pool_size_ > 0xFFFF) bad("글자 모양이 너무 많음");
        out_.doc.shapes.assign(char_shapes_.begin() + kDefaultCharShapes,
                               char_shapes_.begin() + kDefaultCharShapes + static_cast<long>(pool_size_));
        pool_from_file_ = true;
    }

    // Reads the paragraphs among `nodes` into list `list` (replacing its content).
    void read_list(const Tree& t, const std::vector<int>& nodes, int list, int depth, bool section) {
        // Limits the recursion through paragraph, control and table or endnote, which a crafted or
        // damaged nesting could otherwise drive too deep.
        if (depth > kMaxNesting) bad("표와 주석이 너무 깊이 겹쳐 있음");
        std::vector<Paragraph> paras;
        // True for the first paragraph of the section alone, the place where section and column
        // definitions are accepted.
        bool first = section;
        for (int n : nodes) {
            const Node& node = t.at(n);
            if (node.rec.tag != PARA_HEADER) {
                if (depth == 0 && section) drop("본문의 레코드(태그 " + std::to_string(node.rec.tag) + ")");
                continue;
            }
            Paragraph p = paragraph(t, node, list, static_cast<int>(paras.size()), depth, first);
            paras.push_back(std::move(p));
            first = false;
        }
        if (paras.empty()) bad("문단이 없는 목록");
        // Checked after the loop, as the definition is found while the first paragraph is read.
        if (section && !have_section_) bad("구역 정의(secd)가 없음");
        // The list is looked up after its paragraphs are read, since nested tables and notes add
        // lists in the meantime; a reference taken earlier could be stale.
        out_.doc.list(list).paras = std::move(paras);
    }

    Paragraph paragraph(const Tree& t, const Node& node, int list, int index, int depth, bool first) {
        ByteReader h(node.rec.data, "문단 머리");
        // The top-level count shares its field with a last-paragraph flag, which has to be masked
        // off before the comparison with the text.
        const std::uint32_t count = h.u32() & ~kLastParagraph;
        h.u32();
        const std::uint16_t shape = h.u16();
        const std::uint8_t style = h.u8();
        const std::uint8_t brk = h.u8();
        if (shape >= para_shapes_.size()) bad("없는 문단 모양 번호: " + std::to_string(shape));
        if (para_lossy_[shape]) drop("문단 모양(여백, 들여쓰기, 줄 간격)");
        // An endnote's own paragraph may use the endnote style though the document's style list
        // leaves it out. That holds for a list owned directly by a control, not by a table cell;
        // such a paragraph gets style 0 instead of an error.
        const bool note_text = style == kEndnoteStyle && style < style_map_.size() && style_map_[style] < 0 &&
                               list != 0 && out_.doc.list(list).owner >= 0 && out_.doc.list(list).owner_cell < 0;
        if (!note_text && (style >= style_map_.size() || style_map_[style] < 0))
            bad("없는 스타일 번호: " + std::to_string(style));
        Paragraph p;
        const ParaShapeInfo& ps = para_shapes_[shape];
        p.align = ps.align;
        p.outline = ps.outline;
        p.indent = ps.indent;
        p.style = note_text ? 0 : style_map_[style];
        // If both bits are set, the page break wins over the column break.
        p.brk = (brk & kBreakPage) ? Break::page : (brk & kBreakColumn) ? Break::column : Break::none;

        std::string_view text;
        std::string_view runs;
        std::vector<const Node*> controls;
        for (int c : node.children) {
            const Node& ch = t.at(c);
            switch (ch.rec.tag) {
                case PARA_TEXT:
                    text = ch.rec.data;
                    break;
                case PARA_CHAR_SHAPE:
                    runs = ch.rec.data;
                    break;
                case CTRL_HEADER:
                    // Collected in file order, which is the order in which the text's control
                    // characters claim them.
                    controls.push_back(&ch);
                    break;
                case PARA_LINE_SEG:
                    break;  // line layout: the word processor makes it anew
                case PARA_RANGE_TAG:
                    drop("글자 범위 표시(형광펜, 교정 부호)");
                    break;
                default:
                    drop("문단의 레코드(태그 " + std::to_string(ch.rec.tag) + ")");
            }
        }
        if (text.size() % 2) bad("문단 글이 홀수 바이트");
        const std::size_t units = text.size() / 2;
        // A paragraph without text still counts one unit for its end mark. Otherwise the numbers
        // must match: 6 bytes of text are 3 units.
        if (units == 0 ? count != 1 : units != count)
            bad("문단의 글자 수(" + std::to_string(count) + ")와 글(" + std::to_string(units) + "자)이 다름");

        // Character shape runs: (position, shape) with rising positions from 0.
        std::vector<std::pair<std::uint32_t, std::uint16_t>> shape_at;
        {
            if (runs.size() % 8 || runs.empty()) bad("글자 모양 구간이 맞지 않음");
            ByteReader r(runs, "글자 모양 구간");
            while (r.left() > 0) {
                const std::uint32_t pos = r.u32();
                const std::uint32_t id = r.u32();
                // Runs must start at 0 and rise strictly, or shape_of below would give a wrong
                // shape without notice.
                if (shape_at.empty() ? pos != 0 : pos <= shape_at.back().first)
                    bad("글자 모양 구간의 위치가 맞지 않음");
                shape_at.emplace_back(pos, model_shape(id));
            }
        }
        std::size_t run = 0;
        // Moves forward only, so positions must be asked in rising order. With runs at 0 and 5,
        // position 4 gives the first shape and 5 the second. This keeps the lookup linear over the
        // paragraph.
        auto shape_of = [&](std::uint32_t pos) {
            while (run + 1 < shape_at.size() && shape_at[run + 1].first <= pos) ++run;
            return shape_at[run].second;
        };

        ByteReader r(text, "문단 글");
        std::size_t next_control = 0;
        bool ended = units == 0;
        while (r.left() > 0) {
            if (ended) bad("문단 끝 뒤에 글이 있음");
            // Taken before the character is read, in UTF-16 units. A control occupies 8 of them,
            // so positions are not the same as item indexes.
            const auto pos = static_cast<std::uint32_t>(r.offset() / 2);
            const std::uint16_t c = r.u16();
            if (c >= 32) {
                char32_t code = c;
                if (c >= 0xD800 && c < 0xDC00 && r.left() >= 2) {
                    // A copy looks ahead, so that a high surrogate without its partner leaves the
                    // next unit unread. D83D followed by DE00 becomes 0x1F600; a lone one is kept
                    // as it stands.
                    ByteReader peek = r;
                    const std::uint16_t lo = peek.u16();
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        r.u16();
                        code = 0x10000 + ((c - 0xD800u) << 10) + (lo - 0xDC00u);
                    }
                }
                p.items.push_back(Item{static_cast<std::uint32_t>(code), shape_of(pos)});
                continue;
            }
            if (c == kCharParaEnd) {
                // The loop goes on, so that anything found after the end mark is refused.
                ended = true;
                p.end_shape = shape_of(pos);
                continue;
            }
            // Single-unit codes have no data behind them: 24 becomes a hyphen, 30 a no-break
            // space, 31 a plain space.
            if (char_units(c) == 1) {
                if (c == kCharLineBreak)
                    p.items.push_back(Item{kLineBreak, shape_of(pos)});
                else if (c == 24)
                    p.items.push_back(Item{U'-', shape_of(pos)});
                else if (c == 30 || c == 31)
                    p.items.push_back(Item{c == 30 ? 0xA0u : static_cast<std::uint32_t>(U' '), shape_of(pos)});
                else
                    drop("알 수 없는 글자 제어 문자");
                continue;
            }
            // The rest of an 8-unit control: 4 bytes of id, 8 bytes passed over and the same code
            // repeated. The repeat shows that reading is still in step with the text.
            const std::uint32_t id = r.u32();
            r.skip(8);
            if (r.u16() != c) bad("제어 문자 " + std::to_string(c) + "의 끝이 맞지 않음");
            if (c == kCharTab) {
                p.items.push_back(Item{U'\t', shape_of(pos)});
                continue;
            }
            // Inline codes carry their data in the text and have no CTRL_HEADER; taking one for
            // them would shift the pairing of all later objects.
            const bool extended = c != 4 && c != 5 && c != 6 && c != 7 && c != 8 && c != 19 && c != 20;
            if (!extended) {
                drop("필드나 책갈피 같은 인라인 제어");
                continue;
            }
            if (next_control >= controls.size()) bad("'" + ctrl_name(id) + "' 개체의 머리(CTRL_HEADER)가 없음");
            // Advances even if the object is dropped afterwards, so that the next character still
            // meets its own header. The id comparison below confirms each pair.
            const Node& ctrl = *controls[next_control++];
            ByteReader cr(ctrl.rec.data, "개체 머리");
            const std::uint32_t hid = cr.u32();
            if (hid != id) bad("글의 개체 '" + ctrl_name(id) + "'와 개체 머리 '" + ctrl_name(hid) + "'가 다름");
            if (id == kSection || id == kColumns) {
                if (!first || list != 0) {
                    drop("둘째 이후의 구역/단 정의");
                    continue;
                }
                if (id == kSection)
                    section_def(t, ctrl);
                else
                    columns_def(ctrl);
                continue;
            }
            const int made = control(t, ctrl, id, list, depth);
            if (made < 0) continue;
            // Fetched after control() returns, because reading a table or note adds controls and
            // could move the vector's content.
            Control& mc = out_.doc.controls[static_cast<std::size_t>(made)];
            mc.hint_para = index;
            // The position the control's item is about to take, so this comes before the push.
            mc.hint_pos = p.size();
            p.items.push_back(Item{kControlBase + static_cast<std::uint32_t>(made), shape_of(pos)});
        }
        // Text without an end mark is accepted; the paragraph end then takes the shape of the last
        // unit.
        if (!ended) p.end_shape = shape_of(static_cast<std::uint32_t>(units ? units - 1 : 0));
        // Headers and control characters must pair off completely; one left over means that text
        // and records disagree.
        if (next_control != controls.size()) bad("글에 없는 개체 머리(CTRL_HEADER)가 있음");
        return p;
    }

    void section_def(const Tree& t, const Node& ctrl) {
        have_section_ = true;
        bool page = false;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            if (ch.rec.tag != PAGE_DEF) continue;
            ByteReader r(ch.rec.data, "용지 설정");
            PageDef& pg = out_.doc.page;
            // The order of the pointers is the order of the fields in the record.
            for (long* v : {&pg.paper_width, &pg.paper_height, &pg.left_margin, &pg.right_margin, &pg.top_margin,
                            &pg.bottom_margin, &pg.header_len, &pg.footer_len, &pg.gutter_len}) {
                const std::uint32_t u = r.u32();
                // Each value is read unsigned and must fit 31 bits, so a negative measure shows up
                // as too large.
                if (u > 0x7FFFFFFF) bad("용지 크기나 여백이 맞지 않음");
                *v = static_cast<long>(u);
            }
            pg.landscape = r.u32() & 1;
            if (pg.paper_width == 0 || pg.paper_height == 0) bad("용지 크기가 0");
            page = true;
        }
        if (!page) bad("용지 설정(PAGE_DEF)이 없음");
    }

    void columns_def(const Node& ctrl) {
        ByteReader r(ctrl.rec.data, "단 정의");
        r.u32();
        const std::uint16_t props = r.u16();
        const std::uint16_t gap = r.u16();
        // Bits 2 to 9 hold the count and bit 12 says the widths are equal. 0x1008 means two equal
        // columns, for which nothing is reported.
        const int count = (props >> 2) & 0xFF;
        out_.doc.page.columns = count < 1 ? 1 : count;
        out_.doc.page.column_gap = gap;
        if ((props & 3) != 0) drop("배분/평행 다단");
        if (count > 1 && !(props & (1u << 12))) drop("너비가 서로 다른 단");
    }

    // Makes the model control for a CTRL_HEADER; -1 when the model has none.
    int control(const Tree& t, const Node& ctrl, std::uint32_t id, int list, int depth) {
        if (id == kEquation) return equation(t, ctrl, list);
        if (id == kTable) return table(t, ctrl, list, depth);
        if (id == kShape) return picture(t, ctrl, list);
        if (id == kEndnote) {
            // The control and its list exist before the paragraphs are read, because these look up
            // the list's owner to recognise an endnote.
            const int index = out_.doc.new_control(list, Endnote{});
            const int sub = out_.doc.new_list(index, -1, 0);
            std::get<Endnote>(out_.doc.controls[static_cast<std::size_t>(index)].data).list = sub;
            std::vector<int> paras;
            for (int c : ctrl.children)
                if (t.at(c).rec.tag == PARA_HEADER) paras.push_back(c);
            read_list(t, paras, sub, depth + 1, false);
            return index;
        }
        if (id == kAutoNumber) {
            // Kept just in a list that belongs directly to an endnote. In the body, or in a table
            // cell inside a note, it is dropped.
            if (list == 0 || out_.doc.list(list).owner < 0 ||
                !std::holds_alternative<Endnote>(
                    out_.doc.controls[static_cast<std::size_t>(out_.doc.list(list).owner)].data)) {
                drop("자동 번호");
                return -1;
            }
            return out_.doc.new_control(list, NoteNumber{});
        }
        // An id the format does not have counts as damage and stops the reading; a known one
        // without a model counterpart is merely reported.
        if (!known_control(id)) bad("알 수 없는 개체 '" + ctrl_name(id) + "'");
        drop("'" + ctrl_name(id) + "' 개체");
        return -1;
    }

    struct Common {
        std::uint32_t props = 0;
        long width = 0, height = 0;
        std::string description;
    };

    // Reads the start that equations, tables and shapes have in common. The fields not kept are
    // still consumed to hold the position, and those at the end may be missing.
    static Common common(const Node& ctrl) {
        ByteReader r(ctrl.rec.data, "개체 공통 속성");
        r.u32();
        Common c;
        c.props = r.u32();
        r.i32();
        r.i32();
        c.width = static_cast<long>(r.u32() & 0x7FFFFFFF);
        c.height = static_cast<long>(r.u32() & 0x7FFFFFFF);
        r.i32();
        r.skip(8);
        r.u32();
        if (r.left() >= 4) r.i32();
        if (r.left() >= 2) c.description = r.text();
        return c;
    }

    int equation(const Tree& t, const Node& ctrl, int list) {
        const Common co = common(ctrl);
        const Node* eq = nullptr;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            // The first EQEDIT counts; without one the object is refused.
            if (ch.rec.tag == EQEDIT && !eq)
                eq = &ch;
            else if (ch.rec.tag == LIST_HEADER)
                drop("개체의 캡션");
        }
        if (!eq) bad("수식 개체에 EQEDIT가 없음");
        ByteReader r(eq->rec.data, "수식");
        Equation e;
        r.u32();
        e.script = r.text();
        e.base_unit = static_cast<long>(r.u32() & 0x7FFFFFFF);
        r.u32();
        r.i16();
        // The fields from here on are optional, so each is read only if bytes for it remain.
        if (r.left() >= 2) r.u16();
        if (r.left() >= 2) e.version = r.text();
        if (r.left() >= 2) e.font = r.text();
        e.treat_as_char = (co.props & kTreatAsChar) ? 1 : 0;
        return out_.doc.new_control(list, std::move(e));
    }

    int table(const Tree& t, const Node& ctrl, int list, int depth) {
        const Common co = common(ctrl);
        const Node* rec = nullptr;
        std::vector<std::pair<const Node*, std::vector<int>>> cells;
        bool caption = false;
        for (int c : ctrl.children) {
            const Node& ch = t.at(c);
            if (ch.rec.tag == TABLE) {
                rec = &ch;
            } else if (ch.rec.tag == LIST_HEADER) {
                // Order decides the meaning: a list before the TABLE record is the caption, one
                // after it a cell.
                if (!rec) {
                    caption = true;
                    drop("개체의 캡션");
                    continue;
                }
                cells.emplace_back(&ch, std::vector<int>{});
            } else if (ch.rec.tag == PARA_HEADER) {
                // A cell's paragraphs are its siblings in the tree, not its children, so each
                // belongs to the last cell seen.
                if (!cells.empty())
                    cells.back().second.push_back(c);
                else if (!caption)
                    bad("표의 칸 밖에 문단이 있음");
            } else {
                drop("표의 알 수 없는 레코드");
            }
        }
        if (!rec) bad("표 개체에 TABLE 레코드가 없음");
        ByteReader r(rec->rec.data, "표");
        r.u32();
        Table tb;
        tb.rows = r.u16();
        tb.cols = r.u16();
        if (tb.rows < 1 || tb.cols < 1 || static_cast<long>(tb.rows) * tb.cols > kMaxTableSlots)
            bad("표 크기가 맞지 않음: " + std::to_string(tb.rows) + "x" + std::to_string(tb.cols));
        const int n = tb.rows * tb.cols;
        // For each slot, the slot of the cell that covers it; -1 marks one not covered yet.
        tb.anchor.assign(static_cast<std::size_t>(n), -1);
        tb.cells.assign(static_cast<std::size_t>(n), Table::Cell{});
        tb.col_widths.assign(static_cast<std::size_t>(tb.cols), -1);
        tb.treat_as_char = (co.props & kTreatAsChar) ? 1 : 0;
        const unsigned criterion = (co.props >> 15) & 7;
        tb.width_type = criterion == 3 ? 1 : criterion == 4 ? 2 : 0;
        tb.height_type = 0;
        if (have_extras_) {
            // The stored types are matched by order: each table takes the next pair before its
            // cells are read, so an outer table comes before those nested in it.
            if (tables_seen_ >= table_types_.size()) bad("표 종류 목록이 표보다 적음");
            tb.width_type = table_types_[tables_seen_].first;
            tb.height_type = table_types_[tables_seen_].second;
        }
        ++tables_seen_;

        // An empty table reserves the index now, because the cells' lists need it as their owner;
        // the content is moved in further down.
        const int index = out_.doc.new_control(list, Table{});
        std::vector<std::pair<int, const std::vector<int>*>> lists;
        std::vector<std::pair<int, long>> spanned;  // anchor slot, width of a cell over several columns
        for (const auto& [lh, paras] : cells) {
            ByteReader c(lh->rec.data, "표의 칸");
            c.i32();
            c.u32();
            // The separate initialisers run from left to right, so the reads follow the order in
            // the record: column first, then row.
            const int col = c.u16(), row = c.u16(), cs = c.u16(), rs = c.u16();
            const long width = static_cast<long>(c.u32() & 0x7FFFFFFF);
            c.u32();
            c.skip(8);
            const std::uint16_t fill = c.u16();
            if (cs < 1 || rs < 1 || col + cs > tb.cols || row + rs > tb.rows) bad("칸이 표 밖에 있음");
            const int s = tb.slot(row, col);
            // Claims each covered slot. A 2x2 cell writes its own slot number into four entries,
            // and one that is already taken means that two cells overlap.
            for (int rr = row; rr < row + rs; ++rr)
                for (int cc = col; cc < col + cs; ++cc) {
                    int& a = tb.anchor[static_cast<std::size_t>(tb.slot(rr, cc))];
                    if (a != -1) bad("칸이 겹침");
                    a = s;
                }
            Table::Cell& cell = tb.cells[static_cast<std::size_t>(s)];
            cell.row_span = rs;
            cell.col_span = cs;
            // Border numbers count from 1, so 0 is as invalid as one beyond the list.
            if (fill < 1 || fill > fills_.size()) bad("칸의 테두리 번호가 없는 번호: " + std::to_string(fill));
            cell.borders = fills_[fill - 1u];
            // Only a cell of one column tells that column's width directly; wider ones wait until
            // the direct widths are known.
            if (cs == 1)
                tb.col_widths[static_cast<std::size_t>(col)] = width;
            else
                spanned.emplace_back(s, width);
            cell.list = out_.doc.new_list(index, s, 0);
            lists.emplace_back(cell.list, &paras);
        }
        for (int a : tb.anchor)
            if (a == -1) bad("칸이 빠짐");
        // Columns that only wide cells cover share what the others leave.
        for (const auto& [s, width] : spanned) {
            const Table::Cell& cell = tb.cells[static_cast<std::size_t>(s)];
            long known = 0;
            int unknown = 0;
            for (int k = 0; k < cell.col_span; ++k) {
                const long w = tb.col_widths[static_cast<std::size_t>(tb.col_of(s) + k)];
                if (w < 0)
                    ++unknown;
                else
                    known += w;
            }
            for (int k = 0; k < cell.col_span && unknown > 0; ++k) {
                long& w = tb.col_widths[static_cast<std::size_t>(tb.col_of(s) + k)];
                // A cell 900 wide over three columns, one known to be 300, gives the other two
                // (900 - 300) / 2 = 300 each. Known widths beyond the cell's own give 0, not a
                // negative width. Columns filled here count as known for the next spanning cell.
                if (w < 0) w = std::max(0L, width - known) / unknown;
            }
        }
        for (long& w : tb.col_widths)
            if (w < 0) w = 0;
        // Stored before the cells are read, so that nested content finds the finished table as its
        // owner, and through the index, as controls may be added later.
        out_.doc.controls[static_cast<std::size_t>(index)].data = std::move(tb);
        for (const auto& [id, paras] : lists) read_list(t, *paras, id, depth + 1, false);
        return index;
    }

    int picture(const Tree& t, const Node& ctrl, int list) {
        const Common co = common(ctrl);
        const Node* comp = nullptr;
        for (int c : ctrl.children)
            if (t.at(c).rec.tag == SHAPE_COMPONENT) comp = &t.at(c);
        if (!comp) bad("그리기 개체에 SHAPE_COMPONENT가 없음");
        ByteReader cr(comp->rec.data, "그리기 개체");
        // Other drawing objects share this control id; they are dropped and return -1, so no item
        // is made for them.
        if (cr.u32() != kPictureComponent) {
            drop("그림이 아닌 그리기 개체");
            return -1;
        }
        const Node* pic = nullptr;
        for (int c : comp->children)
            if (t.at(c).rec.tag == SHAPE_COMPONENT_PICTURE) pic = &t.at(c);
        if (!pic) bad("그림 개체에 그림 레코드가 없음");
        ByteReader r(pic->rec.data, "그림");
        r.skip(12 + 32 + 16 + 8 + 3);
        const std::uint16_t bin = r.u16();
        // The number is a place in the BIN_DATA list counted from 1, not the id in the stream's
        // name.
        if (bin < 1 || bin > bins_.size()) bad("그림의 바이너리 자료 번호가 없는 번호: " + std::to_string(bin));
        const BinEntry& b = bins_[bin - 1u];
        if (!(co.props & kTreatAsChar)) drop("본문 위에 놓인 그림의 자리");
        Picture p;
        // 7200 units make an inch of 25.4 mm, rounded to hundredths: 5000 units are 17.638... mm
        // and become 17.64.
        p.width_mm = std::round(co.width * 25.4 / 7200.0 * 100.0) / 100.0;
        p.height_mm = std::round(co.height * 25.4 / 7200.0 * 100.0) / 100.0;
        p.embedded = b.embedded;
        char name[32];
        // The id is written in hexadecimal: id 26 with extension png names BIN001A.png.
        std::snprintf(name, sizeof name, "BIN%04X.", static_cast<unsigned>(b.id));
        const std::string stream_name = name + b.ext;
        const std::string prefix(kPictureDescription);
        // The original file name is taken from the description when it starts with the known
        // prefix, up to the first carriage return. Otherwise a linked picture uses the last part
        // of its path, and an embedded one its stream name.
        if (co.description.rfind(prefix, 0) == 0) {
            p.file_name = co.description.substr(prefix.size());
            if (const auto end = p.file_name.find('\r'); end != std::string::npos) p.file_name.resize(end);
        } else if (!b.embedded) {
            const auto slash = b.path.find_last_of("/\\");
            p.file_name = slash == std::string::npos ? b.path : b.path.substr(slash + 1);
        } else {
            p.file_name = stream_name;
        }
        if (b.embedded) {
            const auto it = s_.find("BinData/" + stream_name);
            if (it == s_.end()) bad("그림 자료 스트림이 없음: BinData/" + stream_name);
            // The entry's own setting comes first; 0 falls back to the document's flag.
            const bool packed = b.compression == 1 || (b.compression == 0 && compressed_);
            p.bytes = packed ? inflate_raw(it->second, kMaxStream, "BinData/" + stream_name) : it->second;
        }
        return out_.doc.new_control(list, std::move(p));
    }

    const Streams& s_;
    ReadResult out_;
    std::set<std::string> dropped_;
    bool compressed_ = false;
    bool have_section_ = false;
    bool have_extras_ = false;
    bool pool_from_file_ = false;
    std::vector<BinEntry> bins_;
    std::vector<Borders> fills_;
    // A shape's position here is its number in the file; char_lossy_ and char_faces_ run parallel
    // to it and must grow together with it.
    std::vector<CharShape> char_shapes_;
    std::vector<ParaShapeInfo> para_shapes_;
    std::vector<std::string> char_lossy_;  // per shape: what the model would lose, if anything
    std::vector<std::array<unsigned, 7>> char_faces_;
    std::array<std::vector<std::string>, 7> face_names_;
    std::uint32_t outline_shape_ = 0xFFFFFFFFu;  // the level-1 outline number's shape
    std::string outline_format_ = "^1.";
    std::size_t pool_size_ = 0;
    std::vector<bool> para_lossy_;
    std::vector<HwpStyle> styles_;
    std::map<std::uint16_t, std::size_t> tally_;
    std::vector<int> style_map_;  // HWP style id -> model style, -1 none
    std::vector<std::pair<int, int>> table_types_;
    // Counts tables in the order they are met, as the index into table_types_.
    std::size_t tables_seen_ = 0;
};

}  // namespace

// The streams are a local that outlives the temporary reader, which refers to them while it works.
ReadResult read_hwp5(std::string_view bytes) {
    const Streams streams = read_compound(bytes);
    return Reader(streams).read();
}

}  // namespace tovi::hwp::hwp5
