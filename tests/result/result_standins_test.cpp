// The result download and the runaway reports against the local stand-ins:
// web host (TOVI_WEB_HOST serving TOVI_WEB_ROOT), the host with an untrusted
// certificate and the SQL gateway.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/result/result_fetch.h"
#include "tests/support/result_support.h"
#include "tests/support/standins.h"

using namespace tovi;
using namespace tovi::test;

namespace {

class ResultStandins : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        // GTEST_SKIP returns from SetUp here, leaving s_ null. The test body is then not run, but
        // TearDown still is, hence its own null check.
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
        clients_ = standin_clients(*s_);
    }
    void TearDown() override {
        // The files outlive the process unless removed; a leftover could answer a later request
        // that expects a 404.
        for (const auto& f : served_) std::filesystem::remove(f);
        if (s_) s_->reset();
    }
    // Serves `body` as /json/<id>.json.
    void serve(const std::string& id, const std::string& body) {
        const auto dir = std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json";
        std::filesystem::create_directories(dir);
        const auto path = dir / (id + ".json");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a conversion asks for it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << body;
        served_.push_back(path);
    }
    void web_mode(nlohmann::json body) const {
        body["service"] = "web";
        body["path"] = "/json/";
        s_->mode(body);
    }
    // INSERT statements the gateway received for runaway reports.
    std::vector<nlohmann::json> reports() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : s_->requests("gateway")) {
            // Picks the reports out by their table name, so other statements sent to the gateway
            // do not upset the count; a request without "sql" is read as empty text.
            if (r.value("sql", "").find("태그토비토비노트무한") != std::string::npos) out.push_back(r);
        }
        return out;
    }

    const tovi::test::Standins* s_ = nullptr;
    Clients clients_;
    std::vector<std::filesystem::path> served_;
};

// Returns the message of a ConversionError. Success yields a text that none of the expected
// messages match, so a conversion that wrongly succeeds fails the check; exceptions of another
// type pass through to the test.
std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const result::ConversionError& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST_F(ResultStandins, DownloadsAndConvertsTheResultFiles) {
    const std::string data = std::string(TOVI_TEST_DATA) + "/ocr/";
    serve("r6-exam", read_file(data + "two_column_exam.json"));
    serve("r6-image", read_file(data + "image_job.json"));
    auto w = make_worker({.sp = 3, .손글 = true}, clients_);
    const auto [groups, 예측단] = w->json변환("r6-exam", 0, 2, 1, "2", "a4", 10, 0, 0, 0);
    const Json want = Json::parse(read_file(data + "two_column_exam.groups.json"));
    // A different count stops the test here, before groups[3] is read.
    ASSERT_EQ(groups.size(), want["groups"].size());
    EXPECT_EQ(예측단, want["예측단"]);
    EXPECT_EQ(u8(groups[3].second[0].text), want["groups"][3]["text"]);

    const auto [text, one] = w->json이미지변환("r6-image", 0, 1, 0, "1", "a4", 10, 0, 0, 0);
    EXPECT_EQ(one, 1);
    EXPECT_TRUE(starts_with(text, U"7. 다음 표를 보고")) << u8(text);

    std::vector<std::string> paths;
    for (const auto& r : s_->requests("web")) paths.push_back(r.value("path", ""));
    // The exact list also shows that each conversion fetched its file once and in call order; a
    // second request would add a path.
    EXPECT_EQ(paths, (std::vector<std::string>{"/json/r6-exam.json", "/json/r6-image.json"}));
}

TEST_F(ResultStandins, FailuresSayWhatWentWrong) {
    auto w = make_worker({}, clients_);
    // Captures w by reference, so the worker assigned further down for the certificate check is
    // the one used from then on.
    auto convert = [&](const std::string& id) {
        return failure_of([&] { w->json변환(id, 0, 1, 0, "2", "a4", 10, 0, 0, 0); });
    };

    EXPECT_NE(convert("r6-missing").find("결과 파일을 받지 못했습니다 (HTTP 404)"), std::string::npos);

    // An error page is an error, also when its body is JSON.
    serve("r6-err", "{\"pages\": []}");
    web_mode({{"mode", "status"}, {"status", 500}, {"body", "{\"error\": \"down\"}"}});
    EXPECT_NE(convert("r6-err").find("결과 파일을 받지 못했습니다 (HTTP 500)"), std::string::npos);

    // The file served as r6-err is still valid JSON; the reply comes from the mode, so the failure
    // must be a parse error and not an HTTP one.
    web_mode({{"mode", "garbage"}});
    EXPECT_NE(convert("r6-err").find("결과 파일이 JSON 형식이 아닙니다"), std::string::npos);

    // The image-mode conversion fails the same way.
    web_mode({{"mode", "normal"}});
    EXPECT_NE(failure_of([&] { w->json이미지변환("r6-missing", 0, 1, 0, "1", "a4", 10, 0, 0, 0); }).find("(HTTP 404)"),
              std::string::npos);

    // A certificate from another CA is refused.
    w = make_worker({}, with_web_host(clients_, s_->var("TOVI_BADCERT_HOST"), s_->var("TOVI_STANDIN_CA")));
    // The file exists, so a missing file cannot be what makes this download fail.
    serve("r6-ok", "{\"pages\": []}");
    const std::string refused = convert("r6-ok");
    // The colon marks a failure without an HTTP answer; a status would appear as "(HTTP ...)" in
    // that place.
    EXPECT_EQ(refused.rfind("결과 파일을 받지 못했습니다: ", 0), 0u) << refused;
    EXPECT_EQ(refused.find(s_->var("TOVI_BADCERT_HOST")), std::string::npos) << "the text names the host: " << refused;
}

TEST_F(ResultStandins, AServerThatNeverAnswersEndsTheConversion) {
    serve("r6-stall", "{\"pages\": []}");
    web_mode({{"mode", "stall"}, {"seconds", 8}});
    // Works on copies: the shorter limits go into a new WebHost, and the fixture's own clients
    // keep theirs.
    WebHostSettings limited = clients_.web->settings();
    limited.result_connect_ms = 1000;
    limited.result_total_ms = 1500;
    Clients clients = clients_;
    clients.web = std::make_shared<WebHost>(limited);
    auto w = make_worker({}, clients);
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = failure_of([&] { w->json변환("r6-stall", 0, 1, 0, "2", "a4", 10, 0, 0, 0); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(failure.rfind("결과 파일을 받지 못했습니다: ", 0), 0u) << failure;
    // The bound lies between the total limit of 1.5 s and the stall of 8 s, so passing means the
    // client's limit ended the wait, not the server.
    EXPECT_LT(seconds, 5.0);
}

// A result file beyond the cap fails at once, without being read whole.
TEST_F(ResultStandins, AnOversizedResultFileEndsTheConversion) {
    serve("r6-huge", "{\"pages\": []}");
    web_mode({{"mode", "huge"}, {"bytes", 3 * 1024 * 1024}});
    WebHostSettings capped = clients_.web->settings();
    capped.result_max_bytes = 2 * 1024 * 1024;
    Clients clients = clients_;
    clients.web = std::make_shared<WebHost>(capped);
    auto w = make_worker({}, clients);
    const std::string failure = failure_of([&] { w->json변환("r6-huge", 0, 1, 0, "2", "a4", 10, 0, 0, 0); });
    EXPECT_EQ(failure, "결과 파일을 받지 못했습니다: 응답이 너무 큼 (r6-huge.json)");
}

TEST_F(ResultStandins, RunawayChoiceCleanUpIsReportedToTheGateway) {
    // A choice tail whose line-break removal keeps forming new breaks.
    const std::string runaway = "(1) a (2) b (3) c (4) d (5) e " + std::string(120, '\\') + std::string(120, 'p');
    // The tail holds 120 backslashes followed by 120 letters p. Removing the "\p" in the middle
    // brings the next backslash and p together, so one pass over the text is never enough.
    Json doc = document({page(1, 1000, {line(runaway, 20, 0, 10, 0, 300, 20)})});
    serve("r6-loop", doc.dump());
    serve("r6-loop-image", Json{{"text", runaway}}.dump());
    auto w = make_worker({.pdfid = "r6-loop"}, clients_);
    // Neither call is wrapped in failure_of: a runaway is reported, yet the conversion must still
    // finish.
    w->json변환("r6-loop", 0, 1, 0, "2", "a4", 10, 0, 0, 0);
    w->json이미지변환("r6-loop-image", 0, 1, 0, "1", "a4", 10, 0, 0, 0);
    const auto seen = reports();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen) {
        EXPECT_EQ(r["sql"], "INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)");
        // Both reports carry the worker's pdfid, also the one from the image job, whose file is
        // r6-loop-image.
        EXPECT_EQ(r["params"], nlohmann::json::array({"r6-loop", "1"}));
        EXPECT_EQ(r["key_ok"], true);
    }
}
