/*
 * Draws one picture with its block outlines and turns mouse and wheel input into zoom, pan and
 * flips of block ids. scale() feeds both mapping functions and the painter, so pixels, outlines
 * and hits stay aligned. The input handlers only change the view or the drag state, and the
 * drawing is left to paintEvent. A left press opens a gesture, moves give it a second corner, and
 * the release decides between click and band.
 */
#include "app/cleanup_gui/interactive_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/cleanup/page_sources.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {
const QColor kBackground(0x33, 0x33, 0x33);
}

InteractiveCanvas::InteractiveCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(500);
    setStyleSheet("background-color: #333333;");
    setMouseTracking(true);
}

void InteractiveCanvas::set_image(const QImage& picture, bool reset_view) {
    picture_size_ = picture.isNull() ? QSize() : picture.size();
    const cv::Size held = capped_size({picture_size_.width(), picture_size_.height()}, kMaxLongSide);
    if (picture.isNull()) {
        image_ = QImage();
    } else if (held.width != picture.width() || held.height != picture.height()) {
        image_ = picture.scaled(held.width, held.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        log::info("캔버스 그림 축소: " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) +
                  " → " + std::to_string(held.width) + "x" + std::to_string(held.height));
    } else {
        image_ = picture.copy();
    }
    if (reset_view) {
        zoom_level_ = 1.0;
        pan_x_ = 0;
        pan_y_ = 0;
    }
    update();
}

// Only the address is kept and the list is read at paint and click time, so an owner that edits
// its list in place must trigger a repaint itself.
void InteractiveCanvas::set_blocks(std::vector<TextBlock>& blocks) {
    blocks_ = &blocks;
    update();
}

void InteractiveCanvas::set_removals(std::set<int>& removals) {
    removals_ = &removals;
    update();
}

double InteractiveCanvas::scale() const {
    if (image_.isNull()) return 1.0;
    // The tighter side decides: a 2000 x 3000 picture in a 1000 x 600 widget gives min(0.5, 0.2) =
    // 0.2, and a zoom of 1.5 makes it 0.3.
    double fit = std::min(static_cast<double>(width()) / picture_size_.width(),
                          static_cast<double>(height()) / picture_size_.height());
    if (fit < 0.1) fit = 0.1;
    return fit * zoom_level_;
}

QPoint InteractiveCanvas::map_to_widget(int px, int py) const {
    const double s = scale();
    return {static_cast<int>(px * s) + pan_x_, static_cast<int>(py * s) + pan_y_};
}

// Undoes map_to_widget up to truncation: with s = 0.5 and pan_x_ = 50, widget x 150 gives 200.
// Points beside the picture are not clamped.
QPoint InteractiveCanvas::map_to_image(int wx, int wy) const {
    const double s = scale();
    return {static_cast<int>((wx - pan_x_) / s), static_cast<int>((wy - pan_y_) / s)};
}

void InteractiveCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (image_.isNull()) return;

    const double s = scale();
    const QRect target(pan_x_, pan_y_, static_cast<int>(picture_size_.width() * s),
                       static_cast<int>(picture_size_.height() * s));
    const QRect visible = target & rect();
    if (visible == target) {
        painter.drawImage(
            pan_x_, pan_y_,
            image_.scaled(target.width(), target.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if (!visible.isEmpty()) {
        // The held pixels under the part in view, and where they land.
        const double kx = static_cast<double>(image_.width()) / target.width();
        const double ky = static_cast<double>(image_.height()) / target.height();
        // Near edges round down and far edges up, so partly visible pixels are included. With 2000
        // held pixels on a target 4000 wide (kx 0.5), pan_x_ -500 and a widget 1000 wide, the
        // columns run from 250 to 750.
        const int sx0 = std::max(0, static_cast<int>(std::floor((visible.left() - pan_x_) * kx)));
        const int sy0 = std::max(0, static_cast<int>(std::floor((visible.top() - pan_y_) * ky)));
        const int sx1 = std::min(image_.width(), static_cast<int>(std::ceil((visible.right() + 1 - pan_x_) * kx)));
        const int sy1 = std::min(image_.height(), static_cast<int>(std::ceil((visible.bottom() + 1 - pan_y_) * ky)));
        // Worked out from the rounded source edges, not from the visible rectangle, so the cut
        // lands where those pixels lie in the full picture: 250 / 0.5 - 500 = 0 and 750 / 0.5 -
        // 500 = 1000.
        const int dx0 = pan_x_ + static_cast<int>(sx0 / kx), dy0 = pan_y_ + static_cast<int>(sy0 / ky);
        const int dx1 = pan_x_ + static_cast<int>(sx1 / kx), dy1 = pan_y_ + static_cast<int>(sy1 / ky);
        // Rounding can leave a strip without source or target pixels, which is skipped.
        if (sx1 > sx0 && sy1 > sy0 && dx1 > dx0 && dy1 > dy0)
            painter.drawImage(dx0, dy0,
                              image_.copy(sx0, sy0, sx1 - sx0, sy1 - sy0)
                                  .scaled(dx1 - dx0, dy1 - dy0, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    for (const TextBlock& b : *blocks_) {
        const QPoint a = map_to_widget(b.x, b.y);
        const QPoint z = map_to_widget(b.x + b.w, b.y + b.h);
        const bool marked = removals_->count(b.id) > 0;
        painter.setPen(QPen(marked ? QColor(255, 0, 0) : QColor(0, 200, 0), 2, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(a.x(), a.y(), z.x() - a.x(), z.y() - a.y());
    }

    if (band_start_ && band_corner_) {
        painter.setPen(QPen(QColor(255, 255, 0), 2, Qt::DashLine));
        painter.setBrush(QColor(255, 255, 0, 50));
        painter.drawRect(QRect(*band_start_, *band_corner_).normalized());
    }
}

void InteractiveCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        left_anchor_ = event->pos();
        band_start_ = event->pos();
        // If no second corner arrives before the release, the gesture counts as a click.
        band_corner_.reset();
    } else if (event->button() == Qt::RightButton) {
        right_anchor_ = event->pos();
    }
}

void InteractiveCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Panning wins while both buttons are down, and the band does not grow meanwhile.
    if (right_anchor_) {
        const QPoint delta = event->pos() - *right_anchor_;
        pan_x_ += delta.x();
        pan_y_ += delta.y();
        right_anchor_ = event->pos();
        update();
    } else if (left_anchor_) {
        // One move event is enough to turn the click into a band; there is no minimum distance.
        band_corner_ = event->pos();
        update();
    }
}

void InteractiveCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Must run before the resets below, because the band test reads both corners.
        if (!band_corner_)
            _toggle_block_at_point(event->pos());
        else
            _toggle_blocks_in_rect();
        left_anchor_.reset();
        band_start_.reset();
        band_corner_.reset();
        update();
    } else if (event->button() == Qt::RightButton) {
        right_anchor_.reset();
    }
}

void InteractiveCanvas::wheelEvent(QWheelEvent* event) {
    if (image_.isNull()) return;
    // The pan stays, so the picture grows and shrinks about its top-left corner. The steps are not
    // inverse: one in and one out gives 1.1 * 0.9 = 0.99.
    zoom_level_ *= event->angleDelta().y() > 0 ? 1.1 : 0.9;
    zoom_level_ = std::clamp(zoom_level_, kMinZoom, kMaxZoom);
    update();
}

void InteractiveCanvas::flip(int id) {
    if (!removals_->erase(id)) removals_->insert(id);
    emit block_toggled(id);
}

void InteractiveCanvas::_toggle_block_at_point(const QPoint& pos) {
    if (image_.isNull() || blocks_->empty()) return;
    const QPoint p = map_to_image(pos.x(), pos.y());
    for (const TextBlock& b : *blocks_) {
        // Edges count as inside, and where blocks overlap the first in list order is taken.
        if (b.x <= p.x() && p.x() <= b.x + b.w && b.y <= p.y() && p.y() <= b.y + b.h) {
            flip(b.id);
            // Leaves at once: a slot behind flip may have replaced the list, which would
            // invalidate this loop.
            return;
        }
    }
}

void InteractiveCanvas::_toggle_blocks_in_rect() {
    if (image_.isNull() || blocks_->empty() || !band_start_ || !band_corner_) return;
    const QPoint lo =
        map_to_image(std::min(band_start_->x(), band_corner_->x()), std::min(band_start_->y(), band_corner_->y()));
    const QPoint hi =
        map_to_image(std::max(band_start_->x(), band_corner_->x()), std::max(band_start_->y(), band_corner_->y()));
    // Copy the ids first: a slot may replace the owner's lists while we walk.
    std::vector<int> hit;
    for (const TextBlock& b : *blocks_) {
        // Touching is enough: a block with x 10 and w 20 is hit by a band starting at 30 but not
        // at 31.
        const bool outside = b.x + b.w < lo.x() || b.x > hi.x() || b.y + b.h < lo.y() || b.y > hi.y();
        if (!outside) hit.push_back(b.id);
    }
    for (int id : hit) flip(id);
}

}  // namespace tovi::cleanup
