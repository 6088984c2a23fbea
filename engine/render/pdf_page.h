#pragma once
// A page of the member's PDF rendered as a PNG file as the OCR service saw
// it (engine/pdf underneath, RGB without transparency): when the PDF has a
// page the upload redrew onto A4 (engine/pdf/a4_sheet.h), every page went to
// the service on its A4 sheet, so the page is rendered on that sheet and a
// box read on the service's page picture falls on the same content.
//
// Throws pdf::PdfError when the document cannot be opened, the page does not
// exist or the rendering cannot be written, and tovi::Error for a
// resolution outside 1 to 2400 dpi.

#include <string>

namespace tovi::render {

void render_page_as_uploaded(const std::string& pdf_path, int page_index, int dpi, const std::string& png_path);

}  // namespace tovi::render
