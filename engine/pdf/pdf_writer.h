#pragma once
// A new PDF made page by page and saved once: pages of another document
// redrawn onto new sheets, and sheets that each show one JPEG picture. The
// library's one writer of PDFs (MuPDF underneath).
//
// Cost: each added page costs the same however many came before it; the
// document is held in memory (a picture page as its JPEG bytes) until save().
//
// Threads: like Document, a writer has its own context and is used by one
// thread at a time; a source Document handed in is used on that thread too.
// Failures throw PdfError (engine/pdf/pdf_error.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/pdf_document.h"

namespace tovi::pdf {

// Where a redrawn page goes on its new sheet, in the sheet's unrotated space
// (points, origin top left, y downward): the source page's own box (before
// its rotation) scaled by `scale`, its top left corner at (`left`, `top`);
// the sheet then gets `rotation`.
struct Redrawn {
    double sheet_width = 0;
    double sheet_height = 0;
    double scale = 1;
    double left = 0;
    double top = 0;
    int rotation = 0;
};

// A rectangle on a sheet in points, origin top left, y downward.
struct Placed {
    double left = 0, top = 0, width = 0, height = 0;
};

class PdfWriter {
public:
    PdfWriter();
    PdfWriter(PdfWriter&&) noexcept;
    PdfWriter& operator=(PdfWriter&&) noexcept;
    ~PdfWriter();

    // Appends a sheet showing page `index` of `source` whole (its content
    // as a form object clipped to its box, with its resources; no
    // annotations). `source` must outlive the writer's save().
    void add_redrawn_page(const Document& source, int index, const Redrawn& where);
    // Appends a sheet of `sheet` points holding the JPEG `jpeg` (its bytes
    // kept as they are) inside `at`. Bytes that are no JPEG throw.
    void add_jpeg_page(const std::vector<unsigned char>& jpeg, PageSize sheet, const Placed& at);

    int page_count() const;
    // Writes the document to `path` (an existing file is replaced). With
    // `compress` the streams are compressed; without, they are saved with
    // MuPDF's default options.
    void save(const std::string& path, bool compress) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovi::pdf
