// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/records.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace tovi::hwp::hwp5 {

// Converts between raw HWP 5.0 stream bytes and the values the reader and writer use. On the way
// in, inflate_raw unpacks a stream, split_records cuts it into tagged records through a
// ByteReader, and ByteReader then takes numbers and text out of the record bytes. On the way out,
// ByteWriter builds a record's data, RecordWriter puts a header before it, and deflate_raw packs
// the result. Reading failures go through bad(), which throws HwpError. Split records are views,
// so the inflated stream must outlive them.
std::string ctrl_name(std::uint32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        // The id may come from a damaged file, so bytes outside printable ASCII become '?';
        // 0x74626C20 gives "tbl ", highest byte first.
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

// Codes 0, 10, 13 and 24 to 31 take one unit; the other codes below 32 take eight, tab included.
// So "a", tab, "b" fills 1 + 8 + 1 = 10 units, and code walking the text must step by this count
// to stay aligned.
int char_units(std::uint16_t c) {
    if (c >= 32) return 1;
    if (c == 0 || c == kCharLineBreak || c == kCharParaEnd || c >= 24) return 1;
    return 8;
}

unsigned align_code(mem::Align a) {
    switch (a) {
        case mem::Align::justify:
            return 0;
        case mem::Align::left:
            return 1;
        case mem::Align::right:
            return 2;
        case mem::Align::center:
            return 3;
        case mem::Align::distribute:
            return 4;
        case mem::Align::divide:
            return 5;
    }
    return 0;
}

// Inverse of align_code. The property field has three bits, so 6 and 7 can turn up in a file; they
// fall back to justify, as 0 does.
mem::Align align_of_code(unsigned code) {
    switch (code) {
        case 1:
            return mem::Align::left;
        case 2:
            return mem::Align::right;
        case 3:
            return mem::Align::center;
        case 4:
            return mem::Align::distribute;
        case 5:
            return mem::Align::divide;
        default:
            return mem::Align::justify;
    }
}

// The id is written as four upper-case hex digits, so 26 with "png" gives "BIN001A.png". `ext`
// comes without its dot, and only the low 16 bits of the id count.
std::string bin_stream_name(int id, const std::string& ext) {
    char name[32];
    std::snprintf(name, sizeof name, "BIN%04X.", static_cast<unsigned>(id) & 0xFFFFu);
    return name + ext;
}

// ---- bytes ----

void ByteWriter::f64(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    u32(static_cast<std::uint32_t>(bits));
    u32(static_cast<std::uint32_t>(bits >> 32));
}

void ByteWriter::text(std::string_view utf8) {
    const std::u16string s = to_utf16(utf8);
    // The length field is 16 bits and counts UTF-16 units, so a character beyond U+FFFF uses two
    // of the 65535.
    if (s.size() > 0xFFFF) throw HwpError("글이 너무 김: " + std::to_string(s.size()) + "자");
    u16(static_cast<unsigned>(s.size()));
    utf16(s);
}

void ByteWriter::utf16(const std::u16string& s) {
    for (char16_t c : s) u16(c);
}

// Every reading error shares this exception type, which read_hwp5 relies on when it catches
// HwpError to try again without the extras stream.
[[noreturn]] void bad(const std::string& what) { throw HwpError("문서 형식 오류: " + what); }

void ByteReader::need(std::size_t n) {
    // Since at_ never passes the end, the subtraction cannot wrap, whereas at_ + n could for a
    // huge n.
    if (n > d_.size() - at_) bad(what_ + "이(가) 잘림");
}

std::uint8_t ByteReader::u8() {
    need(1);
    return static_cast<std::uint8_t>(d_[at_++]);
}

std::uint16_t ByteReader::u16() {
    // The low byte is read in its own statement because C++ leaves the order of two u8() calls
    // within one expression open.
    const unsigned lo = u8();
    return static_cast<std::uint16_t>(lo | (unsigned(u8()) << 8));
}

std::uint32_t ByteReader::u32() {
    const std::uint32_t lo = u16();
    return lo | (std::uint32_t(u16()) << 16);
}

double ByteReader::f64() {
    const std::uint64_t lo = u32();
    const std::uint64_t bits = lo | (std::uint64_t(u32()) << 32);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string_view ByteReader::bytes(std::size_t n) {
    need(n);
    const std::string_view out = d_.substr(at_, n);
    at_ += n;
    return out;
}

std::string ByteReader::text() {
    const std::size_t n = u16();
    // Checked before reserving, so a false length in a cut-off record throws without allocating
    // for it.
    need(n * 2);
    std::u16string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u16()));
    return from_utf16(s);
}

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    // No input byte yields more than one unit, and a four-byte sequence yields two, so the byte
    // count is an upper bound.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0xFFFD;
        int len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 6) {
            len = 2;
            c = b & 0x1F;
        } else if ((b >> 4) == 14) {
            len = 3;
            c = b & 0x0F;
        } else if ((b >> 3) == 30) {
            len = 4;
            c = b & 0x07;
        } else {
            len = 0;
        }
        // A stray byte or a sequence cut off by the end gives one U+FFFD and moves on a single
        // byte; a final E2 82 therefore becomes two of them.
        if (len == 0 || i + static_cast<std::size_t>(len) > utf8.size()) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(len);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Splits the code point into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits give D83D and lower ten bits DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(c > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no valid UTF-8 form, so it is replaced.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- records ----

void RecordWriter::add(std::uint16_t tag, int level, std::string_view data) {
    const std::size_t size = data.size();
    if (size > std::numeric_limits<std::uint32_t>::max()) throw HwpError("레코드가 너무 큼");
    // 0xFFF in the 12-bit size field means that a 32-bit size follows, so data of exactly 4095
    // bytes already needs the long form. A 22-byte record with tag 0x43 at level 1 gets the header
    // 0x01600443.
    const std::uint32_t small = size >= 0xFFF ? 0xFFFu : static_cast<std::uint32_t>(size);
    const std::uint32_t header = (tag & 0x3FFu) | ((static_cast<std::uint32_t>(level) & 0x3FFu) << 10) | (small << 20);
    ByteWriter w;
    w.u32(header);
    if (small == 0xFFF) w.u32(static_cast<std::uint32_t>(size));
    out_ += w.data();
    out_.append(data);
}

std::vector<Record> split_records(std::string_view stream, const std::string& what) {
    std::vector<Record> out;
    ByteReader r(stream, what + "의 레코드 머리");
    while (r.left() > 0) {
        if (out.size() >= kMaxRecords) bad(what + "의 레코드가 너무 많음");
        const std::uint32_t header = r.u32();
        // No record of the format has a tag below kTagBegin: a run of zeros
        // is damage, not millions of empty records.
        if ((header & 0x3FF) < kTagBegin)
            bad(what + "에 알 수 없는 레코드(태그 " + std::to_string(header & 0x3FF) + ")가 있음");
        std::size_t size = header >> 20;
        if (size == 0xFFF) size = r.u32();
        // Compared after the optional long size has been read, so left() counts only bytes that
        // can belong to the data.
        if (size > r.left())
            bad(what + "의 레코드(태그 " + std::to_string(header & 0x3FF) + ") 크기 " + std::to_string(size) +
                "이(가) 남은 " + std::to_string(r.left()) + "바이트보다 큼");
        out.push_back(Record{static_cast<std::uint16_t>(header & 0x3FF),
                             static_cast<std::uint16_t>((header >> 10) & 0x3FF), r.bytes(size)});
    }
    return out;
}

// ---- compression ----

std::string deflate_raw(std::string_view data) {
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum; inflate_pass must
    // use the same setting.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw HwpError("압축을 시작할 수 없음");
    // deflateBound gives the worst-case size, which lets a single deflate call with Z_FINISH
    // complete.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Tested after deflateEnd so that the zlib state is freed before throwing.
    if (rc != Z_STREAM_END) throw HwpError("압축 실패");
    return out;
}

namespace {

// One pass over raw deflate data: the inflated size, and the bytes into
// `out` (sized to it) when given.
std::size_t inflate_pass(std::string_view data, std::size_t cap, const std::string& what, char* out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) bad(what + ": 압축 풀기를 시작할 수 없음");
    // Frees the inflate state on every way out, including the throws from bad() below.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::size_t size = 0;
    char chunk[16384];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) bad(what + ": 압축이 손상됨");
        const std::size_t got = sizeof chunk - z.avail_out;
        // Must come before the copy: in the second pass the cap is the size of `out`, so this
        // check also bounds the memcpy.
        if (size + got > cap) bad(what + ": 풀린 크기가 한도 " + std::to_string(cap) + "바이트를 넘음");
        if (out) std::memcpy(out + size, chunk, got);
        size += got;
        // Only the end marker of the deflate data finishes the loop; input that stops earlier
        // throws. Bytes after the marker are ignored.
        if (rc == Z_STREAM_END) break;
        if (got == 0 && z.avail_in == 0) bad(what + ": 압축된 자료가 잘림");
    }
    return size;
}

}  // namespace

// Measured first, then inflated into a string of exactly that size: a
// growing string would leave a trail of freed buffers as large as itself.
std::string inflate_raw(std::string_view data, std::size_t cap, const std::string& what) {
    const std::size_t size = inflate_pass(data, cap, what, nullptr);
    std::string out(size, '\0');
    // The measured size serves as the cap here, so this pass cannot write beyond the string. The
    // price is inflating everything twice.
    inflate_pass(data, size, what, out.data());
    return out;
}

}  // namespace tovi::hwp::hwp5
