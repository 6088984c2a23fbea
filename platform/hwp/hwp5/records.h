#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// The building blocks of HWP 5.0 files shared by the writer, the reader and
// the test validator: record tags and control ids, little-endian byte
// writing and bounds-checked reading, the record stream (a header of tag,
// level and size before each record) and raw deflate with a cap on what
// inflating may produce. The container is container.h.
//
// Everything that reads outside bytes throws HwpError("문서 형식 오류: …")
// instead of reading past an end or allocating without limit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::hwp::hwp5 {

// ---- tags ----
inline constexpr std::uint16_t kTagBegin = 0x10;
enum Tag : std::uint16_t {
    DOCUMENT_PROPERTIES = kTagBegin,
    ID_MAPPINGS = kTagBegin + 1,
    BIN_DATA = kTagBegin + 2,
    FACE_NAME = kTagBegin + 3,
    BORDER_FILL = kTagBegin + 4,
    CHAR_SHAPE = kTagBegin + 5,
    TAB_DEF = kTagBegin + 6,
    NUMBERING = kTagBegin + 7,
    BULLET = kTagBegin + 8,
    PARA_SHAPE = kTagBegin + 9,
    STYLE = kTagBegin + 10,
    DOC_DATA = kTagBegin + 11,
    DISTRIBUTE_DOC_DATA = kTagBegin + 12,
    COMPATIBLE_DOCUMENT = kTagBegin + 14,
    LAYOUT_COMPATIBILITY = kTagBegin + 15,
    TRACKCHANGE = kTagBegin + 16,
    MEMO_SHAPE = kTagBegin + 76,
    FORBIDDEN_CHAR = kTagBegin + 78,

    PARA_HEADER = kTagBegin + 50,
    PARA_TEXT = kTagBegin + 51,
    PARA_CHAR_SHAPE = kTagBegin + 52,
    PARA_LINE_SEG = kTagBegin + 53,
    PARA_RANGE_TAG = kTagBegin + 54,
    CTRL_HEADER = kTagBegin + 55,
    LIST_HEADER = kTagBegin + 56,
    PAGE_DEF = kTagBegin + 57,
    FOOTNOTE_SHAPE = kTagBegin + 58,
    PAGE_BORDER_FILL = kTagBegin + 59,
    SHAPE_COMPONENT = kTagBegin + 60,
    TABLE = kTagBegin + 61,
    SHAPE_COMPONENT_PICTURE = kTagBegin + 69,
    CTRL_DATA = kTagBegin + 71,
    EQEDIT = kTagBegin + 72,
};

// Control ids: four letters, the first in the highest byte.
constexpr std::uint32_t ctrl_id(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
inline constexpr std::uint32_t kSection = ctrl_id("secd");
inline constexpr std::uint32_t kColumns = ctrl_id("cold");
inline constexpr std::uint32_t kEquation = ctrl_id("eqed");
inline constexpr std::uint32_t kTable = ctrl_id("tbl ");
inline constexpr std::uint32_t kShape = ctrl_id("gso ");
inline constexpr std::uint32_t kPictureComponent = ctrl_id("$pic");
inline constexpr std::uint32_t kEndnote = ctrl_id("en  ");
inline constexpr std::uint32_t kAutoNumber = ctrl_id("atno");
std::string ctrl_name(std::uint32_t id);

// Characters of PARA_TEXT below 32 that are controls. Extended and inline
// controls take 8 UTF-16 units (the code, 6 units of data, the code again).
inline constexpr std::uint16_t kCharSectionColumn = 2;  // secd, cold
inline constexpr std::uint16_t kCharTab = 9;
inline constexpr std::uint16_t kCharLineBreak = 10;
inline constexpr std::uint16_t kCharObject = 11;  // tables, equations, pictures
inline constexpr std::uint16_t kCharParaEnd = 13;
inline constexpr std::uint16_t kCharNote = 17;  // footnotes, endnotes
inline constexpr std::uint16_t kCharAutoNumber = 18;
// How many UTF-16 units control character `c` takes (1 for plain characters).
int char_units(std::uint16_t c);

// Bit 31 of a paragraph's character count marks the last paragraph of a list.
inline constexpr std::uint32_t kLastParagraph = 0x80000000u;

// The FileHeader stream.
inline constexpr std::string_view kSignature = "HWP Document File";
inline constexpr std::uint32_t kVersion = 0x05000500;  // 5.0.5.0
inline constexpr std::uint32_t kCompressedFlag = 1;

// ---- limits for outside input ----
inline constexpr std::size_t kMaxStream = 64u << 20;        // any stream, inflated
inline constexpr std::size_t kMaxTotal = 256u << 20;        // all streams together, inflated
inline constexpr std::size_t kMaxStreams = 4096;            // streams in the container
inline constexpr int kMaxStorageDepth = 4;                  // storages inside storages
inline constexpr int kMaxNesting = 32;                      // lists inside controls inside lists
inline constexpr std::size_t kMaxRecords = 2'000'000;       // records in one stream
inline constexpr std::size_t kMaxPictureBytes = 96u << 20;  // every picture of a document, inflated
inline constexpr std::size_t kMaxFileSize = kMaxTotal;      // a file Open reads

// ---- field meanings both directions agree on ----
// PARA_SHAPE property 1: alignment in bits 2-4, heading kind in bits 23-24
// (1: outline) and its level (from 0) in bits 25-27.
inline constexpr std::uint32_t kAlignMask = 7u << 2;
inline constexpr std::uint32_t kHeadingOutline = 1u << 23;
inline constexpr std::uint32_t kHeadingMask = 3u << 23;
inline constexpr std::uint32_t kLevelMask = 7u << 25;
unsigned align_code(mem::Align a);
mem::Align align_of_code(unsigned code);
// Left margin of one RightShiftBlock step.
inline constexpr long kShiftStep = 2000;
// PARA_HEADER break kinds.
inline constexpr unsigned kBreakSection = 0x01, kBreakColumns = 0x02, kBreakPage = 0x04, kBreakColumn = 0x08;
// CHAR_SHAPE properties: italic, bold, the shadow kind (2 bits), emboss,
// engrave, superscript, subscript.
inline constexpr std::uint32_t kItalic = 1u << 0, kBold = 1u << 1;
inline constexpr int kShadowShift = 11;
inline constexpr std::uint32_t kShadowMask = 3u << kShadowShift;
inline constexpr std::uint32_t kEmboss = 1u << 13, kEngrave = 1u << 14, kSuperscript = 1u << 15, kSubscript = 1u << 16;
// The faces every file has first in each language (ids 0 and 1); id 1 is a
// shape's face when it names none.
inline constexpr int kDefaultFaces = 2;
// Common object property: treat as a character; the width criterion.
inline constexpr std::uint32_t kTreatAsChar = 1u, kWidthCriterion = 7u << 15;
// Tables as we write them: common properties, TABLE properties (split at
// cell edges over pages), cell margins, the height of a row of one line.
inline constexpr std::uint32_t kCommonTableProps = 0x082a2210, kTableProps = 0x04000006;
inline constexpr int kCellMargins[4] = {510, 510, 141, 141};
inline constexpr long kOneLineCell = 1882;  // one line of 10-point text and the cell's margins
// The word processor's 14 styles of a new document, and the number of its
// default character and paragraph shapes.
inline constexpr int kDefaultStyles = 14, kDefaultCharShapes = 5, kDefaultParaShapes = 12;
inline constexpr int kEndnoteStyle = 12;
// The BinData stream of picture entry `id` ("BIN0001.png"), without "BinData/".
std::string bin_stream_name(int id, const std::string& ext);
// Description of a picture object; the word processor writes the same.
inline constexpr std::string_view kPictureDescription = "그림입니다.\r\n원본 그림의 이름: ";

// ---- bytes ----
class ByteWriter {
public:
    void u8(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
    void i32(long v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v);
    void zeros(std::size_t n) { out_.append(n, '\0'); }
    void bytes(std::string_view b) { out_.append(b); }
    // A WORD length then UTF-16 units of UTF-8 `text`.
    void text(std::string_view utf8);
    void utf16(const std::u16string& s);
    const std::string& data() const { return out_; }
    std::string take() { return std::move(out_); }
    std::size_t size() const { return out_.size(); }

private:
    std::string out_;
};

[[noreturn]] void bad(const std::string& what);

// Reads little-endian values from a span; reading past its end throws.
class ByteReader {
public:
    ByteReader(std::string_view data, std::string what) : d_(data), what_(std::move(what)) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64();
    std::string_view bytes(std::size_t n);
    void skip(std::size_t n) { bytes(n); }
    // A WORD length then that many UTF-16 units, as UTF-8.
    std::string text();
    std::size_t left() const { return d_.size() - at_; }
    std::size_t offset() const { return at_; }

private:
    void need(std::size_t n);
    std::string_view d_;
    std::size_t at_ = 0;
    std::string what_;
};

std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view s);

// ---- records ----
struct Record {
    std::uint16_t tag = 0;
    std::uint16_t level = 0;
    std::string_view data;  // into the stream it came from
};

class RecordWriter {
public:
    void add(std::uint16_t tag, int level, std::string_view data);
    void add(std::uint16_t tag, int level, const ByteWriter& w) { add(tag, level, w.data()); }
    const std::string& data() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Splits a record stream; a header or size that runs past the end, or more
// than kMaxRecords records, throws before anything more is kept.
std::vector<Record> split_records(std::string_view stream, const std::string& what);

// ---- compression ----
std::string deflate_raw(std::string_view data);
// Throws when the data is not raw deflate or would inflate past `cap`.
std::string inflate_raw(std::string_view data, std::size_t cap, const std::string& what);

}  // namespace tovi::hwp::hwp5
