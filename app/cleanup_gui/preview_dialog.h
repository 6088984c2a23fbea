#pragma once
// The frame the three clean-up previews share: instruction, file header with
// the page counter, the canvas, a slider row and the page and turn buttons.
// Turns go straight into the owner's rotation record (when it has one) as
// they are made; each preview writes its own record on "완료".
//
// "완료" and "취소" emit finished(pages) and end the dialog; the window frame
// and Escape end it as a plain rejection: no finished(pages), no record.
//
// GUI thread only; page rendering and the operations run synchronously.

#include <QDialog>
#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include "app/cleanup_gui/cleanup_owner.h"
#include "app/cleanup_gui/preview_pages.h"

class QLabel;
class QPushButton;
class QSlider;

namespace tovi::cleanup {

class InteractiveCanvas;

// Look of the slider row and the frame, per dialog.
struct PreviewLook {
    QString title;
    int x = 100, y = 100, width = 1000, height = 700;
    QString instruction;
    QString caption;
    int slider_min = 0, slider_max = 100, slider_built = 0;
    QString label_built;
    int label_min_width = 50;
};

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    int current_index() const { return current_index_; }
    int page_count() const { return pages_.count(); }
    InteractiveCanvas* canvas() const { return canvas_; }
    QSlider* slider() const { return slider_; }
    QLabel* value_label() const { return value_label_; }
    QLabel* progress_label() const { return progress_label_; }
    QPushButton* previous_button() const { return prev_button_; }
    QPushButton* next_button() const { return next_button_; }
    QPushButton* done_button() const { return done_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    // The rotation table in use: the owner's own when it has one.
    const RotationAngles& rotation_angles() const { return *rotation_angles_; }

signals:
    // "완료": the numbers of the pages; "취소": empty.
    void finished(const QList<int>& pages);

public slots:
    void show_current_image();
    void show_previous_image();
    void show_next_image();
    void rotate_cw();
    void rotate_ccw();
    void complete_removal();
    void cancel_removal();

protected:
    PreviewDialog(PreviewPages pages, const QString& file_name, CleanupOwner* owner, const PreviewLook& look,
                  QWidget* parent);

    // Draws the page at current_index_; called only with a valid index.
    virtual void render_current() = 0;
    // Writes the dialog's record on the owner; called at "완료".
    virtual void store_record() = 0;
    // Called before the shown page's angle changes by `delta` (+90 or -90).
    virtual void before_turn(int /*delta*/) {}
    // Numbers of all pages, for finished().
    QList<int> page_numbers() const;

    int current_page() const { return pages_.number(current_index_); }
    int current_angle() const;
    // The shown page as handed in, or an empty picture (logged) when it cannot be had.
    cv::Mat current_picture();
    // Hands a blue-green-red page image to the canvas; the view is reset when
    // the page differs from the one shown last.
    void show_on_canvas(const cv::Mat& bgr);
    void update_navigation();

    PreviewPages pages_;
    CleanupOwner* owner_;
    RotationAngles own_rotations_;
    RotationAngles* rotation_angles_;
    int current_index_ = 0;
    int previous_index_ = -1;

    InteractiveCanvas* canvas_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* value_label_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QPushButton* prev_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QPushButton* done_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;

private:
    void turn(int delta);
};

// A page image (BGR) as a 24-bit RGB picture.
QImage to_rgb_image(const cv::Mat& bgr);

}  // namespace tovi::cleanup
