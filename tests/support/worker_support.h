#pragma once
// Shared set-up of the worker tests against the stand-ins: the engine pointed
// at them, job rows of a test member, scripted OCR status replies, a clock
// whose waits cost nothing, and the workers' signals collected in order.

#include <gtest/gtest.h>

#include <QString>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/services/clients.h"
#include "engine/services/engine_settings.h"
#include "engine/services/sql_gateway.h"
#include "engine/workers/worker_clock.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

namespace tovi::test {

// A clock for the workers: sleeps are recorded, not slept; `now` moves with
// them; the random factor is fixed.
struct FakeClock {
    std::shared_ptr<std::vector<double>> sleeps = std::make_shared<std::vector<double>>();
    std::shared_ptr<double> now = std::make_shared<double>(1000);
    double u = 0.5;
    std::string today = "2026-12-26";
    WorkerClock clock() const;
};

// One signal as the worker emitted it: its name and payload as JSON.
struct Signal {
    std::string name;
    nlohmann::json args;
};

class Signals {
public:
    void add(std::string name, nlohmann::json args);
    std::vector<Signal> all() const;
    std::vector<nlohmann::json> of(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::vector<Signal> list_;
};

// A gateway whose answers a test may change: `hook` sees every statement and
// gives the answer, or nothing to let the real gateway answer.
class HookedGateway : public SqlGateway {
public:
    using Hook = std::function<std::optional<std::optional<Json>>(const std::string& sql, const Json& params)>;
    HookedGateway(const SqlGateway& real, Hook hook) : SqlGateway(real.settings()), hook_(std::move(hook)) {}
    std::optional<Json> query(const std::string& sql, const Json& params, int total_timeout_s) const override {
        if (auto answer = hook_(sql, params)) return *answer;
        return SqlGateway::query(sql, params, total_timeout_s);
    }

private:
    Hook hook_;
};

class WorkerStandins : public ::testing::Test {
protected:
    static constexpr const char* kMember = "worker-test";
    static constexpr long long kNumber = 7001;

    void SetUp() override;
    void TearDown() override;

    // Clients pointed at the stand-ins.
    Clients clients() const;
    // A statement on the stand-in gateway.
    std::optional<Json> sql(const std::string& statement, const Json& params) const;
    // The vault table of the stand-ins' SFTP store, for the poller's fall-back.
    std::map<std::string, std::string> vault() const;
    // Inserts a job row of the test member; gives its `일련`.
    long long add_job(const std::string& pdfid, const std::string& 파일명, const std::string& state = "해독중");
    // The job row with serial `일련` (null when there is none).
    nlohmann::json row(long long 일련) const;
    // Rows of the test member, by serial.
    std::vector<nlohmann::json> rows() const;
    // Status replies of document `pdf_id` ("*" for any), in order; the last repeats.
    void script(const std::string& pdf_id, const nlohmann::json& replies) const;
    // Places the OCR result of `pdf_id` where the OCR stand-in serves it.
    void put_result(const std::string& pdf_id, const std::string& body) const;
    // What the OCR stand-in received, of one kind ("upload", "status", "result").
    std::vector<nlohmann::json> ocr_requests(const std::string& kind) const;

    const Standins* s_ = nullptr;
    settings::Constants constants_;
    FakeClock fake_;
    std::optional<ScopedEnv> tmp_;
    TempDir dir_;
};

}  // namespace tovi::test
