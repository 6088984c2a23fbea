#pragma once
// The shading and red-ink previews: one design, a whole-number threshold per
// page on the slider, the page cleaned at once on every slider step and turn.
// On "완료" the per-page table and the threshold in force become the owner's
// shading_config or red_config; "취소" keeps the record as it was.

#include <functional>
#include <map>

#include "app/cleanup_gui/preview_dialog.h"

namespace tovi::cleanup {

class ThresholdDialog : public PreviewDialog {
    Q_OBJECT
public:
    int threshold() const { return threshold_; }
    const std::map<int, int>& page_thresholds() const { return page_thresholds_; }

protected:
    using Operation = std::function<cv::Mat(const cv::Mat& page, int threshold)>;
    ThresholdDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, const PreviewLook& look,
                    int start_threshold, Operation operation, QWidget* parent);

    // Takes a stored record, puts the threshold in force on the slider (no
    // page entry for it) and shows the first page. Called by the subclasses.
    void open_with(const std::map<int, int>* stored, int stored_default);
    void on_threshold_changed(int value);
    void render_current() override;
    void put_on_slider(int value);

    int threshold_;
    std::map<int, int> page_thresholds_;
    Operation operation_;
};

class ShadingRemovalDialog : public ThresholdDialog {
    Q_OBJECT
public:
    ShadingRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, QWidget* parent = nullptr);
    int shading_intensity() const { return threshold_; }
    const std::map<int, int>& page_intensities() const { return page_thresholds_; }

    static cv::Mat process_remove_background_shading(const cv::Mat& picture, int threshold);

public slots:
    void on_intensity_changed(int value) { on_threshold_changed(value); }

protected:
    void store_record() override;
};

class RedRemovalDialog : public ThresholdDialog {
    Q_OBJECT
public:
    RedRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, QWidget* parent = nullptr);
    int black_thresh() const { return threshold_; }
    const std::map<int, int>& page_black_threshes() const { return page_thresholds_; }

    static cv::Mat process_remove_red(const cv::Mat& picture, int black_thresh);

public slots:
    void on_bt_changed(int value) { on_threshold_changed(value); }

protected:
    void store_record() override;
};

}  // namespace tovi::cleanup
