// The page operations against the cases their rules give.

#include "app/cleanup/page_ops.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/log/process_log.h"

using namespace tovi::cleanup;

namespace {

const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kBlack(0, 0, 0);

cv::Mat white(int w, int h) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(255, 255, 255)); }

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A page of every grey value 0..255 in its columns, plus colours.
cv::Mat ramp() {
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
    EXPECT_EQ(half.at<cv::Vec3b>(1754, 1240), kBlack);
}

TEST(RotatePageImage, QuarterTurnIsCounterClockwiseAndZeroIsACopy) {
    cv::Mat page = white(2480, 3508);
    page(cv::Rect(0, 0, 40, 40)).setTo(cv::Scalar(0, 0, 0));  // mark the top-left corner
    const cv::Mat turned = rotate_page_image(page, 90);
    ASSERT_EQ(turned.size(), cv::Size(3508, 2480));
    // Counter-clockwise: the top-left corner goes to the bottom left.
    EXPECT_EQ(turned.at<cv::Vec3b>(2460, 20), kBlack);
    EXPECT_EQ(turned.at<cv::Vec3b>(20, 20), kWhite);
    EXPECT_EQ(turned.at<cv::Vec3b>(2460, 3490), kWhite);

    const cv::Mat same_page = rotate_page_image(page, 0);
    EXPECT_TRUE(same(same_page, page));
    EXPECT_NE(same_page.data, page.data);
}

TEST(RemoveBackgroundShading, ThresholdsAtTheEnds) {
    const cv::Mat page = ramp();
    const cv::Mat before = page.clone();
    EXPECT_TRUE(same(process_remove_background_shading(page, 255), page));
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
    const cv::Mat out = process_remove_background_shading(page, 210);
    for (int x : {209, 210}) EXPECT_EQ(out.at<cv::Vec3b>(0, x), page.at<cv::Vec3b>(0, x)) << x;
    for (int x : {211, 255}) EXPECT_EQ(out.at<cv::Vec3b>(0, x), kWhite) << x;
}

TEST(RemoveRedInk, PureRedPatchByThreshold) {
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
        EXPECT_EQ(cv::countNonZero(out.reshape(1) != 255) / 3, c.patch == kBlack ? 22 * 22 : 0);
    }
}

TEST(RemoveRedInk, DarkPrintUnderLightRedTurnsBlackAndPaleRedGoes) {
    cv::Mat page = white(80, 40);
    page(cv::Rect(10, 10, 60, 8)).setTo(cv::Scalar(120, 120, 250));  // light red pen, grey ~157
    page(cv::Rect(30, 5, 3, 30)).setTo(cv::Scalar(40, 40, 40));      // a printed stroke crossing it
    page(cv::Rect(60, 30, 5, 5)).setTo(cv::Scalar(40, 40, 40));      // print away from the pen
    const cv::Mat out = process_remove_red_ink(page, 90);
    EXPECT_EQ(out.at<cv::Vec3b>(14, 15), kWhite);
    EXPECT_EQ(out.at<cv::Vec3b>(14, 31), kBlack);
    EXPECT_EQ(out.at<cv::Vec3b>(14, 29), kBlack) << "next to the stroke";
    EXPECT_EQ(out.at<cv::Vec3b>(32, 62), page.at<cv::Vec3b>(32, 62)) << "print without red keeps its colour";
}

TEST(RemoveRedInk, PageWithoutRedIsUnchanged) {
    cv::Mat page = white(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) page.at<cv::Vec3b>(y, x) = cv::Vec3b(200 + x % 50, 100 + y, 60);  // blue/cyan
    for (int t : {0, 90, 255}) EXPECT_TRUE(same(process_remove_red_ink(page, t), page)) << t;
}

TEST(ApplyHandwritingRemoval, NothingChosenOrUnknownIdsChangeNothing) {
    cv::Mat page = white(300, 300);
    page(cv::Rect(100, 100, 50, 20)).setTo(cv::Scalar(0, 0, 0));
    const std::vector<TextBlock> blocks = {{0, 100, 100, 50, 20, 0.2}};
    EXPECT_TRUE(same(_apply_handwriting_removal(page, blocks, {}), page));
    EXPECT_TRUE(same(_apply_handwriting_removal(page, blocks, {7}), page));
}

TEST(ApplyHandwritingRemoval, WidenedRectangleWithBothEndsIncluded) {
    // Dark ink everywhere; ink of grey 201 in a strip that must survive.
    cv::Mat page(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    page(cv::Rect(120, 0, 10, 400)).setTo(cv::Scalar(201, 201, 201));
    tovi::log::Capture log;
    const cv::Mat out = _apply_handwriting_removal(page, {{3, 100, 100, 50, 20, 0.1}}, {3});
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    // The opening trims single corner pixels only; the edges of the rectangle stand.
    EXPECT_EQ(grey.at<uchar>(100, 85), 255);
    EXPECT_EQ(grey.at<uchar>(100, 165), 255);
    EXPECT_EQ(grey.at<uchar>(85, 100), 255);
    EXPECT_EQ(grey.at<uchar>(135, 100), 255);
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
    const std::vector<TextBlock> blocks = {
        {0, 216, 10, 20, 20, 0.1},  // 16 px beyond the right edge: x1 = 201 > W
        {1, 10, 10, 0, 5, 0.1},     // no width
        {2, 210, 40, 30, 20, 0.1},  // 10 px beyond: reaches the last columns
    };
    const cv::Mat out = _apply_handwriting_removal(page, blocks, {0, 1, 2});
    EXPECT_TRUE(log.contains("블록 0 좌표 오류: x1=201, y1=0, x2=200, y2=45")) << log.text();
    EXPECT_TRUE(log.contains("블록 1 크기 오류: w=0, h=5")) << log.text();
    EXPECT_TRUE(log.contains("전체 3개 중 1개 블록 제거 (removal_ids: 3개)")) << log.text();
    EXPECT_EQ(out.at<cv::Vec3b>(50, 199), kWhite);
    EXPECT_EQ(out.at<cv::Vec3b>(50, 196), kWhite);
    EXPECT_EQ(out.at<cv::Vec3b>(50, 194), kBlack);
}

TEST(ApplyHandwritingRemoval, HairlinesStayThickLinesGo) {
    struct Case {
        int width;
        bool stays;
    } cases[] = {{1, true}, {2, true}, {3, false}, {5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        cv::Mat page = white(200, 200);
        page(cv::Rect(50, 80, 100, c.width)).setTo(cv::Scalar(0, 0, 0));
        const cv::Mat out = _apply_handwriting_removal(page, {{0, 40, 40, 120, 120, 0.1}}, {0});
        const int left = cv::countNonZero(out.reshape(1) != 255) / 3;
        if (c.stays) {
            EXPECT_TRUE(same(out, page));
        } else {
            // Only the single corner pixels at the line's two ends survive the opening.
            EXPECT_EQ(left, 4);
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
    EXPECT_EQ(same_grey.data, grey.data);
    EXPECT_EQ(_apply_handwriting_removal(cv::Mat(), {}, {0}).empty(), true);
    EXPECT_GE(log.count("블록 제거 처리"), 2);
}

TEST(RemovalCandidates, StrictlyBelowTheThreshold) {
    const std::vector<TextBlock> blocks = {{0, 0, 0, 1, 1, 0.7}, {1, 0, 0, 1, 1, 0.69}, {2, 0, 0, 1, 1, 0.0}};
    EXPECT_EQ(removal_candidates(blocks, 0.7), (std::set<int>{1, 2}));
    EXPECT_EQ(removal_candidates(blocks, 0.0), (std::set<int>{}));
    EXPECT_EQ(removal_candidates(blocks, 0.01), (std::set<int>{2}));
}
