#pragma once
// A PDF of pictures, one JPEG per page, written into an open file as the
// pages come: each page's objects go to the file when it is added, and only
// their positions stay in memory, so a long scan is written in the memory of
// one page. The PDF library builds a whole document in memory before saving
// it, which is why the clean-up worker's output takes this way.
//
// Pages are A4 sheets as place_on_a4 lays them out: 595 x 842 points (842 x
// 595 for a landscape picture), the JPEG placed as encoded (DCTDecode) at its
// own aspect ratio, centred.
//
// Used by one thread at a time. Failures throw PdfWriteError: a write that
// fails (a full disk), bytes that are no JPEG.

#include <cstddef>
#include <vector>

#include "app/cleanup/pdf_writer.h"

namespace tovi::cleanup {

class JpegPdfStream {
public:
    // Writes into the file open at `fd` (empty, open for writing), which the
    // caller keeps and closes. Nothing is written before the first page.
    explicit JpegPdfStream(int fd);

    // Appends a page holding `page`'s JPEG.
    void add_page(const EncodedPage& page);
    int page_count() const { return static_cast<int>(pages_.size()); }

    // A point to come back to: rewind() cuts the file back to it, dropping
    // the pages added since.
    struct Mark {
        long long offset = 0;
        std::size_t objects = 0;
        std::size_t pages = 0;
    };
    Mark mark() const { return {offset_, objects_.size(), pages_.size()}; }
    void rewind(const Mark& mark);

    // Writes the page tree, the catalogue and the cross-reference table; the
    // file is then a complete PDF. No page may follow.
    void finish();

private:
    void write(const void* data, std::size_t size);
    void write(const std::string& text);
    // Starts object number objects_.size() + 1 at the current offset.
    int begin_object();

    int fd_;
    long long offset_ = 0;
    std::vector<long long> objects_;  // offset of object k + 1
    std::vector<int> pages_;          // page object numbers
    bool finished_ = false;
};

}  // namespace tovi::cleanup
