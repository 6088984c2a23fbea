/*
 * Builds a list of page entries, each holding a number, a size and a loader closure, so that
 * listing pages needs sizes but no pixels. Both ways of building a list go through add(), and
 * page() runs a loader when the page is not among the few kept, newest first. A page pushed out of
 * that short list is loaded again by the same closure, so a loader must be able to run repeatedly.
 */
#include "app/cleanup_gui/preview_pages.h"

#include "app/cleanup/page_sources.h"
#include "app/cleanup/text.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

PreviewPages::PreviewPages(std::vector<std::pair<cv::Mat, int>> pages) {
    for (auto& [image, number] : pages) {
        // A named cv::Mat copy shares the pixels by reference count, so the closure keeps them
        // alive after the argument vector is gone.
        cv::Mat held = image;
        add(number, held.size(), [held] { return held; });
    }
}

namespace {

std::string size_text(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

PreviewPages PreviewPages::from_files(const std::vector<std::string>& paths) {
    constexpr double kDpi = 150;
    PreviewPages out;
    for (const auto& path : paths) {
        const FileKind kind = file_kind(path);
        if (kind == FileKind::other) continue;
        try {
            if (kind == FileKind::pdf) {
                // The sizes are fetched before any page is added, so a PDF that fails here leaves
                // no partial entries, and numbering by count() stays without gaps.
                for (const PdfPageSize& p : pdf_page_sizes(path, kDpi, kMaxLongSide)) {
                    const int index = p.index;
                    const double dpi = p.dpi;
                    const cv::Size size(p.width, p.height);
                    // Captured by value because the closure outlives the loop. The notice is
                    // logged on each load, including a reload.
                    out.add(out.count(), size, [path, index, dpi, size] {
                        if (dpi < kDpi)
                            log::info("미리보기 페이지 축소 (" + path + " " + std::to_string(index + 1) +
                                      "쪽): " + size_text(size) + ", " + fixed(dpi, 1) + " dpi");
                        return render_pdf_page(path, index, dpi);
                    });
                }
            } else {
                const cv::Size full = picture_size(path);
                const cv::Size size = capped_size(full, kMaxLongSide);
                out.add(out.count(), size, [path, full, size] {
                    if (size != full)
                        log::info("미리보기 그림 축소 (" + path + "): " + size_text(full) + " → " + size_text(size));
                    return load_picture(path, kMaxLongSide);
                });
            }
        } catch (const std::exception& e) {
            log::error("이미지 로드 오류 (" + path + "): " + e.what());
        }
    }
    return out;
}

void PreviewPages::add(int number, cv::Size size, Loader loader) {
    entries_.push_back({number, size, std::move(loader)});
}

cv::Mat PreviewPages::page(int index) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first == index) {
            // Copied before erase() invalidates the iterator. With pages 4, 3, 2 kept, asking for
            // 2 gives 2, 4, 3, and loading page 5 then drops 3.
            auto hit = *it;
            kept_.erase(it);
            kept_.push_front(hit);
            return hit.second;
        }
    }
    // A bad index, a throwing loader or an empty image leaves before anything is kept, so the next
    // request tries again.
    cv::Mat image = entries_.at(index).loader();
    if (image.empty()) throw PageSourceError("빈 페이지입니다");
    kept_.emplace_front(index, image);
    while (kept_.size() > kKept) kept_.pop_back();
    return image;
}

}  // namespace tovi::cleanup
