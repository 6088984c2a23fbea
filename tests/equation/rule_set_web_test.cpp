// The rule-set download against the stand-in web host.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "engine/services/engine_settings.h"
#include "engine/services/web_client.h"
#include "platform/log/process_log.h"
#include "tests/support/equation_support.h"
#include "tests/support/standins.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// kWebOk and kBundled are followed by the version, so prefix plus version shows both which source
// won and which document it delivered.
const char* kTry = "웹에서 토비LaTeX 변환 규칙 직접 로드 시도...";
const char* kWebOk = "웹에서 토비LaTeX 변환 규칙 로드 성공! 버전: ";
const char* kWebFail = "웹에서 토비LaTeX 변환 규칙 로드 실패: ";
const char* kBundled = "번들된 토비LaTeX 변환 규칙 사용! 버전: ";
const char* kAllFail = "모든 토비LaTeX 변환 규칙 로드 방법이 실패했습니다.";

}  // namespace

// One test, so that the cases that share the web root and the server's mode
// never run side by side.
TEST(RuleSetDownload, OrderOfSourcesAgainstTheWebHost) {
    TOVI_REQUIRE_STANDINS(standins);
    const std::filesystem::path root = std::filesystem::path(standins->var("TOVI_WEB_ROOT")) / "latex";
    std::filesystem::create_directories(root);
    // Binary mode keeps the bytes exactly as given, including a byte-order mark. The stream is a
    // temporary, so the file is closed and complete before the next statement can request it.
    const auto serve = [&](const std::string& bytes) {
        std::ofstream(root / "latex_replacements_26.json", std::ios::binary) << bytes;
    };
    const auto unserve = [&] { std::filesystem::remove(root / "latex_replacements_26.json"); };
    const auto mode = [&](const char* json) { standins->mode(Json::parse(json)); };

    TempDir shipped;
    // This version differs from all those served by the web host, so the returned version alone
    // tells which source was used.
    write_file(shipped.path(), "latex_replacements_26.json", R"({"version": "ship-1"})");
    // The worker's web host, as the engine setting FTPUR gives it in the program.
    std::string host = standins->var("TOVI_WEB_HOST");
    // Captures host by reference and reads it at each call, so a case redirects its worker by
    // assigning host beforehand. The qualified name is needed because the lambda hides the support
    // function of the same name.
    const auto make_worker = [&] {
        return tovi::test::make_worker({}, rule_sources(shipped.path(), host, standins->var("TOVI_STANDIN_CA")));
    };
    standins->reset();

    // The server's copy comes first, once per job.
    serve(R"({"version": "web-1", "math_fonts": {"b": "1", "a": "2", "b": "3"}})");
    {
        auto w = make_worker();
        log::Capture cap;
        const Json d = w->load_latex_replacements_from_web_and_bundle();
        EXPECT_EQ(d["version"], "web-1");
        EXPECT_EQ(d["math_fonts"].begin().key(), "b");
        // The duplicate "b" keeps its first place and takes the last value, so downloaded rules
        // keep the file's order just as shipped ones do.
        EXPECT_EQ(d["math_fonts"]["b"], "3");
        EXPECT_TRUE(cap.contains(kTry));
        EXPECT_TRUE(cap.contains(std::string(kWebOk) + "web-1"));
        EXPECT_FALSE(cap.contains(kBundled));
        w->load_latex_replacements_from_web_and_bundle();
        // The pre-pass takes its rules from the document already cached, so the three calls
        // together make one attempt and one request.
        w->수식np처리(U"x");
        EXPECT_EQ(cap.count(kTry), 1);
        const auto reqs = standins->requests("web");
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0]["method"], "GET");
        EXPECT_EQ(reqs[0]["path"], "/latex/latex_replacements_26.json");
    }

    // A server copy with a byte-order mark is still the server's document.
    serve("\xEF\xBB\xBF{\"version\": 7}");
    {
        auto w = make_worker();
        log::Capture cap;
        // The version stays a number in the document and becomes text only for the log.
        EXPECT_EQ(w->load_latex_replacements_from_web_and_bundle()["version"], 7);
        EXPECT_TRUE(cap.contains(std::string(kWebOk) + "7"));
    }

    // An empty object is used but not kept: the next first use downloads again.
    serve("{}");
    {
        auto w = make_worker();
        log::Capture cap;
        EXPECT_TRUE(w->load_latex_replacements_from_web_and_bundle().empty());
        EXPECT_TRUE(cap.contains(std::string(kWebOk) + "unknown"));
        w->load_latex_replacements_from_web_and_bundle();
        EXPECT_EQ(cap.count(kTry), 2);
    }

    // Every kind of server failure falls back to the shipped copy.
    serve(R"({"version": "web-ok"})");
    struct Failure {
        const char* name;
        std::function<void()> arrange;
    };
    // The bodies null and [1,2] are valid JSON, so only the demand for an object turns them down.
    // The wrong shape and the bad template are well-formed objects and fail later, in the shape
    // check.
    const Failure failures[] = {
        {"missing file", [&] { unserve(); }},
        {"status 500", [&] { mode(R"({"service": "web", "mode": "status", "status": 500, "times": 1})"); }},
        {"not JSON", [&] { mode(R"({"service": "web", "mode": "garbage", "times": 1})"); }},
        {"not an object", [&] { mode(R"({"service": "web", "mode": "body", "body": "[1,2]", "times": 1})"); }},
        {"null", [&] { mode(R"({"service": "web", "mode": "body", "body": "null", "times": 1})"); }},
        {"wrong shape", [&] { serve(R"({"normal_mode_replacements": {"normal_mode": ["x"]}})"); }},
        {"bad template", [&] { serve(R"({"normal_mode_replacements": {"mathematical_mode": {"\\a": "\\1"}}})"); }},
        {"untrusted certificate", [&] { host = standins->var("TOVI_BADCERT_HOST"); }},
        {"time-out", [&] { mode(R"({"service": "web", "mode": "stall", "seconds": 8, "times": 1})"); }},
    };
    for (const auto& f : failures) {
        // Undoes what the previous case left behind, which may be a missing file, bad rules or
        // another host. This must come before arrange(), which sets up the new failure, and
        // arrange() before make_worker(), which reads host.
        serve(R"({"version": "web-ok"})");
        standins->reset();
        host = standins->var("TOVI_WEB_HOST");
        f.arrange();
        auto w = make_worker();
        log::Capture cap;
        const auto t0 = std::chrono::steady_clock::now();
        const Json d = w->load_latex_replacements_from_web_and_bundle();
        const auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_EQ(d["version"], "ship-1") << f.name << "\n" << cap.text();
        EXPECT_EQ(cap.count(kWebFail), 1) << f.name;
        EXPECT_TRUE(cap.contains(std::string(kBundled) + "ship-1")) << f.name;
        // The stalled reply lasts 8 seconds, so finishing in under 7 proves that the loader gave
        // up by itself and did not wait for the server.
        EXPECT_LT(took, std::chrono::seconds(7)) << f.name;
        const auto recs = cap.records();
        for (const auto& r : recs) {
            // rfind from position 0 matches only at the start of the message. A web failure is
            // logged as a warning because the shipped copy can still serve; the error level is for
            // when both sources fail.
            if (r.message.rfind(kWebFail, 0) == 0) {
                EXPECT_EQ(r.level, log::Level::warning) << f.name;
            }
        }
    }

    // Neither source: the closing error, and the empty result is not kept.
    standins->reset();
    host = standins->var("TOVI_WEB_HOST");
    unserve();
    // The shipped copy may only go now, since every failure case above falls back to it.
    std::filesystem::remove(shipped.path() / "latex_replacements_26.json");
    {
        auto w = make_worker();
        log::Capture cap;
        EXPECT_TRUE(w->load_latex_replacements_from_web_and_bundle().empty());
        EXPECT_EQ(cap.records().back().message, kAllFail);
        EXPECT_FALSE(w->_cached_latex_data.has_value());
    }
    standins->reset();
}
