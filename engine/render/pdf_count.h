#pragma once
// The number of pages of a PDF (engine/pdf underneath).

#include <string>

namespace tovi::render {

// Throws pdf::PdfError (with MuPDF's reason) for a file that cannot be opened.
int pdf_page_count(const std::string& pdf_path);

}  // namespace tovi::render
