/*
 * Lets the user choose, page by page, which text blocks count as handwriting to remove.
 * render_current() turns the page, takes its blocks from the cache, the detector or the local
 * search, in that order, and then applies either a stored selection or the confidence threshold.
 * Slider moves and block toggles change shown_removals_ and are recorded per page, and
 * store_record() gathers everything into the owner's handwriting_config. Block ids link a
 * selection to its blocks, so the two have to be kept and turned together.
 */
#include "app/cleanup_gui/handwriting_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "app/cleanup/page_ops.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "app/cleanup_gui/local_blocks.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

PreviewLook handwriting_look() {
    PreviewLook look;
    look.title = "손글씨 제거 - ";
    look.height = 800;
    look.instruction =
        "💡 사용설명서: 좌클릭,좌클릭 드래그 = 블록 선택/해제 (초록:유지, 빨강:제거) | 우클릭 드래그 = 이미지 이동 | "
        "휠 = 줌인/줌아웃 | 신뢰도 슬라이더로 자동 분류";
    look.caption = "신뢰도 (낮을수록 손글씨로 인식):";
    // The slider works in whole hundredths: position 70 stands for the threshold 0.70.
    look.slider_min = 0;
    look.slider_max = 100;
    look.slider_built = 70;
    look.label_built = "0.70";
    look.label_min_width = 50;
    return look;
}

QString two_decimals(double v) { return QString::number(v, 'f', 2); }

std::string n(std::size_t v) { return std::to_string(v); }

// The wait cursor while the GUI thread waits for the service.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Runs on an exception too, so a failing detector cannot leave the wait cursor on. Copying is
    // ruled out because each override must be restored exactly once.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

BlockDetector vision_detector(VisionSettings settings) {
    // The settings are captured by value, so the returned function does not depend on the caller's
    // object staying alive.
    return [settings](const cv::Mat& picture, int page) {
        return detect_handwriting_blocks_vision_api(picture, settings, VisionLog{"[Vision API]", page});
    };
}

HandwritingRemovalDialog::HandwritingRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner,
                                                   BlockDetector detector, QWidget* parent)
    : PreviewDialog(std::move(pages), file_name, owner, handwriting_look(), parent), detector_(std::move(detector)) {
    if (owner && owner->handwriting_config) {
        // Thresholds and selections are taken over, but the former blocks stay in previous_: a
        // page shown again is detected afresh, and store_record() falls back on them for pages
        // that were not.
        previous_ = owner->handwriting_config;
        page_confidence_thresholds_ = previous_->page_confidence_thresholds;
        removal_states_ = previous_->removal_states;
        confidence_threshold_ = previous_->default_confidence_threshold;
    }
    // Set once; later changes to these two members are followed only by canvas_->update().
    canvas_->set_blocks(shown_blocks_);
    canvas_->set_removals(shown_removals_);
    connect(slider_, &QSlider::valueChanged, this, &HandwritingRemovalDialog::on_confidence_changed);
    connect(canvas_, &InteractiveCanvas::block_toggled, this, &HandwritingRemovalDialog::on_block_toggled);
    put_on_slider(confidence_threshold_);
    show_current_image();
}

void HandwritingRemovalDialog::put_on_slider(double threshold) {
    // Showing a threshold records nothing.
    const QSignalBlocker quiet(slider_);
    // Rounding matters because 0.29 * 100 comes out just below 29 and a plain cast would give 28.
    // The label is set by hand since the blocked signal cannot do it.
    slider_->setValue(static_cast<int>(std::lround(threshold * 100)));
    value_label_->setText(two_decimals(threshold));
}

void HandwritingRemovalDialog::render_current() {
    const int page = current_page();
    // A page without a threshold of its own keeps the one in force: after 0.55 on one page, the
    // next such page is classified at 0.55 too.
    const auto own = page_confidence_thresholds_.find(page);
    if (own != page_confidence_thresholds_.end()) {
        confidence_threshold_ = own->second;
        put_on_slider(confidence_threshold_);
    }

    cv::Mat turned;
    const cv::Mat picture = current_picture();
    if (!picture.empty()) {
        try {
            turned = rotate_page_image(picture, current_angle());
        } catch (const std::exception& e) {
            log::error("페이지 표시 오류 (page " + std::to_string(page) + "): " + e.what());
        }
    }
    show_on_canvas(turned);

    std::vector<TextBlock> blocks;
    if (!turned.empty()) {
        blocks = get_current_page_blocks(page, turned);
        // An empty result without a cache entry means that the detector gave nothing, so the local
        // search takes over. Its result is cached even when empty, which spares both searches on
        // the next visit.
        if (blocks.empty() && !detected_blocks_cache_.count(page)) {
            try {
                blocks = _detect_text_blocks_opencv(turned);
                // Ids must be distinct within the page, as the removal set holds nothing but ids.
                for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].id = static_cast<int>(i);
                log::info("[손글씨] 로컬 감지 (page " + std::to_string(page) + "): " + n(blocks.size()) + "개");
            } catch (const std::exception& e) {
                log::error("[손글씨] 블록 감지 실패 (page " + std::to_string(page) + "): " + e.what());
                blocks.clear();
            }
            detected_blocks_cache_[page] = {blocks, turned.size()};
        }
    }
    log::info("[손글씨] 최종 블록 개수: " + n(blocks.size()));

    shown_blocks_ = std::move(blocks);
    // A stored selection wins over the threshold. Otherwise the set is cleared first, because ids
    // left from the former page could match blocks of this one.
    const auto stored = removal_states_.find(page);
    if (stored != removal_states_.end()) {
        shown_removals_ = stored->second;
        canvas_->update();
    } else {
        shown_removals_.clear();
        reclassify_blocks();
    }
    update_navigation();
}

std::vector<TextBlock> HandwritingRemovalDialog::get_current_page_blocks(int page, const cv::Mat& picture) {
    const auto cached = detected_blocks_cache_.find(page);
    if (cached != detected_blocks_cache_.end()) {
        log::info("[손글씨] 캐시 블록 사용 (page " + std::to_string(page) + "): " + n(cached->second.blocks.size()) +
                  "개");
        return cached->second.blocks;
    }
    std::vector<TextBlock> found = _detect_blocks_via_api(picture, page);
    log::info("[손글씨] Vision 감지 (page " + std::to_string(page) + "): " + n(found.size()) + "개");
    // Only a non-empty result is cached; an entry made here for an empty one would keep
    // render_current() from trying the local search.
    if (!found.empty()) detected_blocks_cache_[page] = {found, picture.size()};
    return found;
}

// No detector, a status other than found and an exception all give an empty list, which is the
// caller's cue for the local search.
std::vector<TextBlock> HandwritingRemovalDialog::_detect_blocks_via_api(const cv::Mat& picture, int page) {
    if (!detector_) return {};
    try {
        const WaitCursor wait;
        Detection d = detector_(picture, page);
        return d.status == DetectionStatus::found ? d.blocks : std::vector<TextBlock>{};
    } catch (const std::exception& e) {
        log::error("Vision API 블록 감지 오류 (page " + std::to_string(page) + "): " + e.what());
        return {};
    }
}

std::vector<TextBlock> HandwritingRemovalDialog::_detect_text_blocks_opencv(const cv::Mat& picture) {
    try {
        return local_text_blocks(picture);
    } catch (const std::exception& e) {
        log::error(std::string("OpenCV 텍스트 블록 감지 오류: ") + e.what());
        return {};
    }
}

void HandwritingRemovalDialog::reclassify_blocks() {
    if (current_index_ < 0 || current_index_ >= pages_.count()) return;
    for (const TextBlock& b : shown_blocks_) {
        // A block exactly at the threshold is kept. Each shown block is set anew, so choices made
        // by hand on this page are replaced in shown_removals_.
        if (b.confidence < confidence_threshold_)
            shown_removals_.insert(b.id);
        else
            shown_removals_.erase(b.id);
    }
    canvas_->update();
}

void HandwritingRemovalDialog::on_confidence_changed(int value) {
    confidence_threshold_ = value / 100.0;
    value_label_->setText(two_decimals(confidence_threshold_));
    if (current_index_ < 0 || current_index_ >= pages_.count()) return;
    // Recorded for the page on show only. put_on_slider() blocks the signal, so merely showing a
    // page adds no entry.
    page_confidence_thresholds_[current_page()] = confidence_threshold_;
    reclassify_blocks();
}

void HandwritingRemovalDialog::on_block_toggled(int) {
    if (current_index_ < 0 || current_index_ >= pages_.count()) return;
    // Stores the whole set, not just the toggled block: if the threshold marked 1 and 2 and the
    // user adds 3, the page keeps {1, 2, 3}.
    removal_states_[current_page()] = shown_removals_;
    log::info("페이지 " + std::to_string(current_page()) + " 블록 선택 상태 저장");
}

void HandwritingRemovalDialog::before_turn(int delta) {
    // Found blocks turn with their page, so selections stay on their lines.
    const auto cached = detected_blocks_cache_.find(current_page());
    // A cached page is not detected again, so without this its old boxes would lie over the turned
    // picture. A page not yet cached needs nothing, as detection works on the turned picture.
    if (cached != detected_blocks_cache_.end()) rotate_blocks(cached->second.blocks, cached->second.size, delta);
}

void HandwritingRemovalDialog::store_record() {
    HandwritingConfig record;
    record.page_confidence_thresholds = page_confidence_thresholds_;
    record.removal_states = removal_states_;
    // The threshold in force at the end becomes the starting value of the next opening.
    record.default_confidence_threshold = confidence_threshold_;
    for (const auto& [page, cached] : detected_blocks_cache_) {
        record.detected_blocks_cache[page] = cached.blocks;
        // Sizes are stored height first, so a picture 600 wide and 800 high gives {800, 600}.
        record.page_image_sizes[page] = {cached.size.height, cached.size.width};
    }
    for (int i = 0; i < pages_.count(); ++i) {
        const int page = pages_.number(i);
        // Pages with blocks cached in this opening were handled above, and their newer blocks must
        // not be overwritten by the previous ones.
        if (record.page_image_sizes.count(page)) continue;
        // A selection stored in an earlier opening keeps the blocks it refers to.
        if (previous_ && removal_states_.count(page) && previous_->detected_blocks_cache.count(page)) {
            record.detected_blocks_cache[page] = previous_->detected_blocks_cache.at(page);
            const auto size = previous_->page_image_sizes.find(page);
            if (size != previous_->page_image_sizes.end()) {
                record.page_image_sizes[page] = size->second;
                continue;
            }
        }
        const cv::Size size = pages_.size(i);
        record.page_image_sizes[page] = {size.height, size.width};
    }
    log::info("손글씨 제거 설정 저장 (페이지별): " + n(record.page_confidence_thresholds.size()) +
              "개 페이지, 블록 캐시: " + n(detected_blocks_cache_.size()) + "개 페이지");
    owner_->handwriting_config = std::move(record);
}

}  // namespace tovi::cleanup
