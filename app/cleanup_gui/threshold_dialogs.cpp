/*
 * Runs two previews through one shared dialog that differs in its look, its start threshold and
 * the image operation handed to it. A subclass constructor calls open_with() once, which takes
 * over a stored record, connects the slider and shows the first page. From then on a slider step
 * records a value for the current page and redraws, while a redraw brings a page's own value back
 * to the slider. The threshold in force and the per-page table are the shared state that
 * store_record() copies to the owner.
 */
#include "app/cleanup_gui/threshold_dialogs.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "app/cleanup/page_ops.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

PreviewLook shading_look() {
    PreviewLook look;
    look.title = "음영 제거 - ";
    look.instruction =
        "💡 사용설명서: 슬라이더로 음영 제거 강도를 조절하세요 | 우클릭 드래그 = 이미지 이동 | 휠 = 줌인/줌아웃 | "
        "값이 낮을수록 더 강하게 제거";
    look.caption = "음영 제거 강도 (낮을수록 강함):";
    look.slider_min = 100;
    look.slider_max = 250;
    look.slider_built = 210;
    look.label_built = "210";
    look.label_min_width = 50;
    return look;
}

// The slider is built at 20, but the dialog passes 90 as its start threshold, which open_with()
// puts on the slider unless a stored record replaces it.
PreviewLook red_look() {
    PreviewLook look;
    look.title = "빨간색 제거 - ";
    look.x = 120;
    look.y = 120;
    look.instruction =
        "💡 사용설명서: 슬라이더로 black_thresh(검은 글씨 보호 임계값)를 조절하세요 | 우클릭 드래그 = 이미지 이동 | "
        "휠 = 줌인/줌아웃\n값을 낮추면 빨강을 더 공격적으로 지우고, 값을 높이면 검은 글씨 보호가 강해집니다.";
    look.caption = "black_thresh (낮을수록 빨강 제거 강함):";
    look.slider_min = 0;
    look.slider_max = 120;
    look.slider_built = 20;
    look.label_built = "20";
    look.label_min_width = 40;
    return look;
}

}  // namespace

ThresholdDialog::ThresholdDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner,
                                 const PreviewLook& look, int start_threshold, Operation operation, QWidget* parent)
    : PreviewDialog(std::move(pages), file_name, owner, look, parent),
      threshold_(start_threshold),
      operation_(std::move(operation)) {}

// A null `stored` means no record: the start threshold from the constructor stays and
// `stored_default` is ignored. The table is copied, so edits do not touch the owner's record
// before store_record().
void ThresholdDialog::open_with(const std::map<int, int>* stored, int stored_default) {
    if (stored) {
        page_thresholds_ = *stored;
        threshold_ = stored_default;
    }
    connect(slider_, &QSlider::valueChanged, this, &ThresholdDialog::on_threshold_changed);
    put_on_slider(threshold_);
    show_current_image();
}

void ThresholdDialog::put_on_slider(int value) {
    // Putting a value on the slider records nothing; a page's own value is already stored.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(value);
    value_label_->setText(QString::number(value));
}

// Handles a real slider step. The value goes into the table before the redraw, because
// render_current() reads the table and would otherwise put the page's old value back.
void ThresholdDialog::on_threshold_changed(int value) {
    threshold_ = value;
    value_label_->setText(QString::number(value));
    if (current_index_ >= 0 && current_index_ < pages_.count()) page_thresholds_[current_page()] = value;
    show_current_image();
}

// A page without its own entry takes the threshold left by the page before it. If page 0 is set to
// 180, moving to an untouched page 1 also uses 180 and records nothing for it; returning to a page
// stored at 230 makes 230 the threshold in force.
void ThresholdDialog::render_current() {
    const auto own = page_thresholds_.find(current_page());
    if (own != page_thresholds_.end()) {
        threshold_ = own->second;
        put_on_slider(threshold_);
    }
    const cv::Mat picture = current_picture();
    cv::Mat shown;
    if (!picture.empty()) {
        try {
            // The operation works on the unturned picture and the result is turned afterwards, so
            // the page's angle does not affect the cleaning. If either step throws, `shown` stays
            // empty and the dialog carries on with its navigation updated.
            shown = rotate_page_image(operation_(picture, threshold_), current_angle());
        } catch (const std::exception& e) {
            log::error("페이지 표시 오류 (page " + std::to_string(current_page()) + "): " + e.what());
        }
    }
    show_on_canvas(shown);
    update_navigation();
}

ShadingRemovalDialog::ShadingRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner,
                                           QWidget* parent)
    : ThresholdDialog(std::move(pages), file_name, owner, shading_look(), 210, process_remove_background_shading,
                      parent) {
    if (owner && owner->shading_config)
        open_with(&owner->shading_config->page_intensities, owner->shading_config->default_intensity);
    else
        open_with(nullptr, 0);
}

cv::Mat ShadingRemovalDialog::process_remove_background_shading(const cv::Mat& picture, int threshold) {
    // The namespace qualification is needed: an unqualified call would find this static member and
    // recurse without end.
    return tovi::cleanup::process_remove_background_shading(picture, threshold);
}

// Replaces the whole record. The default saved is the threshold in force at that moment, so after
// setting 180 on one page and 230 on another it is the value of the page shown last.
void ShadingRemovalDialog::store_record() { owner_->shading_config = ShadingConfig{page_thresholds_, threshold_}; }

RedRemovalDialog::RedRemovalDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, QWidget* parent)
    : ThresholdDialog(std::move(pages), file_name, owner, red_look(), 90, process_remove_red, parent) {
    if (owner && owner->red_config)
        open_with(&owner->red_config->page_black_threshes, owner->red_config->default_black_thresh);
    else
        open_with(nullptr, 0);
}

cv::Mat RedRemovalDialog::process_remove_red(const cv::Mat& picture, int black_thresh) {
    return process_remove_red_ink(picture, black_thresh);
}

void RedRemovalDialog::store_record() { owner_->red_config = RedConfig{page_thresholds_, threshold_}; }

}  // namespace tovi::cleanup
