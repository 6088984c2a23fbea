// PDF pages to page images through the picture and PDF library.

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/page_sources.h"
#include "engine/pdf/pdf_document.h"
#include "engine/pdf/pdf_error.h"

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

// The library's texts already say which page of which file failed, as ours do.
[[noreturn]] void rethrow(const pdf::PdfError& e) { throw PageSourceError(e.what(), e.kind()); }

// A reader that draws each page once keeps fonts and shared resources only:
// in the shared store every decoded page of a scan (26 MB at 300 dpi) would
// stay, up to 256 MB.
constexpr std::size_t kRenderOnceStore = 16 << 20;

pdf::Document open_document(const std::string& path, std::size_t own_store = 0) {
    try {
        return pdf::Document::open(path, {.own_store = own_store});
    } catch (const pdf::PdfError& e) {
        rethrow(e);
    }
}

// The page as a page image. MuPDF draws a scan's picture in its own colours
// (red-green-blue): asked for blue-green-red it would first convert the whole
// decoded picture, a third copy of the page; the channels are swapped here in
// the one pass that makes the page image.
cv::Mat render(const pdf::Document& doc, int index, double dpi) {
    pdf::Pixels pixels;
    try {
        pixels = doc.render(index, {.dpi = dpi, .order = pdf::Order::rgb});
    } catch (const pdf::PdfError& e) {
        rethrow(e);
    }
    cv::Mat image;
    if (!pixels.empty())
        cv::cvtColor(cv::Mat(pixels.height, pixels.width, CV_8UC3, pixels.samples.data(), pixels.stride()), image,
                     cv::COLOR_RGB2BGR);
    return image;
}

}  // namespace

cv::Size capped_size(cv::Size size, int max_long_side) {
    const int long_side = std::max(size.width, size.height);
    if (max_long_side <= 0 || long_side <= max_long_side) return size;
    const double s = static_cast<double>(max_long_side) / long_side;
    return {std::max(1, static_cast<int>(size.width * s)), std::max(1, static_cast<int>(size.height * s))};
}

namespace {

// `dpi`, or the lower resolution at which the page's long side is at most `max_long_side`.
double fitting_dpi(const pdf::PageSize& page, double dpi, int max_long_side, pdf::PixelSize& px) {
    px = pdf::pixel_size(page, dpi);
    if (max_long_side <= 0 || std::max(px.width, px.height) <= max_long_side) return dpi;
    double d = dpi * max_long_side / std::max(px.width, px.height);
    // The rendering rounds its edges outwards: step down until the long side fits.
    for (px = pdf::pixel_size(page, d); std::max(px.width, px.height) > max_long_side; px = pdf::pixel_size(page, d))
        d *= 0.9999;
    return d;
}

}  // namespace

std::vector<PdfPageSize> pdf_page_sizes(const std::string& path, double dpi, int max_long_side) {
    const pdf::Document doc = open_document(path);
    std::vector<pdf::PageSize> sizes;
    try {
        sizes = doc.page_sizes();
    } catch (const pdf::PdfError& e) {
        rethrow(e);
    }
    std::vector<PdfPageSize> out;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        const pdf::PageSize& s = sizes[static_cast<size_t>(i)];
        if (!(s.width > 0) || !(s.height > 0)) continue;
        pdf::PixelSize px;
        const double d = fitting_dpi(s, dpi, max_long_side, px);
        out.push_back({i, px.width, px.height, d});
    }
    return out;
}

cv::Mat render_pdf_page(const std::string& path, int index, double dpi) {
    const pdf::Document doc = open_document(path);
    cv::Mat image = render(doc, index, dpi);
    if (image.empty())
        throw PageSourceError("PDF " + std::to_string(index + 1) + "쪽 렌더링 실패 (" + path + "): 빈 그림");
    return image;
}

int render_pdf_pages(const std::string& path, const PdfRenderOptions& options,
                     const std::function<void(cv::Mat page)>& on_page) {
    const pdf::Document doc = open_document(path, kRenderOnceStore);
    int delivered = 0;
    for (int i = 0; i < doc.page_count(); ++i) {
        pdf::PageSize size;
        try {
            size = doc.page_size(i);
        } catch (const pdf::PdfError& e) {
            throw PageSourceError("PDF " + std::to_string(i + 1) + "쪽 렌더링 실패 (" + path + "): " + e.reason());
        }
        if (!(size.width > 0) || !(size.height > 0)) {
            if (options.on_empty_box) options.on_empty_box(i + 1);
            continue;
        }
        pdf::PixelSize px;
        const double d = options.fixed_dpi > 0 ? fitting_dpi(size, options.fixed_dpi, kMaxLongSide, px)
                                               : render_dpi(size.width, size.height);
        cv::Mat image = render(doc, i, d);
        if (image.empty()) continue;
        if (options.fixed_dpi <= 0 && capped_size(image.size(), kMaxLongSide) != image.size()) {
            cv::Mat small;
            cv::resize(image, small, capped_size(image.size(), kMaxLongSide), 0, 0, cv::INTER_AREA);
            image = small;
        }
        on_page(std::move(image));
        ++delivered;
    }
    return delivered;
}

}  // namespace tovi::cleanup
