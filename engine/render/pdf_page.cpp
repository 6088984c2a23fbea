#include "engine/render/pdf_page.h"

#include <mupdf/fitz.h>

#include <stdexcept>

namespace tovi::render {
namespace {

// MuPDF prints its errors and warnings on stderr; ours carry them instead.
void quiet(void*, const char*) {}

}  // namespace

void render_pdf_page(const std::string& pdf_path, int page_index, int dpi, const std::string& png_path) {
    if (dpi <= 0 || dpi > 2400) throw std::runtime_error("그릴 수 없는 해상도입니다: " + std::to_string(dpi));
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) throw std::runtime_error("MuPDF를 시작할 수 없습니다");
    fz_set_error_callback(ctx, quiet, nullptr);
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    std::string failure;
    bool failed = false;
    fz_var(doc);
    fz_var(page);
    fz_var(pix);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, pdf_path.c_str());
        const int pages = fz_count_pages(ctx, doc);
        if (page_index < 0 || page_index >= pages) {
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d of %d does not exist", page_index + 1, pages);
        }
        page = fz_load_page(ctx, doc, page_index);
        const float zoom = static_cast<float>(dpi) / 72.0f;
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
        fz_save_pixmap_as_png(ctx, pix, png_path.c_str());
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        failed = true;
        failure = fz_caught_message(ctx);
    }
    fz_drop_context(ctx);
    if (failed) throw std::runtime_error("PDF 쪽을 그릴 수 없습니다: " + pdf_path + ": " + failure);
}

}  // namespace tovi::render
