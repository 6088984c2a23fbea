// The handwriting preview against the vision stand-in: blocks from the
// service with the preview's "[Vision API]" lines, one request per page and
// opening, and the local search when the service fails.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "platform/log/process_log.h"
#include "tests/support/dialog_support.h"
#include "tests/support/standins.h"

using namespace tovi::cleanup;
using Json = nlohmann::json;

namespace {

// Binary mode hands the bytes over unchanged, so the key file's line breaks reach the JSON as they
// stand.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The vertices are just two opposite corners, top left then bottom right, and the single word
// carries the only confidence figure of the block.
Json block(int x0, int y0, int x1, int y1, double confidence) {
    return {{"boundingBox", {{"vertices", {{{"x", x0}, {"y", y0}}, {{"x", x1}, {"y", y1}}}}}},
            {"paragraphs", {{{"words", {{{"confidence", confidence}}}}}}}};
}

class HandwritingVision : public ::testing::Test {
protected:
    // The skip returns from SetUp and keeps the test body from running, so the tests and helpers
    // below may use s_ without a null check.
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
    }
    VisionSettings settings() const {
        const Json key = {{"type", "service_account"},
                          {"client_email", s_->var("TOVI_VISION_CLIENT_EMAIL")},
                          {"private_key", read_all(s_->var("TOVI_VISION_KEY"))},
                          {"token_uri", s_->var("TOVI_VISION_TOKEN_URL")}};
        VisionSettings v = vision_settings(key.dump(), s_->var("TOVI_VISION_URL"));
        v.ca_bundle = s_->var("TOVI_STANDIN_CA");
        return v;
    }
    // The comparison adds 1 or 0, so requests to any other path under "vision" stay out of the
    // total.
    int annotate_requests() const {
        int n = 0;
        for (const auto& r : s_->requests("vision")) n += r["path"] == "/v1/images:annotate";
        return n;
    }
    const tovi::test::Standins* s_ = nullptr;
};

}  // namespace

TEST_F(HandwritingVision, BlocksFromTheServiceOncePerPage) {
    // The reply has to be in place before the dialog is built, because the constructor already
    // looks for the blocks of page 0.
    s_->control("POST", "/vision/reply",
                {{"reply",
                  {{"responses",
                    {{{"fullTextAnnotation",
                       {{"pages", {{{"blocks", {block(2, 2, 20, 10, 0.95), block(30, 22, 55, 35, 0.3)}}}}}}}}}}}}});
    tovi::log::Capture log;
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(tovi::test::grey_pages(2), "손글씨 제거 설정", &owner, vision_detector(settings()));
    ASSERT_EQ(dlg.canvas()->blocks().size(), 2u);
    // Index 1 is the block at confidence 0.3, which comes up already marked for removal; the one
    // at 0.95 does not.
    EXPECT_EQ(dlg.canvas()->removals(), std::set<int>{1});
    EXPECT_TRUE(log.contains("[Vision API] 블록 감지 시작 (페이지 0)")) << log.text();
    EXPECT_TRUE(log.contains("[Vision API] 최종 블록 2개 감지 완료 (page 0)")) << log.text();
    dlg.show_next_image();
    dlg.show_previous_image();
    // Three showings (page 0, page 1, page 0 again) cost two requests: coming back to page 0
    // reuses its blocks.
    EXPECT_EQ(annotate_requests(), 2);
    dlg.complete_removal();
    EXPECT_EQ(owner.handwriting_config->detected_blocks_cache.at(0).size(), 2u);
    EXPECT_EQ(owner.handwriting_config->page_image_sizes.at(0), std::make_pair(40, 60));
}

TEST_F(HandwritingVision, ServiceErrorFallsBackToTheLocalSearch) {
    // The error sits inside the reply body, in place of an annotation, so it is found only by
    // reading the response.
    s_->control("POST", "/vision/reply", {{"reply", {{"responses", {{{"error", {{"message", "quota"}}}}}}}}});
    tovi::log::Capture log;
    cv::Mat page(200, 300, CV_8UC3, cv::Scalar(255, 255, 255));
    // One black bar on white gives the local search a single thing to find, with its left edge at
    // x 40.
    cv::rectangle(page, cv::Rect(40, 50, 200, 20), cv::Scalar(0, 0, 0), cv::FILLED);
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(PreviewPages({{page, 0}}), "손글씨 제거 설정", &owner, vision_detector(settings()));
    ASSERT_EQ(dlg.canvas()->blocks().size(), 1u);
    EXPECT_EQ(dlg.canvas()->blocks()[0].x, 40);
    // Blocks from the local search start unmarked, unlike the service's low-confidence block in
    // the test above.
    EXPECT_TRUE(dlg.canvas()->removals().empty());
    EXPECT_TRUE(log.contains("[Vision API] API 오류")) << log.text();
}
