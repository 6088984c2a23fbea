/*
 * Renders one page to a picture file, on an A4 sheet or at its own size. The choice is made for
 * the whole document, which is why all page sizes are read first.
 */
#include "engine/render/pdf_page.h"

#include <algorithm>

#include "engine/pdf/a4_sheet.h"
#include "engine/pdf/pdf_document.h"
#include "engine/pdf/picture_io.h"
#include "platform/error/error.h"

namespace tovi::render {

void render_page_as_uploaded(const std::string& pdf_path, int page_index, int dpi, const std::string& png_path) {
    if (dpi <= 0 || dpi > 2400)
        throw Error(ErrorKind::outside_input, "그릴 수 없는 해상도입니다: " + std::to_string(dpi));
    const pdf::Document doc = pdf::Document::open(pdf_path);
    const pdf::RenderOptions at{.dpi = static_cast<double>(dpi)};
    const std::vector<pdf::PageSize> sizes = doc.page_sizes();
    // A page without area makes the redraw fail, and then the PDF went as it is.
    const bool redrawn = a4::needs_redraw(sizes) && std::all_of(sizes.begin(), sizes.end(), [](const pdf::PageSize& s) {
                             return s.width > 0 && s.height > 0;
                         });
    // The index counts from zero. One outside the document skips the sheet branch, so `sizes` is
    // not read out of range and render() reports the missing page.
    const pdf::Pixels page =
        redrawn && page_index >= 0 && page_index < static_cast<int>(sizes.size())
            ? doc.render_on_sheet(page_index, a4::as_shown_on_a4(sizes[static_cast<size_t>(page_index)]), at)
            : doc.render(page_index, at);
    // The view borrows `page`, which stays alive through the write.
    pdf::write_picture(png_path, pdf::view_of(page));
}

}  // namespace tovi::render
