#pragma once
// The pages a preview steps through: page numbers and sizes known up front,
// pixels rendered (PDF) or decoded (picture) only when a page is shown, and
// the last few kept. This keeps a preview over long lists within memory.
//
// GUI thread only (the launchers and the dialogs).

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tovi::cleanup {

class PreviewPages {
public:
    // Produces the page image of one page; throws on failure.
    using Loader = std::function<cv::Mat()>;

    PreviewPages() = default;
    // In-memory pages (number given with each).
    explicit PreviewPages(std::vector<std::pair<cv::Mat, int>> pages);

    // The listed paths in order: PDFs page by page at 150 dpi, pictures as one
    // page each, other extensions skipped, numbered from 0 over all. Pages are
    // at most kMaxLongSide pixels long, as the worker's: a longer PDF page is
    // rendered at the resolution that fits, a longer picture decoded shrunk,
    // and the size used is logged when the page is shown. A file that cannot
    // be opened is logged as "이미지 로드 오류 (path): reason" and skipped.
    static PreviewPages from_files(const std::vector<std::string>& paths);

    void add(int number, cv::Size size, Loader loader);

    int count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    int number(int index) const { return entries_.at(index).number; }
    // Size of the page as handed in (before any turn).
    cv::Size size(int index) const { return entries_.at(index).size; }
    // The page image (shared pixels: callers work on copies). Throws when it
    // cannot be rendered or decoded.
    cv::Mat page(int index);

    // How many rendered pages are kept.
    static constexpr std::size_t kKept = 3;

private:
    struct Entry {
        int number;
        cv::Size size;
        Loader loader;
    };
    std::vector<Entry> entries_;
    std::deque<std::pair<int, cv::Mat>> kept_;  // (index, page), newest first
};

}  // namespace tovi::cleanup
