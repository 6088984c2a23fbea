// Text-block detection against the vision stand-in, and the worker's fresh
// detections through it.

#include "app/cleanup/vision_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/log/process_log.h"
#include "tests/support/cleanup_worker.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;
using Json = nlohmann::json;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test talks to a local service that records requests and gives canned answers. The usual
// order is to set a reply or a failure mode, call the detection, then look at the result, the log
// and the recorded requests. Calling reset() in between starts a new round within the same test.
class VisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        // Skipping in SetUp also keeps the test body from running, so the tests can use s_ without
        // checking it.
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
    }

    // The development key, with the token address and key file given.
    std::string key_json(const std::string& token_uri = "", const std::string& pem_file = "") const {
        // An empty argument selects the value that the test service accepts, so a test replaces
        // just the part it wants to be wrong.
        return Json{{"type", "service_account"},
                    {"client_email", s_->var("TOVI_VISION_CLIENT_EMAIL")},
                    {"private_key", read_file(pem_file.empty() ? s_->var("TOVI_VISION_KEY") : pem_file)},
                    {"token_uri", token_uri.empty() ? s_->var("TOVI_VISION_TOKEN_URL") : token_uri}}
            .dump();
    }
    VisionSettings settings() const { return with_ca(vision_settings(key_json(), s_->var("TOVI_VISION_URL"))); }
    // Adds the certificate bundle of the test service, which https connections to it need. It
    // takes a copy, so the caller's settings stay as they were.
    VisionSettings with_ca(VisionSettings v) const {
        v.ca_bundle = s_->var("TOVI_STANDIN_CA");
        return v;
    }
    void reply(const Json& body) const { s_->control("POST", "/vision/reply", {{"reply", body}}); }
    // Leaves out the token requests, so index 0 is the first picture sent and the size is the
    // number of pictures sent.
    Json annotate_requests() const {
        Json out = Json::array();
        for (const auto& r : s_->requests("vision"))
            if (r["path"] == "/v1/images:annotate") out.push_back(r);
        return out;
    }

    // Gives three corners: top left, top right and bottom right. They are enough to span the box,
    // so the detection must not count on four. An empty confidence list makes a block without
    // words.
    static Json block(int x0, int y0, int x1, int y1, std::vector<double> confidences) {
        Json words = Json::array();
        for (double c : confidences) words.push_back({{"confidence", c}});
        return {
            {"boundingBox", {{"vertices", {{{"x", x0}, {"y", y0}}, {{"x", x1}, {"y", y0}}, {{"x", x1}, {"y", y1}}}}}},
            {"paragraphs", {{{"words", words}}}}};
    }

    const tovi::test::Standins* s_ = nullptr;
};

// The blocks come from the reply that is set, not from this drawing; what matters to the tests is
// the page size.
cv::Mat page(int w, int h) {
    cv::Mat m(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(m, "x^2 + 1", cv::Point(w / 4, h / 2), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0, 0, 0), 4);
    return m;
}

}  // namespace

TEST_F(VisionTest, FindsBlocksNumberedAcrossPages) {
    // One response with two text pages, the first holding two blocks, to show that the numbering
    // does not start again on the second.
    reply({{"responses",
            {{{"fullTextAnnotation",
               {{"pages",
                 {{{"blocks", {block(10, 20, 110, 60, {0.5, 0.25}), block(5, 5, 6, 6, {})}}},
                  {{"blocks", {block(1, 2, 3, 4, {0.9})}}}}}}}}}}});
    tovi::log::Capture log;
    const Detection d = detect_handwriting_blocks_vision_api(page(400, 300), settings());
    ASSERT_EQ(d.status, DetectionStatus::found) << d.reason;
    ASSERT_EQ(d.blocks.size(), 3u);
    // Corners become position and size: 110 - 10 = 100 and 60 - 20 = 40. The confidence is the
    // mean over the words, (0.5 + 0.25) / 2 = 0.375.
    EXPECT_EQ(d.blocks[0], (TextBlock{0, 10, 20, 100, 40, 0.375}));
    // A block without words has nothing to average and must give 0, not a division by zero.
    EXPECT_EQ(d.blocks[1].confidence, 0.0);
    EXPECT_EQ(d.blocks[2].id, 2);
    EXPECT_TRUE(log.contains("[Vision API Worker] 최종 블록 3개 감지 완료")) << log.text();

    const Json seen = s_->requests("vision");
    // The token is fetched first and the picture sent second, with no further request.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"], "/token");
    EXPECT_EQ(seen[0]["claims"]["iss"], s_->var("TOVI_VISION_CLIENT_EMAIL"));
    EXPECT_EQ(seen[1]["features"], Json::parse(R"([{"type":"DOCUMENT_TEXT_DETECTION"}])"));
    EXPECT_EQ(seen[1]["size"], Json::parse("[400, 300]"));
    // Nothing secret in the log.
    for (const char* secret : {"PRIVATE KEY", "standin-", "eyJ"}) EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(VisionTest, LargePagesAreScaledAndCoordinatesScaledBack) {
    reply({{"responses", {{{"fullTextAnnotation", {{"pages", {{{"blocks", {block(100, 40, 200, 80, {0.9})}}}}}}}}}}});
    tovi::log::Capture log;
    const Detection d = detect_handwriting_blocks_vision_api(page(5000, 7000), settings());
    ASSERT_EQ(d.status, DetectionStatus::found) << d.reason;
    // The scale is 4096 / 7000 = 0.58514. Going back, 100 / 0.58514 = 170.9, cut to 170.
    EXPECT_EQ(d.blocks[0].x, 170);
    // 5000 * 0.58514 = 2925.7 is cut to 2925, while the long side lands exactly on 4096.
    EXPECT_EQ(annotate_requests()[0]["size"], Json::parse("[2925, 4096]"));
    EXPECT_TRUE(log.contains("[Vision API Worker] 이미지 리사이즈: 5000x7000 -> 2925x4096 (scale: 0.585)"))
        << log.text();

    s_->reset();
    // A second capture, because the first one already holds the resize line that must be absent
    // here.
    tovi::log::Capture square;
    const Detection same = detect_handwriting_blocks_vision_api(page(4096, 4096), settings());
    // reset() also dropped the reply set above, so the service answers that there is no text.
    EXPECT_EQ(same.status, DetectionStatus::none);
    // A side of exactly 4096 is still allowed and goes out unscaled.
    EXPECT_EQ(annotate_requests()[0]["size"], Json::parse("[4096, 4096]"));
    EXPECT_FALSE(square.contains("리사이즈"));
}

TEST_F(VisionTest, OversizedJpegIsSentAgainAtLowerQuality) {
    cv::Mat noisy(600, 800, CV_8UC3);
    // Noise compresses badly, so a lower quality makes the JPEG clearly smaller.
    cv::randu(noisy, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<unsigned char> q95;
    // Encodes as the detection is expected to, which gives the exact size to put the limit just
    // below or right at.
    cv::imencode(".jpg", noisy, q95, {cv::IMWRITE_JPEG_QUALITY, 95});
    VisionSettings small = settings();
    small.max_jpeg_bytes = q95.size() - 1;
    tovi::log::Capture log;
    detect_handwriting_blocks_vision_api(noisy, small);
    EXPECT_TRUE(log.contains("[Vision API Worker] 이미지가 너무 큼, 품질 낮춤...")) << log.text();
    const Json sent = annotate_requests();
    // The size is checked before sending: the oversized version does not reach the service, so one
    // request is recorded and not two.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LT(sent[0]["jpeg_bytes"].get<size_t>(), q95.size());

    s_->reset();
    // The limit is inclusive: a JPEG of exactly this many bytes goes out at quality 95.
    small.max_jpeg_bytes = q95.size();
    detect_handwriting_blocks_vision_api(noisy, small);
    EXPECT_EQ(annotate_requests()[0]["jpeg_bytes"].get<size_t>(), q95.size()) << "at the limit quality 95 is sent";
}

TEST_F(VisionTest, FailuresGiveNoBlocksAndAReason) {
    const std::string other_key = TOVI_TEST_DATA "/cleanup/other_service_account.pem";
    const std::string url = s_->var("TOVI_VISION_URL");
    const std::string token_url = s_->var("TOVI_VISION_TOKEN_URL");
    std::string localhost_token = token_url;
    // The address still reaches the same service, but it no longer equals the audience that the
    // service expects, so the signed request is refused.
    localhost_token.replace(localhost_token.find("127.0.0.1"), 9, "localhost");
    // The last field tells how far a case gets: 0 means it stopped at the key, the token or the
    // address, 1 that the picture was sent. Modes limited to the path /v1/ leave the token request
    // working, so those failures come from the annotate call.
    struct Case {
        const char* name;
        std::string glool;
        std::string url;
        Json mode;  // null: none
        const char* reason;
        int annotate_requests;
    } cases[] = {
        {"empty key", "", url, nullptr, "서비스 계정 키가 비어 있습니다", 0},
        {"not JSON", "{oops", url, nullptr, "서비스 계정 키: JSON 형식이 아닙니다", 0},
        {"key the service refuses", key_json("", other_key), url, nullptr, "토큰 발급 거부: HTTP 400", 0},
        {"token for another audience", key_json(localhost_token), url, nullptr, "토큰 발급 거부: HTTP 400", 0},
        {"key without RSA private key",
         Json{{"client_email", "a@b.example"}, {"private_key", "junk"}, {"token_uri", token_url}}.dump(), url, nullptr,
         "서비스 계정 키의 private_key가 RSA 개인 키가 아닙니다", 0},
        {"token endpoint down",
         key_json(),
         url,
         {{"service", "vision"}, {"mode", "status"}, {"status", 503}, {"path", "/token"}},
         "토큰 발급 거부: HTTP 503",
         0},
        {"annotate error status",
         key_json(),
         url,
         {{"service", "vision"}, {"mode", "status"}, {"status", 500}, {"path", "/v1/"}},
         "HTTP 500",
         1},
        {"garbage reply",
         key_json(),
         url,
         {{"service", "vision"}, {"mode", "garbage"}, {"path", "/v1/"}},
         "annotate 응답: JSON 형식이 아닙니다",
         1},
        {"plain http address", key_json(), "http://127.0.0.1:9/v1/images:annotate", nullptr,
         "통신 실패: https 주소가 아님", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the mode and the recorded requests of the previous case; without it the counts
        // would add up. The mode must therefore be set after it.
        s_->reset();
        if (!c.mode.is_null()) s_->mode(c.mode);
        tovi::log::Capture log;
        // A malformed key does not stop the settings from being built; the error comes out as a
        // failed detection.
        const Detection d =
            detect_handwriting_blocks_vision_api(page(200, 100), with_ca(vision_settings(c.glool, c.url)));
        EXPECT_EQ(d.status, DetectionStatus::failed);
        EXPECT_TRUE(d.blocks.empty());
        EXPECT_EQ(d.reason, c.reason);
        // The failure is logged exactly once, not at several levels.
        EXPECT_EQ(log.count("Vision API Worker 블록 감지 오류: "), 1) << log.text();
        // An expected count of 1 also shows that a failed annotate call is not repeated.
        EXPECT_EQ(static_cast<int>(annotate_requests().size()), c.annotate_requests);
        for (const char* secret : {"PRIVATE KEY", "standin-", "eyJ"}) EXPECT_FALSE(log.contains(secret)) << secret;
    }
}

TEST_F(VisionTest, ServiceErrorsAndEmptyAnswers) {
    tovi::log::Capture log;
    // The error sits inside an otherwise normal reply, so checking the HTTP status alone would
    // take it for a page without text.
    reply({{"responses", {{{"error", {{"code", 3}, {"message", "Bad image data."}}}}}}});
    Detection d = detect_handwriting_blocks_vision_api(page(200, 100), settings());
    EXPECT_EQ(d.status, DetectionStatus::failed);
    EXPECT_EQ(d.reason, "API 오류: Bad image data.");
    EXPECT_TRUE(log.contains("[Vision API Worker] API 오류: Bad image data."));

    s_->reset();  // default reply: no text
    d = detect_handwriting_blocks_vision_api(page(200, 100), settings());
    // No text is a result of its own, apart from failure: the service answered and found nothing.
    EXPECT_EQ(d.status, DetectionStatus::none);
    EXPECT_TRUE(log.contains("[Vision API Worker] full_text_annotation이 없음 (텍스트가 감지되지 않음)"));
}

TEST_F(VisionTest, StallEndsAtTheTimeOut) {
    // Only the annotate path stalls, so the token arrives at once and the time measured is that of
    // the picture request.
    s_->mode({{"service", "vision"}, {"mode", "stall"}, {"seconds", 5}, {"path", "/v1/"}});
    VisionSettings quick = settings();
    quick.timeout_ms = 1000;
    const auto t0 = std::chrono::steady_clock::now();
    const Detection d = detect_handwriting_blocks_vision_api(page(200, 100), quick);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(d.status, DetectionStatus::failed);
    // The bound lies between the time-out of 1 s and the stall of 5 s: slow machines have room,
    // yet waiting out the stall would fail.
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    // Only the start is compared, because the text after it depends on how the connection failed.
    EXPECT_EQ(d.reason.rfind("통신 실패: ", 0), 0u) << d.reason;
}

TEST_F(VisionTest, PreviewLogLinesNameThePage) {
    tovi::log::Capture log;
    reply({{"responses", {{{"fullTextAnnotation", {{"pages", {{{"blocks", {block(1, 1, 5, 5, {0.9})}}}}}}}}}}});
    // The last argument replaces the default log tag and gives the page number that the lines must
    // mention.
    detect_handwriting_blocks_vision_api(page(200, 100), settings(), {"[Vision API]", 3});
    EXPECT_TRUE(log.contains("[Vision API] 블록 감지 시작 (페이지 3)")) << log.text();
    EXPECT_TRUE(log.contains("[Vision API] 최종 블록 1개 감지 완료 (page 3)")) << log.text();
    // An empty key fails before any request, which makes it a simple way to see the error line.
    // That line carries the tag without its brackets and the page number in front of the reason.
    detect_handwriting_blocks_vision_api(page(200, 100), vision_settings("", ""), {"[Vision API]", 4});
    EXPECT_TRUE(log.contains("Vision API 블록 감지 오류 (page 4): 서비스 계정 키가 비어 있습니다")) << log.text();
}

TEST_F(VisionTest, WorkerDetectsFreshlyThroughTheService) {
    // The ink patch lies where the service reports a block of low confidence (case D),
    // and a failing service leaves the page as it was with a warning.
    struct Case {
        const char* name;
        Json mode;
        bool removed;
        bool success;
    } cases[] = {
        {"found", nullptr, true, true},
        {"service fails", {{"service", "vision"}, {"mode", "status"}, {"status", 500}, {"path", "/v1/"}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        // The reply is set in both cases, so in the second one only the failing status keeps the
        // block from being found.
        reply({{"responses",
                {{{"fullTextAnnotation", {{"pages", {{{"blocks", {block(100, 100, 150, 120, {0.3})}}}}}}}}}}});
        if (!c.mode.is_null()) s_->mode(c.mode);
        tovi::test::TempDir dir;
        cv::Mat inked(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
        // The ink covers x 105 to 144 and y 105 to 114, wholly inside the reported block of 100 to
        // 150 by 100 to 120.
        inked(cv::Rect(105, 105, 40, 10)).setTo(cv::Scalar(0, 0, 0));
        const std::string in = (dir.path() / "scan.png").string();
        ASSERT_TRUE(cv::imwrite(in, inked));
        WorkerContext ctx;
        ctx.utility_folder = QString::fromStdString(dir.path().string());
        ctx.vision = settings();
        // Switch 26 is the only one on, so a change to the patch cannot come from another clean-up
        // step.
        const auto run = tovi::test::run_worker({in}, {{24, false}, {25, false}, {26, true}, {27, false}}, ctx);
        ASSERT_EQ(run.finished.size(), 1u);
        // A failed detection makes the run report no success, although the PDF read below must
        // still have been written.
        EXPECT_EQ(run.finished[0].first, c.success) << run.finished[0].second;
        const auto pages = tovi::test::read_test_pdf((dir.path() / "토비토비유틸" / "처리완료_scan.pdf").string());
        ASSERT_EQ(pages.size(), 1u);
        cv::Mat grey;
        cv::cvtColor(tovi::test::decoded_image(pages[0]), grey, cv::COLOR_BGR2GRAY);
        // Measures 2 px inside the edge of the ink on each side, so that JPEG blur at the border
        // does not count. The limits of 240 and 30 leave room for compression around pure white
        // and pure black.
        const double patch = cv::mean(grey(cv::Rect(107, 107, 36, 6)))[0];
        if (c.removed)
            EXPECT_GT(patch, 240);
        else
            EXPECT_LT(patch, 30);
    }
}
