/*
 * Writes the PDF front to back with positioned writes, where one running offset is both the next
 * write position and the source of the cross-reference entries. Adding a page appends an image, a
 * content stream and a page object, and records where each begins. Finishing fills the two slots
 * reserved at construction and writes the table that lets a reader find the objects. Offset,
 * object list and page list must describe the same bytes, so a mark captures the three together
 * and a rewind restores them together.
 */
#include "app/cleanup/pdf_stream.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace tovi::cleanup {

namespace {

// Objects 1 and 2 are the page tree and the catalogue, written last.
constexpr int kPagesObject = 1;
constexpr int kCatalogObject = 2;

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
};

// The frame header of a baseline or progressive JPEG; throws for bytes that are none.
JpegFrame jpeg_frame(const std::vector<unsigned char>& b) {
    const std::size_t n = b.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) throw PdfWriteError("JPEG이 아닌 그림입니다", ErrorKind::internal);
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (b[i] != 0xFF) break;
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // The length is big-endian and counts its own two bytes but not the marker: 00 10 is 16,
        // so the next marker sits at i + 18.
        const std::size_t length = static_cast<std::size_t>(b[i + 2]) << 8 | b[i + 3];
        // C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 10 > n) break;
            JpegFrame f;
            f.height = b[i + 5] << 8 | b[i + 6];
            f.width = b[i + 7] << 8 | b[i + 8];
            f.components = b[i + 9];
            if (f.width > 0 && f.height > 0) return f;
            break;
        }
        // After DA comes entropy-coded data with no segment lengths to follow, and a length below
        // 2 cannot even cover its own field.
        if (marker == 0xD9 || marker == 0xDA || length < 2) break;
        i += 2 + length;
    }
    throw PdfWriteError("JPEG 머리를 읽을 수 없습니다", ErrorKind::internal);
}

// Numbers in PDF syntax: fixed point, no exponent, whatever the locale.
std::string number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    // The loop above stops at the point, so 100.0000 becomes "100." and then "100", while 446.2500
    // becomes "446.25". A tiny negative value rounds to "-0" and is written as "0".
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string ref(int object) { return std::to_string(object) + " 0 R"; }

}  // namespace

// The two zero entries hold numbers 1 and 2 back, so the first page's image becomes object 3.
JpegPdfStream::JpegPdfStream(int fd) : fd_(fd), objects_(2, 0) {}

void JpegPdfStream::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The position comes from offset_, not from the descriptor's own, so a rewind needs no
        // seek.
        const ssize_t k = ::pwrite(fd_, p, size, offset_);
        if (k < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so EIO stands in for it.
        if (k <= 0) throw PdfWriteError(std::string("PDF 쓰기 실패: ") + std::strerror(k < 0 ? errno : EIO));
        p += k;
        size -= static_cast<std::size_t>(k);
        offset_ += k;
    }
}

void JpegPdfStream::write(const std::string& text) { write(text.data(), text.size()); }

int JpegPdfStream::begin_object() {
    // Recorded before the header is written, because a cross-reference entry must point at the
    // object number itself.
    objects_.push_back(offset_);
    const int number = static_cast<int>(objects_.size());
    write(std::to_string(number) + " 0 obj\n");
    return number;
}

void JpegPdfStream::add_page(const EncodedPage& page) {
    if (finished_) throw PdfWriteError("끝난 PDF에 페이지를 더할 수 없습니다");
    // The dictionary takes its size from the JPEG bytes, not from page.width and page.height. A
    // picture refused here or by the colour check has written nothing yet.
    const JpegFrame frame = jpeg_frame(page.jpeg);
    const char* space = frame.components == 1 ? "/DeviceGray" : frame.components == 3 ? "/DeviceRGB" : nullptr;
    if (!space) throw PdfWriteError("JPEG 색 성분 수를 쓸 수 없습니다: " + std::to_string(frame.components));
    // The bytes above 127 in the second line mark the file as binary. After a rewind to offset 0
    // the header is written again.
    if (offset_ == 0) write("%PDF-1.4\n%\xC7\xEC\x8F\xA2\n");

    const int image = begin_object();
    write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(frame.width) + " /Height " +
          std::to_string(frame.height) + " /ColorSpace " + space + " /BitsPerComponent 8 /Filter /DCTDecode /Length " +
          std::to_string(page.jpeg.size()) + " >>\nstream\n");
    write(page.jpeg.data(), page.jpeg.size());
    write("\nendstream\nendobj\n");

    // PDF user space has its origin at the bottom left.
    const Placement at = place_on_a4(frame.width, frame.height);
    // The matrix stretches the unit-square image to its size in points. Placement measures from
    // the top, so the lower edge is page height - top - height.
    const std::string content = "q\n" + number(at.width) + " 0 0 " + number(at.height) + " " + number(at.left) + " " +
                                number(at.page_height - at.top - at.height) + " cm\n/Im0 Do\nQ\n";
    const int contents = begin_object();
    write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n");

    const int page_object = begin_object();
    write("<< /Type /Page /Parent " + ref(kPagesObject) + " /MediaBox [0 0 " + number(at.page_width) + " " +
          number(at.page_height) + "] /Resources << /XObject << /Im0 " + ref(image) + " >> >> /Contents " +
          ref(contents) + " >>\nendobj\n");
    // Listed last, so a page whose writing threw is not counted and does not reach /Kids.
    pages_.push_back(page_object);
}

void JpegPdfStream::rewind(const Mark& mark) {
    if (finished_ || mark.offset > offset_) throw PdfWriteError("PDF를 되돌릴 수 없습니다");
    // The file is cut before the lists shrink; if that fails, the object still describes the
    // longer file.
    while (::ftruncate(fd_, mark.offset) != 0)
        if (errno != EINTR) throw PdfWriteError(std::string("PDF 되돌리기 실패: ") + std::strerror(errno));
    offset_ = mark.offset;
    objects_.resize(mark.objects);
    pages_.resize(mark.pages);
}

void JpegPdfStream::finish() {
    if (finished_) return;
    if (offset_ == 0) write("%PDF-1.4\n%\xC7\xEC\x8F\xA2\n");
    std::string kids;
    for (int p : pages_) kids += (kids.empty() ? "" : " ") + ref(p);
    // The pages already name object 1 as their parent, but its contents are known only now.
    objects_[kPagesObject - 1] = offset_;
    write(std::to_string(kPagesObject) + " 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
          std::to_string(pages_.size()) + " >>\nendobj\n");
    objects_[kCatalogObject - 1] = offset_;
    write(std::to_string(kCatalogObject) + " 0 obj\n<< /Type /Catalog /Pages " + ref(kPagesObject) + " >>\nendobj\n");

    const long long xref = offset_;
    // The extra entry is number 0, the head of the free list: one page makes 5 objects and a size
    // of 6.
    std::string table = "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (long long at : objects_) {
        char entry[32];
        // Readers index into the table, so an entry must be exactly 20 bytes, including the space
        // before the newline.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", at);
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + ref(kCatalogObject) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    write(table);
    finished_ = true;
}

}  // namespace tovi::cleanup
