// The canvas: fit scale and mapping, paint order and pens, the left and right
// button state machine, point and band toggles, wheel zoom, deep copies.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <vector>

#include "app/cleanup_gui/interactive_canvas.h"
#include "platform/log/process_log.h"
#include "tests/support/gui_support.h"

using namespace tovi::cleanup;
using namespace tovi::test;

namespace {

// The canvas paints this grey wherever the picture does not reach, so a grey pixel in a grab marks
// a spot outside the picture.
const QColor kGrey(0x33, 0x33, 0x33);

// A new QImage of a given size starts with undefined pixels, so the fill is what makes the colour
// checks repeatable.
QImage picture(int w, int h, QColor colour = Qt::white) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

// A canvas of `w` x `h` showing a white picture of `pw` x `ph`, with blocks.
struct Fixture {
    // The canvas works on the fixture's own `removals` set: a test can assign to it after
    // construction and read the flips back from it. The fixture must therefore stay alive and in
    // place while the canvas is used.
    InteractiveCanvas canvas;
    std::vector<TextBlock> blocks;
    std::set<int> removals;
    Fixture(int w, int h, int pw, int ph, std::vector<TextBlock> b = {}) : blocks(std::move(b)) {
        canvas.resize(w, h);
        canvas.set_image(picture(pw, ph));
        canvas.set_blocks(blocks);
        canvas.set_removals(removals);
    }
    // Reads the first argument of each emission, in the order emitted and with repeats kept, so
    // comparing the result checks how often and in what order blocks were flipped, not just which
    // ones.
    std::vector<int> ids(const QSignalSpy& spy) const {
        std::vector<int> out;
        for (const auto& args : spy) out.push_back(args.at(0).toInt());
        return out;
    }
};

}  // namespace

// The smaller of the two ratios wins: 500 / 1754 = 0.28506 against 1000 / 1240 = 0.806. Both
// mappings cut the fraction off rather than round it: 150 * 0.28506 = 42.76 gives 42, and 35 /
// 0.28506 = 122.78 gives 122.
TEST(InteractiveCanvas, FitsTallPageToHeightAndMapsBothWays) {
    Fixture f(1000, 500, 1240, 1754, {{7, 100, 200, 50, 40, 0.5}});
    EXPECT_NEAR(f.canvas.scale(), 0.28506, 1e-5);
    EXPECT_EQ(f.canvas.map_to_widget(100, 200), QPoint(28, 57));
    EXPECT_EQ(f.canvas.map_to_widget(150, 240), QPoint(42, 68));
    EXPECT_EQ(f.canvas.map_to_image(35, 60), QPoint(122, 210));

    const QImage shot = f.canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(352, 5), QColor(Qt::white));  // picture 353 px wide, top-left anchored
    EXPECT_EQ(shot.pixelColor(354, 5), kGrey);
    EXPECT_EQ(shot.pixelColor(200, 499), QColor(Qt::white));  // and 500 px high
    // The block's left edge maps to x = 28 and its height to 57..68, so (28, 62) lies on the
    // outline and (35, 62) well inside it.
    EXPECT_EQ(shot.pixelColor(28, 62), QColor(0, 200, 0));    // kept block: green outline
    EXPECT_EQ(shot.pixelColor(35, 62), QColor(Qt::white));    // no fill

    QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
    click(&f.canvas, {35, 60});
    EXPECT_EQ(f.ids(spy), std::vector<int>{7});
    // The canvas writes the flip into the set handed to set_removals before the test reads it; no
    // handler for the signal has to do so.
    EXPECT_EQ(f.removals, std::set<int>{7});
    EXPECT_EQ(pixel(&f.canvas, 28, 62), QColor(255, 0, 0));  // marked block: red outline
}

TEST(InteractiveCanvas, WithoutPictureOnlyGreyAndNothingReacts) {
    InteractiveCanvas canvas;
    canvas.resize(300, 200);
    // The block covers the whole widget, so a click that was handled at all would hit it. An empty
    // spy then proves that the missing picture stops the click, not a miss.
    std::vector<TextBlock> blocks{{1, 0, 0, 300, 200, 0.1}};
    std::set<int> removals;
    canvas.set_blocks(blocks);
    canvas.set_removals(removals);
    QSignalSpy spy(&canvas, &InteractiveCanvas::block_toggled);
    wheel(&canvas, 120);
    click(&canvas, {10, 10});
    EXPECT_EQ(canvas.zoom_level(), 1.0);
    EXPECT_EQ(spy.count(), 0);
    const QImage shot = canvas.grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199)}) EXPECT_EQ(shot.pixelColor(p), kGrey);
}

TEST(InteractiveCanvas, PointToggleIncludesEdgesAndTakesFirstOfOverlap) {
    struct Case {
        QPoint at;
        std::vector<int> flipped;
    };
    // Scale 1.0: widget and picture points coincide.
    const std::vector<Case> cases = {
        {{150, 150}, {1}},  // A's bottom-right corner, also inside B: only the first in list order
        {{151, 151}, {2}},  // just outside A, inside B
        {{170, 140}, {2}},  // B's right edge
        {{171, 171}, {}},   // just outside both
        {{100, 100}, {1}},  // A's top-left corner
        {{500, 500}, {}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one click's flip, and its recorded signal, out of
        // the next case.
        Fixture f(1000, 1000, 1000, 1000, {{1, 100, 100, 50, 50, 0.9}, {2, 120, 120, 50, 50, 0.9}});
        QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
        click(&f.canvas, c.at);
        EXPECT_EQ(f.ids(spy), c.flipped) << c.at.x() << "," << c.at.y();
    }
}

TEST(InteractiveCanvas, BandOfNoSizeFlipsEveryBlockTouchingTheSpot) {
    Fixture f(1000, 1000, 1000, 1000, {{1, 100, 100, 50, 50, 0.9}, {2, 120, 120, 50, 50, 0.9}});
    QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
    press(&f.canvas, Qt::LeftButton, {150, 150});
    // The move sets the band's second corner even though the pointer stays put, and that alone
    // turns the release from a point toggle into a band. A plain click on the same spot flips
    // block 1 only.
    move(&f.canvas, {150, 150}, Qt::LeftButton);
    release(&f.canvas, Qt::LeftButton, {150, 150});
    EXPECT_EQ(f.ids(spy), (std::vector<int>{1, 2}));
}

TEST(InteractiveCanvas, DragOverThreeBlocksFlipsEachAndDrawsTheBand) {
    Fixture f(1000, 1000, 1000, 1000,
              {{10, 100, 100, 20, 20, 0.9}, {11, 200, 100, 20, 20, 0.9}, {12, 300, 100, 20, 20, 0.9}});
    // Block 11 starts out marked, so the band has to unmark it while it marks 10 and 12: every
    // touched block is flipped, not simply added.
    f.removals = {11};
    QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
    press(&f.canvas, Qt::LeftButton, {330, 130});  // right to left: the band is normalised
    move(&f.canvas, {90, 90}, Qt::LeftButton);
    // (250, 110) lies inside the band but in the gap between block 11, which ends at x = 220, and
    // block 12, which starts at 300, so only the band's fill covers the white there.
    const QColor band = pixel(&f.canvas, 250, 110);
    EXPECT_EQ(band.red(), 255);
    EXPECT_EQ(band.green(), 255);
    EXPECT_LT(band.blue(), 230);  // yellow at alpha 50 over white
    const QImage shot = f.canvas.grab().toImage();
    int yellow = 0;  // the dashed border: dashes of pure yellow along the top edge
    for (int x = 90; x < 330; ++x) yellow += shot.pixelColor(x, 90) == QColor(255, 255, 0);
    // The top edge is 240 px long. The lower bound rules out a missing border, and the upper one a
    // solid line.
    EXPECT_GT(yellow, 60);
    EXPECT_LT(yellow, 230);
    // Had the release moved the corner, the band would run from (330, 130) to (900, 900) and touch
    // no block, since the last one ends at x = 320.
    release(&f.canvas, Qt::LeftButton, {900, 900});  // the release point is not part of the band
    EXPECT_EQ(f.ids(spy), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(f.removals, (std::set<int>{10, 12}));
    EXPECT_EQ(pixel(&f.canvas, 250, 110), QColor(Qt::white));  // band gone after release
}

TEST(InteractiveCanvas, WheelStepsClampAtBothEnds) {
    struct Case {
        int delta;
        int steps;
        double zoom;
    };
    // A step up multiplies the zoom by 1.1 and a step down by 0.9, held within 0.1..5.0. 1.1^16 =
    // 4.595 is still free while 1.1^17 = 5.05 is cut to 5.0; 0.9^21 = 0.1094 is free while 0.9^22
    // = 0.098 is raised to 0.1.
    for (const Case& c :
         std::vector<Case>{{120, 16, 4.59497}, {120, 17, 5.0}, {-120, 21, 0.10942}, {-120, 22, 0.1}, {-120, 40, 0.1}}) {
        Fixture f(400, 400, 100, 100);
        for (int i = 0; i < c.steps; ++i) wheel(&f.canvas, c.delta);
        EXPECT_NEAR(f.canvas.zoom_level(), c.zoom, 1e-4) << c.delta << " x" << c.steps;
    }
    Fixture f(400, 400, 100, 100);
    wheel(&f.canvas, 0);  // no vertical part counts as a step down
    EXPECT_NEAR(f.canvas.zoom_level(), 0.9, 1e-9);
}

TEST(InteractiveCanvas, FitBelowTenthIsRaisedAndThePictureOverflows) {
    // The fit would be 1000 / 20000 = 0.05. Raised to 0.1, the picture becomes 2000 x 10 px: it
    // runs past the right edge at x = 999 and ends above y = 11.
    Fixture f(1000, 500, 20000, 100);
    EXPECT_DOUBLE_EQ(f.canvas.scale(), 0.1);
    EXPECT_EQ(pixel(&f.canvas, 999, 5), QColor(Qt::white));
    EXPECT_EQ(pixel(&f.canvas, 5, 11), kGrey);
}

TEST(InteractiveCanvas, RightDragPansEvenWithLeftHeldAndResetViewRestores) {
    Fixture f(1000, 1000, 1000, 1000, {{1, 0, 0, 1000, 1000, 0.9}});
    QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
    press(&f.canvas, Qt::LeftButton, {10, 10});
    press(&f.canvas, Qt::RightButton, {10, 10}, Qt::LeftButton);
    // With both buttons down the move goes to the pan and leaves the left button's band untouched.
    // The pan is the pointer's travel: 40 - 10 = 30 and 30 - 10 = 20.
    move(&f.canvas, {40, 30}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(f.canvas.pan_x(), 30);
    EXPECT_EQ(f.canvas.pan_y(), 20);
    release(&f.canvas, Qt::RightButton, {40, 30});
    release(&f.canvas, Qt::LeftButton, {40, 30});  // no corner was set: a point toggle
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(pixel(&f.canvas, 25, 15), kGrey);  // the picture moved away from the corner

    wheel(&f.canvas, 120);
    // A new picture keeps zoom and pan unless the second argument asks for a reset. The wheel step
    // before it has changed the zoom but not the pan.
    f.canvas.set_image(picture(1000, 1000));
    EXPECT_NEAR(f.canvas.zoom_level(), 1.1, 1e-9);
    EXPECT_EQ(f.canvas.pan_x(), 30);
    f.canvas.set_image(picture(1000, 1000), true);
    EXPECT_EQ(f.canvas.zoom_level(), 1.0);
    EXPECT_EQ(f.canvas.pan_x(), 0);
    EXPECT_EQ(f.canvas.pan_y(), 0);
}

TEST(InteractiveCanvas, KeepsItsOwnCopyOfThePixels) {
    InteractiveCanvas canvas;
    canvas.resize(100, 100);
    {
        std::vector<uchar> buffer(100 * 100 * 3, 0);
        for (std::size_t i = 0; i < buffer.size(); i += 3) buffer[i] = 255;  // red
        // This QImage only wraps the buffer, with 300 bytes to a row of 100 RGB pixels. The buffer
        // is blackened and then freed before the canvas paints, so red can only come from a copy
        // made inside set_image.
        canvas.set_image(QImage(buffer.data(), 100, 100, 300, QImage::Format_RGB888));
        std::fill(buffer.begin(), buffer.end(), 0);
    }
    EXPECT_EQ(pixel(&canvas, 50, 50), QColor(255, 0, 0));
}

TEST(InteractiveCanvas, APictureLongerThanTheCapIsHeldShrunkAndMappedByItsOwnSize) {
    QImage wide(9000, 300, QImage::Format_RGB888);
    wide.fill(Qt::red);
    // The temporary painter is destroyed at the end of this statement, which finishes painting
    // before the image is used further.
    QPainter(&wide).fillRect(4500, 0, 4500, 300, Qt::blue);
    tovi::log::Capture log;
    Fixture f(1000, 500, 10, 10, {{3, 8500, 50, 400, 200, 0.5}});
    f.canvas.set_image(wide, true);
    // The longer side is brought down to 8000, and the height follows: 300 * 8000 / 9000 = 266.7,
    // cut to 266. Block coordinates, scale and mapping keep to the 9000 x 300 original.
    EXPECT_EQ(f.canvas.image().size(), QSize(8000, 266));
    EXPECT_EQ(f.canvas.picture_size(), QSize(9000, 300));
    EXPECT_TRUE(log.contains("캔버스 그림 축소: 9000x300 → 8000x266")) << log.text();
    EXPECT_NEAR(f.canvas.scale(), 1000.0 / 9000, 1e-9);
    EXPECT_EQ(f.canvas.map_to_widget(8500, 50), QPoint(944, 5));
    QSignalSpy spy(&f.canvas, &InteractiveCanvas::block_toggled);
    // At scale 1/9 the click lands on (8640, 180) in the picture, inside the block's 8500..8900 by
    // 50..250.
    click(&f.canvas, {960, 20});
    EXPECT_EQ(f.ids(spy), std::vector<int>{3});
    EXPECT_EQ(pixel(&f.canvas, 100, 10), QColor(Qt::red));
    EXPECT_EQ(pixel(&f.canvas, 900, 10), QColor(Qt::blue));

    // Zoomed in and panned, only the part in view is drawn, where it belongs.
    for (int k = 0; k < 10; ++k) wheel(&f.canvas, 120);
    // Ten steps up give a scale of about 0.288, and the drag shifts the picture 800 px to the
    // left, which brings the red and blue boundary to about x = 496.
    press(&f.canvas, Qt::RightButton, {900, 100});
    move(&f.canvas, {100, 100}, Qt::RightButton);
    release(&f.canvas, Qt::RightButton, {100, 100});
    const double s = f.canvas.scale();
    EXPECT_EQ(f.canvas.map_to_image(5, 5).x() < 4500, true);
    EXPECT_EQ(pixel(&f.canvas, 5, 5), QColor(Qt::red));
    const int boundary = f.canvas.map_to_widget(4500, 0).x();
    // The probes on either side need room within the 1000 px widget, so the test stops here if the
    // boundary is not in view.
    ASSERT_GT(boundary, 20);
    ASSERT_LT(boundary, 980);
    EXPECT_EQ(pixel(&f.canvas, boundary - 5, 5), QColor(Qt::red));
    EXPECT_EQ(pixel(&f.canvas, boundary + 5, 5), QColor(Qt::blue));
    EXPECT_EQ(pixel(&f.canvas, 500, static_cast<int>(300 * s) + 5), kGrey) << "below the picture";
}
