// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/doc_info_reader.h"

#include <map>

#include "platform/hwp/hwp5/doc_info_writer.h"
#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// Upper bound for each count in ID_MAPPINGS; the ids read below are 16 bits wide.
inline constexpr std::size_t kMaxIdCount = 65'535;

std::string tag_name(std::uint16_t tag) { return "레코드(태그 " + std::to_string(tag) + ")"; }

}  // namespace

// One pass collects the records in file order, since a record's position in its list is the id
// others use for it. Only then are the counts compared with ID_MAPPINGS and the ids resolved. What
// the model cannot hold does not stop the reading: it is named in dropped or marked in the list
// beside the shape.
DocInfoRead read_doc_info(std::string_view data) {
    DocInfoRead d;
    // Raw face ids, parallel to d.char_shapes, kept until the end, when the names have been read
    // and counted.
    std::vector<std::array<unsigned, 7>> char_faces;
    std::array<std::vector<std::string>, 7> face_names;
    std::map<std::uint16_t, std::size_t> tally;
    const auto recs = split_records(data, "DocInfo");
    // Stays empty until ID_MAPPINGS is read, which is how a second or an absent one is noticed.
    std::vector<std::size_t> counts;
    std::size_t faces = 0;
    for (const Record& rec : recs) {
        ByteReader r(rec.data, tag_name(rec.tag));
        switch (rec.tag) {
            case ID_MAPPINGS: {
                if (!counts.empty()) bad("ID_MAPPINGS가 둘 이상");
                // At most 18 four-byte counts are read, and at least 15 are needed because the
                // checks below go up to index 14. A record of 60 bytes gives 15; one of 80 bytes
                // still gives 18.
                const std::size_t n = std::min<std::size_t>(18, rec.data.size() / 4);
                if (n < 15) bad("ID_MAPPINGS가 너무 짧음");
                for (std::size_t i = 0; i < n; ++i) {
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
                // The low four bits are the type and the next two the compression: 0x0011 gives
                // type 1, compression 1.
                b.compression = (props >> 4) & 3;
                // A linked file may carry two paths; the second is used only when the first is
                // empty.
                if (type == 0) {
                    b.path = r.text();
                    if (r.left() >= 2) {
                        const std::string rel = r.text();
                        if (b.path.empty()) b.path = rel;
                    }
                } else if (type == 1) {
                    b.embedded = true;
                    b.id = r.u16();
                    b.ext = r.text();
                } else {
                    d.dropped.insert("OLE 개체");
                }
                // Added for a dropped kind too, so that later entries keep their positions and the
                // total still matches ID_MAPPINGS.
                d.bins.push_back(std::move(b));
                break;
            }
            case FACE_NAME: {
                // Faces come language by language, as many as ID_MAPPINGS says.
                std::size_t lang = 0, before = 0;
                // counts[0] belongs to the binary data, so language n has its count at n + 1. With
                // counts of 2 and 3 for the first two languages, the third face finds faces == 2,
                // passes the first language and goes to the second. A language with a count of 0
                // is stepped over.
                while (lang < 7 && counts.size() > lang + 1 && faces >= before + counts[lang + 1]) {
                    before += counts[lang + 1];
                    ++lang;
                }
                ++faces;
                r.u8();
                const std::string name = r.text();
                // A face beyond all seven counts is counted but not stored; the comparison of
                // totals after the loop then refuses the file.
                if (lang < 7) face_names[lang].push_back(name);
                break;
            }
            case BORDER_FILL: {
                // The model keeps each side's line type; widths other than
                // the thinnest, colours, diagonals and fills it does not.
                bool lossy = r.u16() != 0;
                std::array<int, 4> sides{};
                for (int& t : sides) {
                    t = r.u8();
                    lossy = lossy || r.u8() != (t ? 1 : 0) || r.u32() != 0;
                }
                lossy = lossy || r.u8() != 1 || r.u8() != 0 || r.u32() != 0;
                lossy = lossy || (r.left() >= 4 && r.u32() != 0);
                d.fills.push_back(Borders{sides[0], sides[1], sides[2], sides[3]});
                d.fill_lossy.push_back(lossy);
                break;
            }
            case CHAR_SHAPE: {
                CharShape cs;
                std::array<unsigned, 7> face_ids{};
                for (unsigned& id : face_ids) id = r.u16();
                for (int& v : cs.ratios) v = r.u8();
                // Spacings and offsets are signed bytes, so 0xFB means -5; ratios and sizes are
                // unsigned.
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
                // Any other property bit sets the loss text for this shape; the text stays empty
                // when no such bit is set.
                constexpr std::uint32_t kept =
                    kItalic | kBold | kShadowMask | kEmboss | kEngrave | kSuperscript | kSubscript;
                if (props & ~kept) lossy = "글자 속성(밑줄, 외곽선, 취소선 등)";
                cs.shadow_x = static_cast<std::int8_t>(r.u8());
                cs.shadow_y = static_cast<std::int8_t>(r.u8());
                cs.text_color = r.u32();
                r.u32();  // underline colour: no underline is kept
                cs.shade_color = r.u32();
                cs.shadow_color = r.u32();
                d.char_shapes.push_back(cs);
                // Added together with the shape and its loss text, so one index serves all three
                // lists.
                char_faces.push_back(face_ids);
                d.char_lossy.push_back(lossy);
                break;
            }
            case PARA_SHAPE: {
                const std::uint32_t props = r.u32();
                const std::int32_t left = r.i32();
                // Declarators in one declaration are evaluated from left to right, so these reads
                // follow the record's order.
                const std::int32_t right = r.i32(), first = r.i32(), before = r.i32(), after = r.i32();
                const std::int32_t spacing = r.i32();
                constexpr std::uint32_t ours = kAlignMask | kHeadingMask | kLevelMask | 0x2980u;
                // All fields were read above, so stopping early at the first true condition skips
                // no bytes. A shape counts as lossless only with a left margin that is a
                // non-negative multiple of kShiftStep, line spacing 160 and the other distances
                // zero.
                d.para_lossy.push_back(right || first || before || after || spacing != 160 || left < 0 ||
                                       left % kShiftStep || (props & ~ours) || ((props & kAlignMask) >> 2) > 5);
                ParaShapeInfo p;
                p.align = align_of_code((props & kAlignMask) >> 2);
                // Levels are stored from 0 and kept from 1: level bits of 2 give outline 3. Other
                // heading kinds leave outline at its initial value.
                if ((props & kHeadingMask) == kHeadingOutline)
                    p.outline = static_cast<int>((props & kLevelMask) >> 25) + 1;
                // Rounds down to whole steps: a margin of two and a half steps gives 2, and
                // para_lossy marks the remainder. A negative margin gives 0.
                p.indent = left > 0 ? static_cast<int>(left / kShiftStep) : 0;
                d.para_shapes.push_back(p);
                break;
            }
            case STYLE: {
                HwpStyle st;
                st.name = r.text();
                // These four fields are read only to reach the paragraph shape id behind them.
                r.text();
                r.u8();
                r.u8();
                r.i16();
                st.para_shape = r.u16();
                d.styles.push_back(std::move(st));
                break;
            }
            case NUMBERING:
                // Only the first numbering is read; later ones are reported as dropped, yet still
                // counted for the check against ID_MAPPINGS.
                if (tally[NUMBERING] > 0) d.dropped.insert("문단 번호 모양");
                if (tally[NUMBERING]++ == 0) {
                    // The model keeps the first level's format and shape; the
                    // rest must be ours.
                    bool same = r.u32() == kFirstOutlineLevel && r.u16() == 0 && r.u16() == 50;
                    d.outline_shape = r.u32();
                    d.outline_format = r.text();
                    const std::string& rest = numbering_after_first_level();
                    // Capped at what is left, so a short record gives a tail that differs from
                    // ours instead of a read past its end.
                    const std::string_view tail = r.bytes(std::min(r.left(), rest.size()));
                    same = same && tail == rest && r.bytes(r.left()).find_first_not_of('\0') == std::string_view::npos;
                    if (!same) d.dropped.insert("개요 번호 모양(2-7 수준, 시작 번호)");
                }
                break;
            case TAB_DEF:
                // Ours: one without and one with the automatic tab at the paragraph's end, no stops.
                if (rec.data != std::string_view(tally[TAB_DEF] == 0 ? "\0\0\0\0\0\0\0\0" : "\x01\0\0\0\0\0\0\0", 8))
                    d.dropped.insert("탭 정의");
                // Raised after the comparison, because the count selects the expected bytes: the
                // first record is held against the first pattern, later ones against the second.
                tally[rec.tag]++;
                break;
            case BULLET:
                d.dropped.insert("글머리표 모양");
                tally[rec.tag]++;
                break;
            case MEMO_SHAPE:
                d.dropped.insert("메모 모양");
                break;
            case DOC_DATA:
                d.dropped.insert("문서 임의 자료");
                break;
            case TRACKCHANGE:
                // Only settings that differ from the ones our writer uses are reported as lost.
                if (rec.data != standard_track_change()) d.dropped.insert("변경 추적 설정");
                break;
            // Records with other tags are passed over without a note in dropped.
            default:
                break;
        }
    }
    // Must come before the checks, which index counts without testing its size.
    if (counts.empty()) bad("ID_MAPPINGS가 없음");
    auto check = [&](std::size_t index, std::size_t have, const char* what) {
        if (counts[index] != have)
            bad(std::string("ID_MAPPINGS의 ") + what + " 수(" + std::to_string(counts[index]) + ")와 레코드 수(" +
                std::to_string(have) + ")가 다름");
    };
    std::size_t face_count = 0;
    // The seven languages' counts sit at 1 to 7. Faces are compared as a sum because they were
    // shared out by these same counts.
    for (std::size_t i = 1; i <= 7; ++i) face_count += counts[i];
    check(0, d.bins.size(), "바이너리 자료");
    if (face_count != faces)
        bad("ID_MAPPINGS의 글꼴 수(" + std::to_string(face_count) + ")와 레코드 수(" + std::to_string(faces) +
            ")가 다름");
    check(8, d.fills.size(), "테두리/배경");
    check(9, d.char_shapes.size(), "글자 모양");
    // A tag that never occurred yields 0 from the map, so a count of 0 in ID_MAPPINGS matches it.
    check(10, tally[TAB_DEF], "탭 정의");
    check(11, tally[NUMBERING], "문단 번호");
    check(12, tally[BULLET], "글머리표");
    check(13, d.para_shapes.size(), "문단 모양");
    check(14, d.styles.size(), "스타일");
    if (d.styles.empty() || d.char_shapes.empty() || d.para_shapes.empty()) bad("스타일이나 글자/문단 모양이 없음");
    // Done after the loop, when the number of paragraph shapes is final, so a style record may
    // come before the shape it refers to.
    for (const HwpStyle& st : d.styles)
        if (static_cast<std::size_t>(st.para_shape) >= d.para_shapes.size())
            bad("스타일 '" + st.name + "'의 문단 모양 번호가 없는 번호");

    // Face ids to names: the two defaults are no face of the shape's own.
    for (std::size_t i = 0; i < d.char_shapes.size(); ++i)
        for (std::size_t g = 0; g < 7; ++g) {
            const unsigned id = char_faces[i][g];
            // Ids are counted separately for each language, so the same number can be valid in one
            // and refused in another. A default face's id must exist too.
            if (id >= face_names[g].size()) bad("없는 글꼴 번호: " + std::to_string(id));
            if (id >= static_cast<unsigned>(kDefaultFaces)) d.char_shapes[i].faces[g] = face_names[g][id];
        }
    return d;
}

}  // namespace tovi::hwp::hwp5
