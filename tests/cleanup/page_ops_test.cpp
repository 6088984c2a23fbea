// The page operations against the cases their rules give.

#include "app/cleanup/page_ops.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/log/process_log.h"

using namespace tovi::cleanup;

namespace {

// Checks the page operations in two ways: against hand-computed pixels on small drawn pages, and
// against plain whole-page OpenCV versions of the same rules. The reference_ functions spell out
// those rules step by step, so they are the place to read what each operation must produce.
// marked_page() supplies pages with content on the edges where working in stripes could go wrong.
// Comparisons go through same(), which allows no difference in any channel.
const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kBlack(0, 0, 0);

// Width comes first here, while cv::Mat takes rows first.
cv::Mat white(int w, int h) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(255, 255, 255)); }

// Size and type are compared first because cv::norm() throws when they differ. NORM_INF is the
// largest absolute difference, so 0 means every channel of every pixel agrees.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A page of every grey value 0..255 in its columns, plus colours.
cv::Mat ramp() {
    // In row 0 the grey value equals the column number, so a test can address a grey level by its
    // x.
    cv::Mat m(4, 256, CV_8UC3);
    for (int x = 0; x < 256; ++x) {
        m.at<cv::Vec3b>(0, x) = cv::Vec3b(x, x, x);
        m.at<cv::Vec3b>(1, x) = cv::Vec3b(x, 255 - x, 128);
        m.at<cv::Vec3b>(2, x) = cv::Vec3b(0, x, 255);
        m.at<cv::Vec3b>(3, x) = cv::Vec3b(255 - x, 0, x);
    }
    return m;
}

}  // namespace

TEST(RotatePageImage, SizesOfTheThreeTurnsAndWhiteCorners) {
    struct Case {
        int angle, w, h;
    } cases[] = {{90, 3508, 2480}, {180, 2481, 3509}, {270, 3509, 2481}};
    // A portrait page, 2480 wide and 3508 high. The quarter turns swap the sides, and the 180 and
    // 270 degree results are one pixel larger each way.
    cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar(0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const cv::Mat out = rotate_page_image(page, c.angle);
        EXPECT_EQ(out.cols, c.w);
        EXPECT_EQ(out.rows, c.h);
        EXPECT_EQ(out.type(), CV_8UC3);
    }
    const cv::Mat half = rotate_page_image(page, 180);
    // The extra row and column of a half turn are uncovered: white.
    for (int x = 0; x < half.cols; x += 97) EXPECT_EQ(half.at<cv::Vec3b>(0, x), kWhite) << x;
    for (int y = 0; y < half.rows; y += 97) EXPECT_EQ(half.at<cv::Vec3b>(y, 0), kWhite) << y;
    // The middle of the page, 3508 / 2 and 2480 / 2, shows that the picture itself is still there
    // and not only the white fill.
    EXPECT_EQ(half.at<cv::Vec3b>(1754, 1240), kBlack);
}

TEST(RotatePageImage, QuarterTurnIsCounterClockwiseAndZeroIsACopy) {
    cv::Mat page = white(2480, 3508);
    // The mark covers rows and columns 0 to 39. After the turn it lies in the last 40 rows of the
    // 2480, so row 2460, column 20 falls inside it.
    page(cv::Rect(0, 0, 40, 40)).setTo(cv::Scalar(0, 0, 0));  // mark the top-left corner
    const cv::Mat turned = rotate_page_image(page, 90);
    ASSERT_EQ(turned.size(), cv::Size(3508, 2480));
    // Counter-clockwise: the top-left corner goes to the bottom left.
    EXPECT_EQ(turned.at<cv::Vec3b>(2460, 20), kBlack);
    // This point would be black if the page had not been turned.
    EXPECT_EQ(turned.at<cv::Vec3b>(20, 20), kWhite);
    EXPECT_EQ(turned.at<cv::Vec3b>(2460, 3490), kWhite);

    const cv::Mat same_page = rotate_page_image(page, 0);
    EXPECT_TRUE(same(same_page, page));
    // Angle 0 must not hand back the same pixels, or a caller drawing on the result would change
    // the page.
    EXPECT_NE(same_page.data, page.data);
}

TEST(RemoveBackgroundShading, ThresholdsAtTheEnds) {
    const cv::Mat page = ramp();
    const cv::Mat before = page.clone();
    // No grey value is above 255, so nothing is whitened.
    EXPECT_TRUE(same(process_remove_background_shading(page, 255), page));
    // At 0 everything with a grey value above 0 turns white, coloured pixels included.
    const cv::Mat zero = process_remove_background_shading(page, 0);
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x)
            EXPECT_EQ(zero.at<cv::Vec3b>(y, x), grey.at<uchar>(y, x) == 0 ? page.at<cv::Vec3b>(y, x) : kWhite);
    EXPECT_TRUE(same(page, before)) << "the input must not change";
}

TEST(RemoveBackgroundShading, KeepsAtOrBelowAndWhitensAbove) {
    const cv::Mat page = ramp();
    // Columns 210 and 211 of row 0 sit on either side of the limit: 210 is kept, 211 becomes
    // white.
    const cv::Mat out = process_remove_background_shading(page, 210);
    for (int x : {209, 210}) EXPECT_EQ(out.at<cv::Vec3b>(0, x), page.at<cv::Vec3b>(0, x)) << x;
    for (int x : {211, 255}) EXPECT_EQ(out.at<cv::Vec3b>(0, x), kWhite) << x;
}

TEST(RemoveRedInk, PureRedPatchByThreshold) {
    // Pure red has a grey value of 0.299 * 255, about 76. With a threshold of 90 it counts as dark
    // print and turns black; with 70 it counts as ink and turns white.
    struct Case {
        int thresh;
        cv::Vec3b patch;
    } cases[] = {{90, kBlack}, {70, kWhite}};
    cv::Mat page = white(60, 60);
    page(cv::Rect(20, 20, 20, 20)).setTo(cv::Scalar(0, 0, 255));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thresh);
        const cv::Mat out = process_remove_red_ink(page, c.thresh);
        EXPECT_EQ(out.at<cv::Vec3b>(30, 30), c.patch);
        // The one-pixel rim goes with the patch; two pixels out the paper stays.
        EXPECT_EQ(out.at<cv::Vec3b>(19, 30), c.patch);
        EXPECT_EQ(out.at<cv::Vec3b>(30, 40), c.patch);
        EXPECT_EQ(out.at<cv::Vec3b>(17, 30), kWhite);
        // reshape(1) lays the three channels side by side, so a black pixel counts three times,
        // hence the division. The 20 pixel patch with its rim is 22 pixels on each side.
        EXPECT_EQ(cv::countNonZero(out.reshape(1) != 255) / 3, c.patch == kBlack ? 22 * 22 : 0);
    }
}

TEST(RemoveRedInk, DarkPrintUnderLightRedTurnsBlackAndPaleRedGoes) {
    cv::Mat page = white(80, 40);
    page(cv::Rect(10, 10, 60, 8)).setTo(cv::Scalar(120, 120, 250));  // light red pen, grey ~157
    page(cv::Rect(30, 5, 3, 30)).setTo(cv::Scalar(40, 40, 40));      // a printed stroke crossing it
    page(cv::Rect(60, 30, 5, 5)).setTo(cv::Scalar(40, 40, 40));      // print away from the pen
    const cv::Mat out = process_remove_red_ink(page, 90);
    // Pen with no print near it: red but not dark, so it becomes paper.
    EXPECT_EQ(out.at<cv::Vec3b>(14, 15), kWhite);
    // The stroke itself is not red, but closing the red mask bridges its 3 pixel width, so the
    // crossing counts as both red and dark and turns black.
    EXPECT_EQ(out.at<cv::Vec3b>(14, 31), kBlack);
    // Column 29 is pen, yet it touches the stroke that starts at column 30, and the dark mask is
    // widened by one pixel.
    EXPECT_EQ(out.at<cv::Vec3b>(14, 29), kBlack) << "next to the stroke";
    EXPECT_EQ(out.at<cv::Vec3b>(32, 62), page.at<cv::Vec3b>(32, 62)) << "print without red keeps its colour";
}

TEST(RemoveRedInk, PageWithoutRedIsUnchanged) {
    cv::Mat page = white(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) page.at<cv::Vec3b>(y, x) = cv::Vec3b(200 + x % 50, 100 + y, 60);  // blue/cyan
    // At 255 every pixel counts as dark, but only pixels that are also in the red mask may turn
    // black, so the page still stays as it is.
    for (int t : {0, 90, 255}) EXPECT_TRUE(same(process_remove_red_ink(page, t), page)) << t;
}

TEST(ApplyHandwritingRemoval, NothingChosenOrUnknownIdsChangeNothing) {
    cv::Mat page = white(300, 300);
    page(cv::Rect(100, 100, 50, 20)).setTo(cv::Scalar(0, 0, 0));
    const std::vector<TextBlock> blocks = {{0, 100, 100, 50, 20, 0.2}};
    EXPECT_TRUE(same(_apply_handwriting_removal(page, blocks, {}), page));
    // Id 7 belongs to no block, so it selects nothing.
    EXPECT_TRUE(same(_apply_handwriting_removal(page, blocks, {7}), page));
}

TEST(ApplyHandwritingRemoval, WidenedRectangleWithBothEndsIncluded) {
    // Dark ink everywhere; ink of grey 201 in a strip that must survive.
    cv::Mat page(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    // Grey 201 is one above the ink limit of 200, so these columns stay although they cross the
    // widened rectangle.
    page(cv::Rect(120, 0, 10, 400)).setTo(cv::Scalar(201, 201, 201));
    tovi::log::Capture log;
    // The block spans x 100 to 150 and y 100 to 120. Widened by 15 it covers x 85 to 165 and y 85
    // to 135, with columns 165 and 135 as the last row and column removed.
    const cv::Mat out = _apply_handwriting_removal(page, {{3, 100, 100, 50, 20, 0.1}}, {3});
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    // The opening trims single corner pixels only; the edges of the rectangle stand.
    EXPECT_EQ(grey.at<uchar>(100, 85), 255);
    EXPECT_EQ(grey.at<uchar>(100, 165), 255);
    EXPECT_EQ(grey.at<uchar>(85, 100), 255);
    EXPECT_EQ(grey.at<uchar>(135, 100), 255);
    // One pixel outside each side, where the ink must remain.
    EXPECT_EQ(grey.at<uchar>(100, 84), 0);
    EXPECT_EQ(grey.at<uchar>(100, 166), 0);
    EXPECT_EQ(grey.at<uchar>(84, 100), 0);
    EXPECT_EQ(grey.at<uchar>(136, 100), 0);
    EXPECT_EQ(grey.at<uchar>(110, 125), 201);
    EXPECT_TRUE(log.contains("블록 제거 처리: 전체 1개 중 1개 블록 제거 (removal_ids: 1개)")) << log.text();
}

TEST(ApplyHandwritingRemoval, BlocksOffThePageAndBadSizes) {
    cv::Mat page(100, 200, CV_8UC3, cv::Scalar(0, 0, 0));
    tovi::log::Capture log;
    // Block 0 starts at 216 - 15 = 201, beyond the right limit of 200, and is skipped. Block 2
    // starts at 210 - 15 = 195 and is clipped at 200, so columns 195 to 199 are cleared.
    const std::vector<TextBlock> blocks = {
        {0, 216, 10, 20, 20, 0.1},  // 16 px beyond the right edge: x1 = 201 > W
        {1, 10, 10, 0, 5, 0.1},     // no width
        {2, 210, 40, 30, 20, 0.1},  // 10 px beyond: reaches the last columns
    };
    const cv::Mat out = _apply_handwriting_removal(page, blocks, {0, 1, 2});
    EXPECT_TRUE(log.contains("블록 0 좌표 오류: x1=201, y1=0, x2=200, y2=45")) << log.text();
    EXPECT_TRUE(log.contains("블록 1 크기 오류: w=0, h=5")) << log.text();
    // The first number counts the blocks passed in, the second those really removed, and the last
    // the chosen ids, including those skipped for bad geometry.
    EXPECT_TRUE(log.contains("전체 3개 중 1개 블록 제거 (removal_ids: 3개)")) << log.text();
    EXPECT_EQ(out.at<cv::Vec3b>(50, 199), kWhite);
    EXPECT_EQ(out.at<cv::Vec3b>(50, 196), kWhite);
    // Column 194 lies just left of the widened block.
    EXPECT_EQ(out.at<cv::Vec3b>(50, 194), kBlack);
}

TEST(ApplyHandwritingRemoval, HairlinesStayThickLinesGo) {
    struct Case {
        // Opening with a 3x3 cross keeps only mask parts that a full cross fits into. Lines of 1
        // or 2 pixels drop out of the removal mask and stay on the page; from 3 pixels on they are
        // removed.
        int width;
        bool stays;
    } cases[] = {{1, true}, {2, true}, {3, false}, {5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        cv::Mat page = white(200, 200);
        page(cv::Rect(50, 80, 100, c.width)).setTo(cv::Scalar(0, 0, 0));
        // Widened, the block covers 25 to 175 both ways, so the whole line from x 50 to 149 lies
        // inside it.
        const cv::Mat out = _apply_handwriting_removal(page, {{0, 40, 40, 120, 120, 0.1}}, {0});
        const int left = cv::countNonZero(out.reshape(1) != 255) / 3;
        if (c.stays) {
            EXPECT_TRUE(same(out, page));
        } else {
            // Only the single corner pixels at the line's two ends survive the opening.
            EXPECT_EQ(left, 4);
            // A cross cannot reach the corner of a rectangle, so the corner leaves the mask and
            // keeps its ink.
            EXPECT_EQ(out.at<cv::Vec3b>(80, 50), kBlack);
            EXPECT_EQ(out.at<cv::Vec3b>(81, 100), kWhite);
        }
    }
}

TEST(ApplyHandwritingRemoval, FourChannelsLoseAlphaOtherFormsComeBackUnchanged) {
    cv::Mat bgra(50, 50, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const cv::Mat out = _apply_handwriting_removal(bgra, {{0, 0, 0, 50, 50, 0.1}}, {0});
    EXPECT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(out.at<cv::Vec3b>(25, 25), kWhite);

    const cv::Mat grey(50, 50, CV_8UC1, cv::Scalar(0));
    tovi::log::Capture log;
    const cv::Mat same_grey = _apply_handwriting_removal(grey, {{0, 0, 0, 50, 50, 0.1}}, {0});
    // A one-channel page comes back sharing its pixels with the input, not as a copy.
    EXPECT_EQ(same_grey.data, grey.data);
    EXPECT_EQ(_apply_handwriting_removal(cv::Mat(), {}, {0}).empty(), true);
    // Both early returns, for the grey page and for the empty one, still write a log line.
    EXPECT_GE(log.count("블록 제거 처리"), 2);
}

TEST(RemovalCandidates, StrictlyBelowTheThreshold) {
    const std::vector<TextBlock> blocks = {{0, 0, 0, 1, 1, 0.7}, {1, 0, 0, 1, 1, 0.69}, {2, 0, 0, 1, 1, 0.0}};
    // A score equal to the threshold is not a candidate, so 0.7 stays out while 0.69 is in.
    EXPECT_EQ(removal_candidates(blocks, 0.7), (std::set<int>{1, 2}));
    // No score here is below 0, so a threshold of 0 selects nothing, not even the block with score
    // 0.
    EXPECT_EQ(removal_candidates(blocks, 0.0), (std::set<int>{}));
    EXPECT_EQ(removal_candidates(blocks, 0.01), (std::set<int>{2}));
}

// The operations work in stripes of rows; these compare them with OpenCV's
// whole-page calls on pages whose ink, red and blocks fall across stripe
// edges and the page's own edges.
namespace {

cv::Mat reference_turn(const cv::Mat& page, double angle) {
    cv::Size turned;
    // Fills in turned, which warpAffine() needs below. The matrix and size come from the header
    // under test, so this reference checks the pixels; the fixed sizes are checked in the test of
    // the three turns.
    const cv::Mat m = page_rotation_matrix(page.size(), angle, turned);
    cv::Mat out;
    cv::warpAffine(page, out, m, turned, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
    return out;
}

cv::Mat reference_red(const cv::Mat& page, int black_thresh) {
    cv::Mat hsv, low, high, red, grey, dark;
    cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
    // OpenCV keeps 8-bit hue in 0 to 179, and red lies at both ends of it, so it takes two ranges.
    // The upper one asks for more saturation and brightness.
    cv::inRange(hsv, cv::Scalar(0, 30, 20), cv::Scalar(15, 255, 255), low);
    cv::inRange(hsv, cv::Scalar(170, 60, 60), cv::Scalar(180, 255, 255), high);
    cv::bitwise_or(low, high, red);
    // Two rounds with a 5x5 square grow the mask by 4 pixels and shrink it again, which fills gaps
    // of up to 8 pixels, such as a printed stroke crossing the pen. A striped version must see
    // that far beyond its rows.
    cv::morphologyEx(red, red, cv::MORPH_CLOSE, cv::Mat::ones(5, 5, CV_8U), cv::Point(-1, -1), 2);
    cv::dilate(red, red, cv::Mat::ones(3, 3, CV_8U));
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    // Widened by one pixel, like the red mask, so that the soft edge of print under red ink turns
    // black with it.
    cv::dilate(grey <= black_thresh, dark, cv::Mat::ones(3, 3, CV_8U));
    cv::Mat out = page.clone();
    // The two masks share no pixel, so the order of these two fills does not matter.
    out.setTo(cv::Scalar(255, 255, 255), red & ~dark);
    out.setTo(cv::Scalar(0, 0, 0), red & dark);
    return out;
}

cv::Mat reference_shading(const cv::Mat& page, int threshold) {
    cv::Mat grey, out = page.clone();
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    // The grey values come from the untouched page, and a value equal to the threshold is kept.
    out.setTo(cv::Scalar(255, 255, 255), grey > threshold);
    return out;
}

cv::Mat reference_handwriting(const cv::Mat& page, const std::vector<TextBlock>& blocks, const std::set<int>& ids) {
    cv::Mat grey, removal = cv::Mat::zeros(page.size(), CV_8UC1);
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    for (const auto& b : blocks) {
        if (!ids.count(b.id) || b.w <= 0 || b.h <= 0) continue;
        // Each side is widened by 15 pixels and clipped to the page. x2 and y2 may equal the
        // page's size, which cv::rectangle() clips, and otherwise they are part of the filled
        // area.
        const int x1 = std::max(0, b.x - 15), y1 = std::max(0, b.y - 15);
        const int x2 = std::min(page.cols, b.x + b.w + 15), y2 = std::min(page.rows, b.y + b.h + 15);
        if (x2 > x1 && y2 > y1) cv::rectangle(removal, {x1, y1}, {x2, y2}, 255, cv::FILLED);
    }
    cv::Mat final_mask = (grey <= 200) & removal;
    // The opening runs on the union of all blocks, not block by block, so ink that continues from
    // one block into an overlapping one is judged as a whole.
    cv::morphologyEx(final_mask, final_mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}));
    cv::Mat out = page.clone();
    out.setTo(cv::Scalar(255, 255, 255), final_mask);
    return out;
}

// Paper with print, red strokes and pencil, some of it on the stripe edges
// (every 64 rows) and the page's edges; `noisy` makes every pixel random.
cv::Mat marked_page(int w, int h, bool noisy, unsigned seed) {
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(245, 247, 246));
    cv::RNG rng(seed);
    // The upper bound is exclusive, so the values run from 0 to 255.
    if (noisy) rng.fill(page, cv::RNG::UNIFORM, 0, 256);
    for (int k = 0; k < 40; ++k) {
        // Strokes may start up to 10 pixels outside the page, so some are cut by its edges.
        const cv::Point a(rng.uniform(-10, w + 10), rng.uniform(-10, h + 10));
        const cv::Point b = a + cv::Point(rng.uniform(-60, 60), rng.uniform(-60, 60));
        // The strokes take turns: red pen, dark print, and a lighter grey on both sides of the ink
        // limit of 200.
        const cv::Scalar colour = k % 3 == 0 ? cv::Scalar(rng.uniform(0, 90), rng.uniform(0, 90), rng.uniform(160, 256))
                                  : k % 3 == 1 ? cv::Scalar::all(rng.uniform(0, 120))
                                               : cv::Scalar::all(rng.uniform(150, 230));
        cv::line(page, a, b, colour, rng.uniform(1, 8));
    }
    // Rows 63 and 64 are the last of one stripe and the first of the next, as are 127 and 128. On
    // a smaller page, lines below its end are simply clipped.
    for (int y : {63, 64, 127, 128, h - 1}) cv::line(page, {0, y}, {w - 1, y}, cv::Scalar(30, 30, 220), 1);
    // Both rectangles need a tall page, since taking a part that reaches outside a cv::Mat throws.
    if (h > 330) {
        // Print over rows 60 to 68 crosses the red lines at the stripe edge.
        page(cv::Rect(w / 3, 60, 5, 9)).setTo(cv::Scalar(20, 20, 20));
        // Rows 257 to 318 leave one row free at each end of the stripe from 256 to 319, so
        // widening the red mask by one pixel just reaches its first and last rows.
        page(cv::Rect(20, 257, 40, 62)).setTo(cv::Scalar(40, 40, 230));  // a red band just inside a stripe
    }
    return page;
}

}  // namespace

TEST(RotatePageImage, QuarterTurnsAreTheBilinearWarp) {
    const cv::Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {8, 8}, {17, 70}, {130, 67}, {301, 433}, {1240, 1754}};
    // Negative angles and those from 360 up must behave like the warp too, and 30 covers an angle
    // that is not a quarter turn.
    const double angles[] = {90, 180, 270, -90, -180, 360, 450, 30};
    for (const cv::Size& size : sizes) {
        cv::Mat page(size, CV_8UC3);
        cv::randu(page, 0, 256);
        for (double angle : angles) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                         std::to_string(angle));
            EXPECT_TRUE(same(rotate_page_image(page, angle), reference_turn(page, angle)));
        }
    }
    // A part of a larger picture: its rows do not follow each other in memory.
    cv::Mat big(400, 300, CV_8UC3);
    cv::randu(big, 0, 256);
    // The part shares the big picture's memory: each row holds 251 * 3 = 753 bytes, but the next
    // one starts 900 bytes later.
    const cv::Mat part = big(cv::Rect(3, 5, 251, 333));
    for (double angle : {90, 180, 270}) EXPECT_TRUE(same(rotate_page_image(part, angle), reference_turn(part, angle)));
    // Pixels in memory of exactly their size: nothing is read past the last one.
    std::vector<uchar> bytes(static_cast<size_t>(37 * 23 * 3));
    // This cv::Mat only points at the vector's bytes and does not own them, so the vector must
    // outlive it.
    cv::Mat held(23, 37, CV_8UC3, bytes.data());
    cv::randu(held, 0, 256);
    for (double angle : {90, 180, 270}) EXPECT_TRUE(same(rotate_page_image(held, angle), reference_turn(held, angle)));
}

TEST(PageOperations, SameAsTheWholePageOperations) {
    struct Case {
        int w, h;
        // The pages cover many stripes with a short last one, noise, exactly one stripe of 64
        // rows, and a page smaller than the 5x5 square.
        bool noisy;
    } pages[] = {{300, 701, false}, {257, 190, true}, {64, 64, false}, {5, 3, true}};
    unsigned seed = 1;
    for (const auto& c : pages) {
        const cv::Mat page = marked_page(c.w, c.h, c.noisy, seed++);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Used as the black limit for red ink and as the shading limit; 0 and 255 are the ends of
        // the grey range.
        for (int t : {0, 70, 90, 120, 255}) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(same(process_remove_red_ink(page, t), reference_red(page, t)));
            EXPECT_TRUE(same(process_remove_background_shading(page, t), reference_shading(page, t)));
        }
        // Blocks across stripe edges, overlapping, 3 to 5 px apart, in an L,
        // past the page's edges, and one not chosen.
        const std::vector<TextBlock> blocks = {
            {0, 10, 50, 100, 30, 0.1},  {1, 90, 70, 40, 90, 0.1},     {2, 10, 170, 60, 20, 0.1},
            {3, 10, 224, 60, 20, 0.1},  {4, 100, 160, 20, 80, 0.1},   {5, c.w - 20, c.h - 20, 60, 60, 0.1},
            {6, -30, -30, 50, 50, 0.1}, {7, 150, 300, 100, 200, 0.1}, {8, 0, 0, c.w, c.h, 0.1},
        };
        // The sets pick all the partial blocks, the whole page, and a close pair: widened, block 2
        // ends at row 205 and block 3 starts at row 209, which leaves three rows that must stay.
        for (const std::set<int>& ids : {std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}, std::set<int>{8}, std::set<int>{2, 3}})
            EXPECT_TRUE(same(_apply_handwriting_removal(page, blocks, ids), reference_handwriting(page, blocks, ids)));
    }
}
