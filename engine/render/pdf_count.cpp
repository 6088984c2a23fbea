#include "engine/render/pdf_count.h"

#include <mupdf/fitz.h>

#include <stdexcept>

namespace tovi::render {
namespace {
void quiet(void*, const char*) {}
}  // namespace

int pdf_page_count(const std::string& pdf_path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) throw std::runtime_error("MuPDF를 시작할 수 없습니다");
    fz_set_error_callback(ctx, quiet, nullptr);
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_document* doc = nullptr;
    int pages = -1;
    std::string failure;
    fz_var(doc);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, pdf_path.c_str());
        pages = fz_count_pages(ctx, doc);
    }
    fz_always(ctx) { fz_drop_document(ctx, doc); }
    fz_catch(ctx) { failure = fz_caught_message(ctx); }
    fz_drop_context(ctx);
    if (!failure.empty() || pages < 0)
        throw std::runtime_error(failure.empty() ? "페이지 수를 알 수 없습니다" : failure);
    return pages;
}

}  // namespace tovi::render
