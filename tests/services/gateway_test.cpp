#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/services/sql_gateway.h"
#include "platform/log/process_log.h"
#include "tests/support/standins.h"

using tovi::Json;

namespace {

// The gateway client pointed at the stand-in gateway, in normal mode
// (mysqll and inflo forward to the process's own client of this class).
class Gateway : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
        point_at(s_->var("TOVI_GATEWAY_URL"));
    }
    void TearDown() override {
        if (s_) s_->reset();
    }
    void point_at(const std::string& url, const std::string& key = "") {
        gateway_.emplace(tovi::GatewaySettings{.url = url,
                                               .key = key.empty() ? s_->var("TOVI_GATEWAY_KEY") : key,
                                               .timeout_s = 5,
                                               .ca_bundle = s_->var("TOVI_STANDIN_CA")});
    }
    // Valid only after point_at. SetUp calls it, and a skipped test never gets to its body.
    const tovi::SqlGateway& gw() const { return *gateway_; }
    void mode(Json body) const {
        body["service"] = "gateway";
        s_->mode(nlohmann::json::parse(body.dump()));
    }
    // Nothing secret or caller-supplied may reach the log.
    void expect_clean(const tovi::log::Capture& log, const std::vector<std::string>& values) const {
        // Reported without the log's text, which would show what leaked.
        EXPECT_FALSE(log.contains(s_->var("TOVI_GATEWAY_KEY"))) << "the log holds the gateway key";
        EXPECT_FALSE(log.contains(s_->var("TOVI_GATEWAY_URL"))) << "the log holds the gateway address";
        for (const auto& v : values) EXPECT_FALSE(log.contains(v)) << "the log holds a parameter value";
    }

    const tovi::test::Standins* s_ = nullptr;
    std::optional<tovi::SqlGateway> gateway_;
};

using Clock = std::chrono::steady_clock;
// The steady clock is not moved by changes to the system time, so the measured waits stay right.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

TEST_F(Gateway, RowsComeBackWithTypedParameters) {
    tovi::log::Capture log;
    // One parameter of each kind: integer, text, null and floating point. The text holds quote
    // marks, which would break the statement if it were pasted in.
    const auto rows = gw().query("SELECT ? AS n, ? AS t, ? AS z, ? AS f", Json::array({7, "토비 '값'", nullptr, 2.5}));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    // The number must come back as a number, since a JSON "7" does not equal 7.
    EXPECT_EQ((*rows)[0]["n"], 7);
    EXPECT_EQ((*rows)[0]["t"], "토비 '값'");
    EXPECT_TRUE((*rows)[0]["z"].is_null());
    EXPECT_DOUBLE_EQ((*rows)[0]["f"].get<double>(), 2.5);
    EXPECT_TRUE(log.records().empty()) << log.text();

    const auto seen = s_->requests("gateway");
    ASSERT_EQ(seen.size(), 1u);
    // The statement arrives with its question marks unfilled, and the values travel beside it.
    EXPECT_EQ(seen[0]["sql"], "SELECT ? AS n, ? AS t, ? AS z, ? AS f");
    EXPECT_EQ(seen[0]["params"], nlohmann::json::parse(R"([7, "토비 '값'", null, 2.5])"));
    EXPECT_EQ(seen[0]["key_ok"], true);
}

TEST_F(Gateway, NoParametersAreSentAsNull) {
    const auto rows = gw().query("SELECT 1 AS one");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, Json::parse(R"([{"one": 1}])"));
    const auto seen = s_->requests("gateway");
    ASSERT_EQ(seen.size(), 1u);
    // Tells a null that was sent from a key that was left out. It also comes first because reading
    // an absent key of a constant JSON object is not allowed.
    EXPECT_TRUE(seen[0].contains("params"));
    EXPECT_TRUE(seen[0]["params"].is_null());
}

TEST_F(Gateway, EmptyListIsAResultNotTheNoResultValue) {
    tovi::log::Capture log;
    // The condition becomes 1 = 0, which matches no row.
    const auto rows = gw().query("SELECT 1 AS one FROM DUAL WHERE 1 = ?", Json::array({0}));
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->is_array());
    EXPECT_TRUE(rows->empty());
    EXPECT_TRUE(log.records().empty()) << log.text();
}

// Every reply that is not an array, and every failure, gives no result with
// one warning that names neither the key nor the values.
TEST_F(Gateway, OtherRepliesGiveNoResultAndOneWarning) {
    // The sql member has a default, so only the row that needs a failing statement names its own.
    // In the status 500 row the body is a valid list, which shows that the status decides before
    // the body does.
    struct Case {
        const char* name;
        Json mode;  // {} for normal mode
        const char* warning;
        const char* sql = "SELECT ? AS v";
    } cases[] = {
        {"null", {{"mode", "body"}, {"body", "null"}}, "null 응답"},
        {"object", {{"mode", "body"}, {"body", R"({"error": "Unknown column"})"}}, "배열이 아닌 응답 (object)"},
        {"number", {{"mode", "body"}, {"body", "5"}}, "배열이 아닌 응답 (number)"},
        {"status 500 with a list", {{"mode", "status"}, {"status", 500}, {"body", "[{\"n\": 1}]"}}, "상태 500"},
        {"html", {{"mode", "garbage"}}, "JSON이 아닌 응답 (상태 200)"},
        // Deep enough to exhaust the caller's stack once parsed and copied.
        {"a 200 KB reply nested too deeply",
         {{"mode", "body"}, {"body", std::string(200 * 1024, '[')}},
         "JSON이 아닌 응답 (상태 200)"},
        {"sql error", {}, "상태 500", "SELECT nope FROM no_such_table_x WHERE a = ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        if (!c.mode.empty()) mode(c.mode);
        tovi::log::Capture log;
        const auto rows = gw().query(c.sql, Json::array({"비밀값-42"}));
        EXPECT_FALSE(rows.has_value());
        const auto records = log.records();
        // ASSERT stops the test when the count is wrong, because records[0] is read below.
        ASSERT_EQ(records.size(), 1u) << log.text();
        EXPECT_EQ(records[0].level, tovi::log::Level::warning);
        EXPECT_NE(records[0].message.find(c.warning), std::string::npos) << records[0].message;
        expect_clean(log, {"비밀값-42"});
    }
}

TEST_F(Gateway, AnArrayOfAnotherShapeIsStillTheResult) {
    mode({{"mode", "body"}, {"body", "[1, 2]"}});
    const auto rows = gw().query("SELECT 1");
    ASSERT_TRUE(rows.has_value());
    // The elements are numbers, not row objects, and still pass through. A caller that expects
    // objects has to check them itself.
    EXPECT_EQ(*rows, Json::array({1, 2}));
}

TEST_F(Gateway, WrongKeyGivesNoResult) {
    point_at(s_->var("TOVI_GATEWAY_URL"), "wrong-key");
    EXPECT_FALSE(gw().query("SELECT 1").has_value());
    const auto seen = s_->requests("gateway");
    // One request shows that the refusal came from the server and that the client did not try
    // again.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["key_ok"], false);
}

// A server that stalls, drips or floods is given up within the limits: the
// wait limit of 5 s on a stalled or crawling reply, the reply cap at once.
TEST_F(Gateway, SlowOrHugeRepliesGiveNoResultWithinTheLimits) {
    // Both bounds are in seconds. The stall of 8 s must be cut near the 5 s limit, so it has to
    // end between 4.5 and 5.7 s, while the huge reply has a lower bound of 0 because it may end at
    // once.
    struct Case {
        const char* name;
        Json mode;
        double at_least, below;
        const char* warning;
    } cases[] = {
        {"stall", {{"mode", "stall"}, {"seconds", 8}}, 4.5, 5.7, "응답 대기 시간 초과"},
        // One byte every 2 s of a valid reply: done after 14 s without a rate limit.
        {"drip", {{"mode", "drip"}, {"seconds", 2}, {"body", "[     ]"}}, 4.5, 6.5, "응답 대기 시간 초과"},
        {"huge", {{"mode", "huge"}, {"bytes", 40 * 1024 * 1024}}, 0, 3, "응답이 너무 큼"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        mode(c.mode);
        tovi::log::Capture log;
        // Taken after the reset and mode calls, so their time is not counted.
        const auto start = Clock::now();
        EXPECT_FALSE(gw().query("SELECT 1").has_value());
        const double took = seconds_since(start);
        EXPECT_GE(took, c.at_least);
        EXPECT_LT(took, c.below);
        // The shared beginning and the cause are each counted once, so a second warning for the
        // same call would fail here.
        EXPECT_EQ(log.count("SQL 게이트웨이 결과 없음"), 1) << log.text();
        EXPECT_EQ(log.count(c.warning), 1) << log.text();
    }
}

TEST_F(Gateway, UntrustedCertificateGivesNoResult) {
    point_at("https://" + s_->var("TOVI_BADCERT_HOST") + "/sql_gateway.php");
    tovi::log::Capture log;
    EXPECT_FALSE(gw().query("SELECT 1").has_value());
    // The warning speaks of a failed request, not of a status, because no reply was accepted.
    EXPECT_EQ(log.count("SQL 게이트웨이 결과 없음: 요청 실패"), 1) << log.text();
}

TEST_F(Gateway, NoAddressOrNoServerGivesNoResultAtOnce) {
    point_at("");
    auto start = Clock::now();
    EXPECT_FALSE(gw().query("SELECT 1").has_value());
    // Half a second is far below the 5 s timeout, so the client cannot have waited for anything.
    // The next check shows that no request arrived either.
    EXPECT_LT(seconds_since(start), 0.5);
    EXPECT_TRUE(s_->requests("gateway").empty());

    point_at("https://127.0.0.1:1/sql_gateway.php");  // nothing listens there
    start = Clock::now();
    EXPECT_FALSE(gw().query("SELECT 1").has_value());
    // The bound is the 5 s timeout with half a second to spare.
    EXPECT_LT(seconds_since(start), 5.5);
}

TEST_F(Gateway, InfloWritesTheJobAndTagAndIgnoresOutages) {
    s_->reseed();
    gw().report_runaway("2024_01_02_abc", "2");
    const auto seen = s_->requests("gateway");
    // Guards the calls to back() below, which need at least one request.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back()["sql"], "INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)");
    EXPECT_EQ(seen.back()["params"], nlohmann::json::parse(R"(["2024_01_02_abc", "2"])"));
    // Reads the row back to show that it was stored. Exactly one row is expected, so a row left
    // over with the same pdfid would fail the comparison.
    const auto rows = gw().query("SELECT `pdfid`, `id` FROM `태그토비토비노트무한` WHERE `pdfid` = ?",
                                 Json::array({"2024_01_02_abc"}));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, Json::parse(R"([{"pdfid": "2024_01_02_abc", "id": "2"}])"));

    point_at("https://127.0.0.1:1/sql_gateway.php");
    // The method returns nothing, so a caller cannot learn that the report was lost.
    gw().report_runaway("2024_01_02_abc", "1");  // returns normally
}

// Workers query at the same time: each call gets its own answer.
TEST_F(Gateway, ConcurrentCallsEachGetTheirOwnRows) {
    constexpr int kThreads = 8;
    constexpr int kEach = 6;
    // Each thread counts in its own slot, so no lock is needed, and the totals are read only after
    // the joins.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Unique over all the threads because kEach is below 100: thread 3 at step 2 sends
                // 302 and "w302". An answer that went to another call would therefore show.
                const int n = t * 100 + i;
                const auto rows = gw().query("SELECT ? AS n, ? AS t", Json::array({n, "w" + std::to_string(n)}));
                // The order matters: a missing result or a wrong row count ends the test before
                // the first row is read.
                if (!rows || rows->size() != 1 || (*rows)[0]["n"] != n || (*rows)[0]["t"] != "w" + std::to_string(n))
                    ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    // All 8 times 6 calls, 48 in total, must have reached the server, with none dropped or
    // repeated.
    EXPECT_EQ(s_->requests("gateway").size(), static_cast<size_t>(kThreads * kEach));
}
