#pragma once
// The handwriting preview: each page (turned as the member wishes) with its
// text blocks outlined, green kept and red removed. Blocks come from this
// opening's cache, then the detection service, then a local search; a
// confidence threshold per page marks the blocks below it, and the member
// flips blocks by hand. On "완료" thresholds, hand decisions and found blocks
// become the owner's handwriting_config.
//
// The detection runs on the GUI thread under a wait cursor, bounded by the
// client's time-outs; each page goes to the service at most once per opening.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/cleanup/vision_client.h"
#include "app/cleanup_gui/preview_dialog.h"

namespace tovi::cleanup {

// Detection of one page image (the page as shown) for page `page`.
using BlockDetector = std::function<Detection(const cv::Mat& picture, int page)>;

// The detection service with the preview's "[Vision API]" log lines.
BlockDetector vision_detector(VisionSettings settings);

class HandwritingRemovalDialog : public PreviewDialog {
    Q_OBJECT
public:
    HandwritingRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, BlockDetector detector,
                             QWidget* parent = nullptr);

    struct CachedBlocks {
        std::vector<TextBlock> blocks;
        cv::Size size;  // the picture the blocks refer to
    };

    double confidence_threshold() const { return confidence_threshold_; }
    const std::map<int, double>& page_confidence_thresholds() const { return page_confidence_thresholds_; }
    const std::map<int, std::set<int>>& removal_states() const { return removal_states_; }
    const std::map<int, CachedBlocks>& detected_blocks_cache() const { return detected_blocks_cache_; }

    std::vector<TextBlock> get_current_page_blocks(int page, const cv::Mat& picture);
    void reclassify_blocks();
    std::vector<TextBlock> _detect_blocks_via_api(const cv::Mat& picture, int page);
    std::vector<TextBlock> _detect_text_blocks_opencv(const cv::Mat& picture);

public slots:
    void on_confidence_changed(int value);
    void on_block_toggled(int block_id);

protected:
    void render_current() override;
    void store_record() override;
    void before_turn(int delta) override;

private:
    void put_on_slider(double threshold);

    BlockDetector detector_;
    double confidence_threshold_ = 0.7;
    std::map<int, double> page_confidence_thresholds_;
    std::map<int, std::set<int>> removal_states_;
    std::map<int, CachedBlocks> detected_blocks_cache_;
    // The record this opening started from, for pages it does not show again.
    std::optional<HandwritingConfig> previous_;
    // What the canvas shows and flips.
    std::vector<TextBlock> shown_blocks_;
    std::set<int> shown_removals_;
};

}  // namespace tovi::cleanup
