/*
 * The document lives only for the one expression that counts its pages.
 */
#include "engine/render/pdf_count.h"

#include "engine/pdf/pdf_document.h"

namespace tovi::render {

int pdf_page_count(const std::string& pdf_path) { return pdf::Document::open(pdf_path).page_count(); }

}  // namespace tovi::render
