#pragma once
// One page of a PDF rendered as a PNG file (engine/pdf underneath, RGB
// without transparency). Throws pdf::PdfError when the document cannot be
// opened, the page does not exist or the rendering cannot be written, and
// tovi::Error for a resolution outside 1 to 2400 dpi.

#include <string>

namespace tovi::render {

void render_pdf_page(const std::string& pdf_path, int page_index, int dpi, const std::string& png_path);

}  // namespace tovi::render
