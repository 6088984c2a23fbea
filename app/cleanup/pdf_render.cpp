// PDF pages to page images with MuPDF. Every fz_ call stays inside
// fz_try/fz_catch; C++ code (OpenCV, the caller's callback) runs only outside
// them, so no C++ exception ever crosses MuPDF's longjmp.

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/page_sources.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace tovi::cleanup {

int render_dpi(double w_pt, double h_pt) {
    auto estimate = [&](int d, long long& ew, long long& eh) {
        ew = static_cast<long long>(w_pt / 72.0 * d);
        eh = static_cast<long long>(h_pt / 72.0 * d);
    };
    long long ew = 0, eh = 0;
    int d = 300;
    estimate(d, ew, eh);
    double bytes = static_cast<double>(ew) * static_cast<double>(eh) * 3.0;
    long long long_side = std::max(ew, eh);
    if (long_side < 3000) {
        // A page smaller than a pixel at 300 dpi goes by the highest resolution.
        d = long_side <= 0 ? 600 : static_cast<int>(std::min(600.0, 300.0 * (3000.0 / long_side)));
        estimate(d, ew, eh);
        bytes = static_cast<double>(ew) * static_cast<double>(eh) * 3.0;
        long_side = std::max(ew, eh);
    }
    if (bytes > static_cast<double>(kMaxPictureBytes))
        d = std::max(72, static_cast<int>(300.0 * std::sqrt(static_cast<double>(kMaxPictureBytes) / bytes)));
    if (long_side > kMaxLongSide)
        d = std::max(72, static_cast<int>(d * (static_cast<double>(kMaxLongSide) / long_side)));
    return d;
}

namespace {

// Owns the context and the document for one call; releases them however the call ends.
struct Session {
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    ~Session() {
        if (ctx) {
            fz_drop_document(ctx, doc);
            fz_drop_context(ctx);
        }
    }
};

cv::Mat to_page_image(fz_context* ctx, fz_pixmap* pix) {
    const int w = fz_pixmap_width(ctx, pix);
    const int h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const auto stride = static_cast<size_t>(fz_pixmap_stride(ctx, pix));
    unsigned char* samples = fz_pixmap_samples(ctx, pix);
    cv::Mat out;
    if (w <= 0 || h <= 0) return out;
    if (n == 3)
        cv::cvtColor(cv::Mat(h, w, CV_8UC3, samples, stride), out, cv::COLOR_RGB2BGR);
    else if (n == 4)
        cv::cvtColor(cv::Mat(h, w, CV_8UC4, samples, stride), out, cv::COLOR_RGBA2BGR);
    else if (n == 1)
        cv::cvtColor(cv::Mat(h, w, CV_8UC1, samples, stride), out, cv::COLOR_GRAY2BGR);
    return out;
}

// The page image of `pix`, which is dropped whatever happens.
cv::Mat take_page_image(fz_context* ctx, fz_pixmap* pix) {
    cv::Mat image;
    try {
        image = to_page_image(ctx, pix);
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    return image;
}

}  // namespace

namespace {

// MuPDF keeps decoded pictures in its store for the next drawing of the same
// page; a run that renders each page once keeps fonts and shared resources
// only (a decoded 300-dpi scan does not fit), or every page of a scan would
// stay decoded up to the default 256 MB.
constexpr size_t kRenderOnceStore = 16 << 20;

// Opens the document at `path` in `s` and returns its page count; throws the
// caller-facing error when MuPDF cannot open it or it is locked.
int open_document(Session& s, const std::string& path, size_t store = FZ_STORE_DEFAULT) {
    s.ctx = fz_new_context(nullptr, nullptr, store);
    if (!s.ctx) throw PageSourceError("PDF 열기 실패 (" + path + "): MuPDF를 준비할 수 없습니다");

    // MuPDF's messages reach the caller in the error; nothing goes to standard error.
    fz_set_error_callback(
        s.ctx, [](void*, const char*) {}, nullptr);
    fz_set_warning_callback(
        s.ctx, [](void*, const char*) {}, nullptr);
    std::string failure;
    int count = 0;
    bool locked = false;
    fz_try(s.ctx) {
        fz_register_document_handlers(s.ctx);
        s.doc = fz_open_document(s.ctx, path.c_str());
        // An owner password alone does not stop reading; MuPDF tries the empty user password.
        locked = fz_needs_password(s.ctx, s.doc);
        if (!locked) count = fz_count_pages(s.ctx, s.doc);
    }
    fz_catch(s.ctx) { failure = fz_caught_message(s.ctx); }
    if (!failure.empty()) throw PageSourceError("PDF 열기 실패 (" + path + "): " + failure);
    if (locked) throw PageSourceError("PDF 열기 실패 (" + path + "): 암호로 보호된 문서입니다");
    return count;
}

}  // namespace

std::vector<PdfPageSize> pdf_page_sizes(const std::string& path, int dpi) {
    Session s;
    const int count = open_document(s, path);
    std::vector<PdfPageSize> out;
    std::string failure;
    const float zoom = static_cast<float>(dpi / 72.0);
    for (int i = 0; i < count; ++i) {
        fz_page* page = nullptr;
        fz_irect r{0, 0, 0, 0};
        bool empty_box = false;
        fz_var(page);
        fz_try(s.ctx) {
            page = fz_load_page(s.ctx, s.doc, i);
            const fz_rect box = fz_bound_page(s.ctx, page);
            if (!(box.x1 - box.x0 > 0) || !(box.y1 - box.y0 > 0))
                empty_box = true;
            else
                r = fz_round_rect(fz_transform_rect(box, fz_scale(zoom, zoom)));
        }
        fz_always(s.ctx) { fz_drop_page(s.ctx, page); }
        fz_catch(s.ctx) { failure = fz_caught_message(s.ctx); }
        if (!failure.empty())
            throw PageSourceError("PDF " + std::to_string(i + 1) + "쪽 읽기 실패 (" + path + "): " + failure);
        if (!empty_box) out.push_back({i, r.x1 - r.x0, r.y1 - r.y0});
    }
    return out;
}

cv::Mat render_pdf_page(const std::string& path, int index, int dpi) {
    Session s;
    const int count = open_document(s, path);
    if (index < 0 || index >= count)
        throw PageSourceError("PDF " + std::to_string(index + 1) + "쪽이 없습니다 (" + path + ")");
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    std::string failure;
    fz_var(page);
    fz_var(pix);
    fz_try(s.ctx) {
        page = fz_load_page(s.ctx, s.doc, index);
        const float zoom = static_cast<float>(dpi / 72.0);
        pix = fz_new_pixmap_from_page(s.ctx, page, fz_scale(zoom, zoom), fz_device_rgb(s.ctx), 0);
    }
    fz_always(s.ctx) { fz_drop_page(s.ctx, page); }
    fz_catch(s.ctx) { failure = fz_caught_message(s.ctx); }
    if (!failure.empty())
        throw PageSourceError("PDF " + std::to_string(index + 1) + "쪽 렌더링 실패 (" + path + "): " + failure);
    cv::Mat image = take_page_image(s.ctx, pix);
    if (image.empty())
        throw PageSourceError("PDF " + std::to_string(index + 1) + "쪽 렌더링 실패 (" + path + "): 빈 그림");
    return image;
}

int render_pdf_pages(const std::string& path, const PdfRenderOptions& options,
                     const std::function<void(cv::Mat page)>& on_page) {
    Session s;
    const int count = open_document(s, path, kRenderOnceStore);
    std::string failure;

    int delivered = 0;
    for (int i = 0; i < count; ++i) {
        fz_page* page = nullptr;
        fz_pixmap* pix = nullptr;
        bool empty_box = false;
        fz_var(page);
        fz_var(pix);
        fz_try(s.ctx) {
            page = fz_load_page(s.ctx, s.doc, i);
            const fz_rect box = fz_bound_page(s.ctx, page);
            const double w = box.x1 - box.x0;
            const double h = box.y1 - box.y0;
            if (!(w > 0) || !(h > 0)) {
                empty_box = true;
            } else {
                const int d = options.fixed_dpi > 0 ? options.fixed_dpi : render_dpi(w, h);
                const float zoom = static_cast<float>(d / 72.0);
                pix = fz_new_pixmap_from_page(s.ctx, page, fz_scale(zoom, zoom), fz_device_rgb(s.ctx), 0);
            }
        }
        fz_always(s.ctx) { fz_drop_page(s.ctx, page); }
        fz_catch(s.ctx) { failure = fz_caught_message(s.ctx); }
        if (!failure.empty()) {
            fz_drop_pixmap(s.ctx, pix);
            throw PageSourceError("PDF " + std::to_string(i + 1) + "쪽 렌더링 실패 (" + path + "): " + failure);
        }
        if (empty_box) {
            if (options.on_empty_box) options.on_empty_box(i + 1);
            continue;
        }
        cv::Mat image = take_page_image(s.ctx, pix);
        if (image.empty()) continue;  // a colour form other than grey, RGB or RGBA
        if (options.fixed_dpi <= 0) {
            const int long_side = std::max(image.cols, image.rows);
            if (long_side > kMaxLongSide) {
                const double k = static_cast<double>(kMaxLongSide) / long_side;
                cv::Mat small;
                cv::resize(image, small,
                           cv::Size(std::max(1, static_cast<int>(image.cols * k)),
                                    std::max(1, static_cast<int>(image.rows * k))),
                           0, 0, cv::INTER_AREA);
                image = small;
            }
        }
        on_page(std::move(image));
        ++delivered;
    }
    return delivered;
}

}  // namespace tovi::cleanup
