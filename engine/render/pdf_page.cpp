#include "engine/render/pdf_page.h"

#include "engine/pdf/pdf_document.h"
#include "engine/pdf/picture_io.h"
#include "platform/error/error.h"

namespace tovi::render {

void render_pdf_page(const std::string& pdf_path, int page_index, int dpi, const std::string& png_path) {
    if (dpi <= 0 || dpi > 2400)
        throw Error(ErrorKind::outside_input, "그릴 수 없는 해상도입니다: " + std::to_string(dpi));
    const pdf::Document doc = pdf::Document::open(pdf_path);
    const pdf::Pixels page = doc.render(page_index, {.dpi = static_cast<double>(dpi)});
    pdf::write_picture(png_path, pdf::view_of(page));
}

}  // namespace tovi::render
