// Pictures from the image host stand-in: cut on request, the page picture
// as the fall-back, and the host's failures.
#include <gtest/gtest.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>

#include "engine/services/image_host.h"
#include "platform/log/process_log.h"
#include "tests/support/hwp_support.h"
#include "tests/support/standins.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

// The box starts at (10, 20) and measures 150 x 100. The tests compare whole request paths, so the
// parameter order matters.
const char* kQuery = "?height=100&width=150&top_left_y=20&top_left_x=10";

class HostPictures : public TypesetFixture {
protected:
    void SetUp() override {
        s = Standins::running();
        if (!s) GTEST_SKIP() << "stand-ins are not running";
        s->reset();
        // The prefix takes the place of RaroDirur in link(), which has no slashes before that
        // word, so the prefix must bring them.
        picture_prefix("//" + s->var(prefix_host()));
        clients.images = std::make_shared<ImageHost>(
            ImageHostSettings{.ca_bundle = s->var("TOVI_STANDIN_CA"), .read_timeout_ms = 1000});
    }
    void TearDown() override {
        // Also runs after a skipped SetUp, when `s` is still null.
        if (s) s->reset();
    }
    std::string link(const std::string& path = "/pages/exam-1.jpg") const {
        return "![](http:400~RaroDirur" + path + kQuery + ")";
    }
    // Paths the web stand-in was asked for.
    std::vector<std::string> asked() const {
        std::vector<std::string> out;
        for (const auto& r : s->requests("web")) out.push_back(r["path"].get<std::string>());
        return out;
    }
    cv::Mat inserted() {
        const auto& pic = test::nth<hwp::mem::Picture>(saved());
        std::vector<unsigned char> bytes(pic.bytes.begin(), pic.bytes.end());
        return cv::imdecode(bytes, cv::IMREAD_COLOR);
    }

    // Virtual so that a derived fixture can choose another host; this works because SetUp runs on
    // the finished object, not from a constructor.
    virtual const char* prefix_host() const { return "TOVI_WEB_HOST"; }
    const Standins* s = nullptr;
    log::Capture logs{log::Level::error};
};

// The single request, with its query, shows that the 150 x 100 picture was cut by the host and not
// here. OpenCV stores blue, green, red, so index 2 is red.
TEST_F(HostPictures, HostCutsTheRegion) {
    type(link());
    const cv::Mat m = inserted();
    EXPECT_EQ(m.size(), cv::Size(150, 100));
    EXPECT_GT(m.at<cv::Vec3b>(5, 5)[2], 200);  // red top-left quarter
    EXPECT_EQ(asked(), std::vector<std::string>{std::string("/pages/exam-1.jpg") + kQuery});
    EXPECT_EQ(logs.text(), "");
}

TEST_F(HostPictures, PageIsCutLocallyAfterAFailedCrop) {
    // Only the first request fails; the second, without the query, brings the whole page, which is
    // then cut to the same 150 x 100.
    s->mode({{"service", "web"}, {"mode", "status"}, {"status", 404}, {"times", 1}});
    type(link());
    EXPECT_EQ(inserted().size(), cv::Size(150, 100));
    EXPECT_EQ(asked(), (std::vector<std::string>{std::string("/pages/exam-1.jpg") + kQuery, "/pages/exam-1.jpg"}));
    EXPECT_EQ(logs.count("이미지 다운로드 오류 (libcurl, ur): "), 1);
}

TEST_F(HostPictures, BothFailuresSkipThePicture) {
    // With no `times`, the page request fails as well. The paragraph break and the text after the
    // link are still typed, and the piece is counted as skipped.
    s->mode({{"service", "web"}, {"mode", "status"}, {"status", 500}});
    type(link() + "뒤");
    EXPECT_EQ(body(), " ¶ 뒤");
    EXPECT_EQ(logs.count("url fallback"), 1);
    EXPECT_EQ(logs.count("이미지 다운로드 최종 실패"), 1);
    EXPECT_EQ(worker().skipped_pieces(), 1);
}

TEST_F(HostPictures, GarbageIsSkipped) {
    // The host does answer here, so the error comes from processing the picture and not from the
    // download.
    s->mode({{"service", "web"}, {"mode", "garbage"}});
    type(link());
    EXPECT_EQ(body(), " ¶ ");
    EXPECT_EQ(logs.count("이미지 처리 중 오류 발생1: "), 1);
}

TEST_F(HostPictures, StallingHostIsGivenUpAfterTheReadTimeOut) {
    // Crop and page may each use up the 1 s read time-out, about 2 s together, still under the 4 s
    // that the host stalls.
    s->mode({{"service", "web"}, {"mode", "stall"}, {"seconds", 4}});
    const auto start = std::chrono::steady_clock::now();
    type(link());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(body(), " ¶ ");
    EXPECT_EQ(logs.count("이미지 다운로드 최종 실패"), 1);
}

TEST_F(HostPictures, DrippingHostIsGivenUpAtTheWholeCallLimit) {
    clients.images = std::make_shared<ImageHost>(
        ImageHostSettings{.ca_bundle = s->var("TOVI_STANDIN_CA"), .read_timeout_ms = 1000, .total_timeout_ms = 1000});
    // A byte every 0.3 s never trips the read time-out.
    s->mode({{"service", "web"}, {"mode", "drip"}, {"seconds", 0.3}, {"body", std::string(40, 'x')}});
    // The 40 bytes would take about 12 s to arrive. Two attempts of 1 s each stay well under the 5
    // s bound, and each logs its own time-out.
    const auto start = std::chrono::steady_clock::now();
    type(link());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(body(), " ¶ ");
    EXPECT_EQ(logs.count("다운로드 시간 초과"), 2);
    EXPECT_EQ(logs.count("이미지 다운로드 최종 실패"), 1);
}

TEST_F(HostPictures, OversizedBodyIsADownloadFailure) {
    clients.images = std::make_shared<ImageHost>(
        ImageHostSettings{.ca_bundle = s->var("TOVI_STANDIN_CA"), .read_timeout_ms = 1000, .max_bytes = 200});
    // Both the crop and the page exceed 200 bytes, hence two messages.
    type(link());
    EXPECT_EQ(body(), " ¶ ");
    EXPECT_EQ(logs.count("그림이 너무 큽니다"), 2);
}

class UntrustedHost : public HostPictures {
    const char* prefix_host() const override { return "TOVI_BADCERT_HOST"; }
};

TEST_F(UntrustedHost, CertificateIsADownloadFailure) {
    type(link());
    EXPECT_EQ(body(), " ¶ ");
    // The crop and the page address each fail once; the shorter text matches both messages but not
    // the final-failure one.
    EXPECT_EQ(logs.count("이미지 다운로드 오류"), 2);
}

}  // namespace
}  // namespace tovi::test
