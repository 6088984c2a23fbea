/*
 * Builds the shared dialog frame and carries page steps, turns and the two ways of finishing. A
 * step or turn changes its state first and then goes through show_current_image, whose index check
 * guards the subclass's render_current. For that drawing, current_picture yields an empty image on
 * failure and show_on_canvas turns an empty image into a blank canvas. Angles are read and written
 * through rotation_angles_, which points at the owner's table or the dialog's own.
 */
#include "app/cleanup_gui/preview_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <opencv2/imgproc.hpp>

#include "app/cleanup_gui/interactive_canvas.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

QImage to_rgb_image(const cv::Mat& bgr) {
    if (bgr.empty()) return {};
    // Converted straight into the picture's own pixels.
    QImage rgb(bgr.cols, bgr.rows, QImage::Format_RGB888);
    // A Mat header over the QImage's memory. Rows are padded to 4 bytes (101 pixels take 303
    // bytes, stored as 304), so the stride must be passed. cvtColor writes in place only while
    // size and type match, which needs 8-bit input.
    cv::Mat into(rgb.height(), rgb.width(), CV_8UC3, rgb.bits(), static_cast<size_t>(rgb.bytesPerLine()));
    cv::cvtColor(bgr, into, cv::COLOR_BGR2RGB);
    return rgb;
}

// Draws no page: render_current is pure virtual and out of reach during this constructor, so the
// canvas stays empty until show_current_image is called. An owner's rotation table is held by
// address and must stay in place while the dialog uses it.
PreviewDialog::PreviewDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, const PreviewLook& look,
                             QWidget* parent)
    : QDialog(parent),
      pages_(std::move(pages)),
      owner_(owner),
      rotation_angles_(owner && owner->rotation_angles ? &*owner->rotation_angles : &own_rotations_) {
    setWindowTitle(look.title + file_name);
    setGeometry(look.x, look.y, look.width, look.height);
    setStyleSheet("background-color: #f0f0f0;");
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);

    auto* instruction = new QLabel(look.instruction);
    instruction->setWordWrap(true);
    instruction->setStyleSheet("background-color: #ffffcc; padding: 8px; border-radius: 4px; font-size: 11px;");
    layout->addWidget(instruction);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel("파일: " + file_name));
    header->addStretch();
    progress_label_ = new QLabel(QString("1 / %1").arg(pages_.count()));
    header->addWidget(progress_label_);
    layout->addLayout(header);

    canvas_ = new InteractiveCanvas;
    layout->addWidget(canvas_, 1);

    auto* slider_row = new QHBoxLayout;
    slider_row->addWidget(new QLabel(look.caption));
    slider_ = new QSlider(Qt::Horizontal);
    // Range before value: a fresh QSlider ends at 99 and would clamp a start value of 100.
    slider_->setRange(look.slider_min, look.slider_max);
    slider_->setValue(look.slider_built);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(10);
    slider_row->addWidget(slider_);
    value_label_ = new QLabel(look.label_built);
    value_label_->setMinimumWidth(look.label_min_width);
    slider_row->addWidget(value_label_);
    layout->addLayout(slider_row);

    auto* buttons = new QHBoxLayout;
    prev_button_ = new QPushButton("◀ 이전");
    auto* ccw = new QPushButton("↺ 반시계");
    auto* cw = new QPushButton("시계 ↻");
    next_button_ = new QPushButton("다음 ▶");
    done_button_ = new QPushButton("완료");
    done_button_->setStyleSheet("background-color: #4CAF50; color: white; font-weight: bold;");
    cancel_button_ = new QPushButton("취소");
    for (QPushButton* b : {prev_button_, ccw, cw, next_button_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(done_button_);
    buttons->addWidget(cancel_button_);
    layout->addLayout(buttons);

    connect(prev_button_, &QPushButton::clicked, this, &PreviewDialog::show_previous_image);
    connect(next_button_, &QPushButton::clicked, this, &PreviewDialog::show_next_image);
    connect(ccw, &QPushButton::clicked, this, &PreviewDialog::rotate_ccw);
    connect(cw, &QPushButton::clicked, this, &PreviewDialog::rotate_cw);
    connect(done_button_, &QPushButton::clicked, this, &PreviewDialog::complete_removal);
    connect(cancel_button_, &QPushButton::clicked, this, &PreviewDialog::cancel_removal);
}

QList<int> PreviewDialog::page_numbers() const {
    QList<int> out;
    for (int i = 0; i < pages_.count(); ++i) out << pages_.number(i);
    return out;
}

int PreviewDialog::current_angle() const {
    // Looks up without inserting, so a page never turned stays out of the table and counts as 0.
    const auto it = rotation_angles_->find(current_page());
    return it == rotation_angles_->end() ? 0 : it->second;
}

cv::Mat PreviewDialog::current_picture() {
    try {
        return pages_.page(current_index_);
    } catch (const std::exception& e) {
        log::error("페이지 표시 오류 (page " + std::to_string(current_page()) + "): " + e.what());
        return {};
    }
}

void PreviewDialog::show_on_canvas(const cv::Mat& bgr) {
    // previous_index_ starts at -1, so the first page shown resets the view; a turn of the same
    // page keeps zoom and pan.
    canvas_->set_image(to_rgb_image(bgr), current_index_ != previous_index_);
    previous_index_ = current_index_;
}

void PreviewDialog::update_navigation() {
    progress_label_->setText(QString("%1 / %2").arg(current_index_ + 1).arg(pages_.count()));
    prev_button_->setEnabled(current_index_ > 0);
    next_button_->setEnabled(current_index_ < pages_.count() - 1);
}

void PreviewDialog::show_current_image() {
    if (current_index_ < 0 || current_index_ >= pages_.count()) return;
    render_current();
}

void PreviewDialog::show_previous_image() {
    if (current_index_ <= 0) return;
    --current_index_;
    show_current_image();
}

void PreviewDialog::show_next_image() {
    if (current_index_ >= pages_.count() - 1) return;
    ++current_index_;
    show_current_image();
}

void PreviewDialog::turn(int delta) {
    if (current_index_ < 0 || current_index_ >= pages_.count()) return;
    // Called while the table still holds the old angle. The new one is then brought into 0 to 359,
    // since % keeps the sign: 0 - 90 gives -90, then 270; 270 + 90 gives 0.
    before_turn(delta);
    (*rotation_angles_)[current_page()] = ((current_angle() + delta) % 360 + 360) % 360;
    show_current_image();
}

void PreviewDialog::rotate_cw() { turn(-90); }
void PreviewDialog::rotate_ccw() { turn(90); }

void PreviewDialog::complete_removal() {
    try {
        // True when the owner got its table only after this dialog opened: the turns went into
        // own_rotations_ and are now merged in page by page.
        if (owner_ && owner_->rotation_angles && &*owner_->rotation_angles != rotation_angles_)
            for (const auto& [page, angle] : *rotation_angles_) (*owner_->rotation_angles)[page] = angle;
        if (owner_) {
            try {
                store_record();
            } catch (const std::exception& e) {
                log::error(std::string("설정 저장 오류: ") + e.what());
            }
        }
        // Sent after store_record and before accept(), so directly connected receivers run while
        // the dialog is still open. This signal hides QDialog's finished(int), which accept()
        // emits as well.
        emit finished(page_numbers());
    } catch (const std::exception& e) {
        log::error(std::string("complete_removal 오류: ") + e.what());
        // Reports no pages, as a cancel does, yet the dialog still closes as accepted.
        emit finished({});
    }
    accept();
}

void PreviewDialog::cancel_removal() {
    try {
        // Turns already made are not undone here; they stay in the table.
        emit finished({});
    } catch (const std::exception& e) {
        log::error(std::string("cancel_removal 오류: ") + e.what());
    }
    reject();
}

}  // namespace tovi::cleanup
