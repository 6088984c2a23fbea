#pragma once
// Page images of the listed files: PDF pages rendered through the picture and
// PDF library and pictures loaded through Qt's image readers. Used by the
// clean-up worker (adaptive resolution) and by the previews (150 dpi), both
// within kMaxLongSide for PDF pages; previews cap pictures too.
//
// Thread safety: every call opens its own document, so calls may run on
// several threads at once. Failures throw PageSourceError with a text that
// names what failed (MuPDF's own text for PDF failures).

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.h"

namespace tovi::cleanup {

class PageSourceError : public Error {
public:
    explicit PageSourceError(const std::string& text, ErrorKind kind = ErrorKind::outside_input) : Error(kind, text) {}
};

// The worker's resolution for a page of `w_pt` x `h_pt` points: 300 dpi,
// raised towards a 3000-px long side (at most 600), lowered for a 512 MiB
// estimate and an 8000-px long side (at least 72). Both sides must be > 0.
int render_dpi(double w_pt, double h_pt);

// Pictures larger than this at 3 bytes a pixel are refused before decoding.
inline constexpr long long kMaxPictureBytes = 536870912;
// Longest side of a rendered page for the worker and of every preview page.
inline constexpr int kMaxLongSide = 8000;

// `size` shrunk so that its long side is `max_long_side`: max(1, int(w * s))
// x max(1, int(h * s)) with s = max_long_side / long side; `size` itself when
// it fits.
cv::Size capped_size(cv::Size size, int max_long_side);

struct PdfRenderOptions {
    // 0: the worker's rule (render_dpi, then an area shrink to kMaxLongSide);
    // otherwise this resolution for every page, lowered for a page whose long
    // side would pass kMaxLongSide (the previews').
    int fixed_dpi = 0;
    // Called for a page whose box has no area (1-based page number); the page is skipped.
    std::function<void(int page)> on_empty_box;
};

// Renders every page of the PDF at `path` in order (RGB, no alpha) and hands
// each one to `on_page` as a page image; pages handed over before a failure
// stay with the caller. Returns the number of pages handed over. A missing,
// unreadable, encrypted or damaged file throws.
int render_pdf_pages(const std::string& path, const PdfRenderOptions& options,
                     const std::function<void(cv::Mat page)>& on_page);

// A page of a PDF that has an area: its 0-based index in the document, the
// resolution it is rendered at and its size in pixels there.
struct PdfPageSize {
    int index = 0;
    int width = 0;
    int height = 0;
    double dpi = 0;
};

// The sizes of the PDF's pages at `dpi` without rendering them; pages whose box
// has no area are left out. With `max_long_side`, a page whose long side would
// be longer gets the lower resolution at which it is at most that. Throws like
// render_pdf_pages.
std::vector<PdfPageSize> pdf_page_sizes(const std::string& path, double dpi, int max_long_side = 0);

// Renders the page with 0-based `index` of the PDF at `dpi` (RGB, no alpha).
// Throws when the file cannot be opened or the page cannot be rendered.
cv::Mat render_pdf_page(const std::string& path, int index, double dpi);

// The first frame of the picture at `path` as a page image. Transparent
// pictures (RGBA, grey with alpha, palettes) are laid over white; 16-bit
// samples become 8-bit; EXIF orientation is not applied. With
// `max_long_side`, a longer picture is decoded shrunk to capped_size(). Throws
// when the file cannot be decoded or its header claims more than
// kMaxPictureBytes at 3 bytes a pixel.
cv::Mat load_picture(const std::string& path, int max_long_side = 0);

// The size load_picture gives for the picture at `path`, from its header
// (decoded when the format tells none), without keeping the pixels. Throws
// like load_picture.
cv::Size picture_size(const std::string& path, int max_long_side = 0);

// Kind of a listed file by its lower-cased extension.
enum class FileKind { pdf, picture, other };
FileKind file_kind(const std::string& name);

// The preview pages of the listed paths, numbered from 0 in list order: PDFs
// at 150 dpi, pictures as loaded, both within kMaxLongSide, other extensions
// skipped. A file that fails is logged as "이미지 로드 오류 (path): reason"
// and skipped; PDF pages rendered before its failure stay.
std::vector<std::pair<cv::Mat, int>> load_preview_pages(const std::vector<std::string>& paths);

}  // namespace tovi::cleanup
