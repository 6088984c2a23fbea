#pragma once
// The number of pages of a PDF, read with MuPDF.

#include <string>

namespace tovi::render {

// Throws std::runtime_error (with MuPDF's reason) for a file MuPDF cannot open.
int pdf_page_count(const std::string& pdf_path);

}  // namespace tovi::render
