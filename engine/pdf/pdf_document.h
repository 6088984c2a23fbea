#pragma once
// A document opened for reading: its pages counted, measured and rendered
// to pixels one at a time. The library's one reader of PDFs (MuPDF
// underneath; other kinds MuPDF opens work too).
//
// Cost: the first page asked for reads the page tree once (counting needs
// none); after that a page's size or rendering costs the same for the last
// page as for the first, so walking every page is linear in the pages.
//
// Threads: each Document has its own MuPDF context, cloned from the
// process's one base context; a Document may move between threads but is
// used by one at a time. Failures throw PdfError (engine/pdf/pdf_error.h).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/pixels.h"

namespace tovi::pdf {

// A page's size in points (1/72 inch) as a reader shows it: its crop box,
// turned by its rotation.
struct PageSize {
    double width = 0;
    double height = 0;
};

// A page's own box before its rotation, and that rotation (0, 90, 180 or
// 270, clockwise).
struct PageBox {
    double x0 = 0, y0 = 0, width = 0, height = 0;
    int rotation = 0;
};

// The size in pixels that a page of `page` points has when rendered at
// `dpi`, rounded as the rendering rounds.
struct PixelSize {
    int width = 0;
    int height = 0;
};
PixelSize pixel_size(PageSize page, double dpi);

struct RenderOptions {
    double dpi = 72;
    // The largest rendering in pixels (width times height); a page that
    // would be larger is rendered at the resolution that fits. 0: no cap.
    long long max_pixels = 0;
    Order order = Order::rgb;
};

// A page shown on a sheet: the page as a reader shows it, scaled by
// `scale`, its top left corner at (`left`, `top`) points from the sheet's
// top left corner; the sheet is white where the page does not cover it.
struct OnSheet {
    PageSize sheet;
    double scale = 1;
    double left = 0;
    double top = 0;
};

struct OpenOptions {
    // 0: the document shares the process's store of decoded pictures and
    // fonts (256 MB, kept for pages drawn again). Otherwise it keeps a store
    // of its own of this many bytes: a reader that draws each page once keeps
    // every page's decoded pictures from filling the shared one.
    std::size_t own_store = 0;
};

class Document {
public:
    // Opens the document at `path`. A missing or unreadable file throws a
    // file_system PdfError; a file that is no document, is damaged or needs a
    // password throws an outside_input one.
    static Document open(const std::string& path, const OpenOptions& options = {});

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    const std::string& path() const;
    int page_count() const;

    // Pages are counted from 0; an index outside the document throws an
    // outside_input PdfError, as does a page that cannot be read.
    PageSize page_size(int index) const;
    std::vector<PageSize> page_sizes() const;
    PageBox page_box(int index) const;

    // The page rendered without transparency, white where it draws nothing.
    Pixels render(int index, const RenderOptions& options) const;
    // The page's content (not its annotations) drawn onto a sheet as
    // `where` places it, clipped to the page, rendered like render().
    Pixels render_on_sheet(int index, const OnSheet& where, const RenderOptions& options) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovi::pdf
