#pragma once
// InteractiveCanvas: the picture view of the clean-up previews. It shows one
// page picture scaled to fit (anchored at its top-left corner), zooms with the
// wheel, pans with a right-button drag, outlines text blocks (red: marked for
// removal, green: kept) and flips blocks with a left click or a left-button
// rubber band.
//
// It knows nothing of pages or removal: the block list and the removal set
// are the owner's own (held by pointer, not copied); the canvas flips ids in
// that set in place and reports each flip through block_toggled after it.
// Setting blocks or removals from outside emits nothing.
//
// A picture longer than the pages' pixel cap (kMaxLongSide) is held shrunk;
// scale, mapping and blocks still go by the picture's own size. Painting
// scales only the part in view, so zooming in never builds a picture larger
// than the widget.
//
// GUI thread only.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

#include "app/cleanup/text_block.h"

namespace tovi::cleanup {

class InteractiveCanvas : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveCanvas(QWidget* parent = nullptr);

    // Keeps a deep copy of `picture` (a null picture shows none), shrunk and
    // logged when it is longer than the cap. With `reset_view` zoom returns to
    // 1.0 and pan to (0, 0); otherwise both stay.
    void set_image(const QImage& picture, bool reset_view = false);
    // The owner's list and set; they must outlive the canvas or be replaced.
    void set_blocks(std::vector<TextBlock>& blocks);
    void set_removals(std::set<int>& removals);

    // The picture as held (shrunk when it was too long) and its own size.
    const QImage& image() const { return image_; }
    QSize picture_size() const { return picture_size_; }
    const std::vector<TextBlock>& blocks() const { return *blocks_; }
    const std::set<int>& removals() const { return *removals_; }
    double zoom_level() const { return zoom_level_; }
    int pan_x() const { return pan_x_; }
    int pan_y() const { return pan_y_; }

    // Fit scale (at least 0.1) times the zoom; 1.0 without a picture.
    double scale() const;
    QPoint map_to_widget(int px, int py) const;
    QPoint map_to_image(int wx, int wy) const;

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 5.0;

signals:
    void block_toggled(int block_id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _toggle_block_at_point(const QPoint& pos);
    void _toggle_blocks_in_rect();
    void flip(int id);

    QImage image_;
    QSize picture_size_;
    std::vector<TextBlock> own_blocks_;
    std::set<int> own_removals_;
    std::vector<TextBlock>* blocks_ = &own_blocks_;
    std::set<int>* removals_ = &own_removals_;
    double zoom_level_ = 1.0;
    int pan_x_ = 0;
    int pan_y_ = 0;
    std::optional<QPoint> right_anchor_;
    std::optional<QPoint> left_anchor_;
    std::optional<QPoint> band_start_;
    std::optional<QPoint> band_corner_;
};

}  // namespace tovi::cleanup
