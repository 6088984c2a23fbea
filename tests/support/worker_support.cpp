#include "tests/support/worker_support.h"

#include <filesystem>
#include <fstream>

#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "tests/support/core_state.h"

namespace tovi::test {

// The returned clock shares `sleeps` and `now` with this object, so a test sees time move while
// the worker holds its copy: from 1000, sleep(2.5) records 2.5 and `now` gives 1002.5. `u` and
// `today` are copied, so set them before calling this.
WorkerClock FakeClock::clock() const {
    WorkerClock c;
    auto sl = sleeps;
    auto n = now;
    c.sleep = [sl, n](double s) {
        sl->push_back(s);
        *n += s;
    };
    c.random = [u = u] { return u; };
    c.today = [t = today] { return t; };
    c.now = [n] { return *n; };
    return c;
}

void Signals::add(std::string name, nlohmann::json args) {
    std::lock_guard lock(mutex_);
    list_.push_back({std::move(name), std::move(args)});
}

// Returns a copy made under the lock, so callers can walk it while a worker thread goes on adding.
std::vector<Signal> Signals::all() const {
    std::lock_guard lock(mutex_);
    return list_;
}

std::vector<nlohmann::json> Signals::of(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& s : all())
        if (s.name == name) out.push_back(s.args);
    return out;
}

void WorkerStandins::SetUp() {
    s_ = Standins::running();
    // The skip returns from SetUp with s_ null. GoogleTest still runs TearDown, which therefore
    // checks s_ first.
    if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
    s_->reset();
    settings::Constants c;
    c.API_URL = s_->var("TOVI_GATEWAY_URL");
    c.API_KEY = s_->var("TOVI_GATEWAY_KEY");
    c.MATH_AP = s_->var("TOVI_OCR_URL");
    c.APID = s_->var("TOVI_OCR_APP_ID");
    c.APPKEY = s_->var("TOVI_OCR_APP_KEY");
    c.FTPUR = s_->var("TOVI_WEB_HOST");
    c.SFTP_HOST_KEY = s_->var("TOVI_SFTP_HOST_KEY");
    constants_ = c;
    reset_core_state();
    core::set_user_info(kNumber, kMember);
    core::set_version("26-12-26-1");
    // Rows left by a run that ended before its TearDown would otherwise show up in rows().
    sql("DELETE FROM `태그토비토비노트작업목록` WHERE `id`=?", nlohmann::ordered_json::array({kMember}));
    std::filesystem::create_directories(dir_.path() / "tmp");
    tmp_.emplace("TMPDIR", (dir_.path() / "tmp").string());
}

void WorkerStandins::TearDown() {
    if (!s_) return;
    // Other tests count the rows of the demo data.
    sql("DELETE FROM `태그토비토비노트작업목록` WHERE `id`=?", nlohmann::ordered_json::array({kMember}));
    s_->reset();
    reset_core_state();
}

Clients WorkerStandins::clients() const {
    return Clients::from_settings(constants_, s_->var("TOVI_STANDIN_CA"), data_folder());
}

std::optional<Json> WorkerStandins::sql(const std::string& statement, const Json& params) const {
    return clients().gateway->query(statement, params);
}

std::map<std::string, std::string> WorkerStandins::vault() const {
    return {
        {"FTPUR", s_->var("TOVI_SFTP_HOST")},
        {"FTPPR", s_->var("TOVI_SFTP_PORT")},
        {"SFTPUSER", s_->var("TOVI_SFTP_USER")},
        {"SFTPPASS", s_->var("TOVI_SFTP_PASS")},
        {"SFTPPH2", "results"},
    };
}

long long WorkerStandins::add_job(const std::string& pdfid, const std::string& 파일명, const std::string& state) {
    using J = nlohmann::ordered_json;
    // The five parameters fill the question marks in order; `state` lands in `작업종류`, while column
    // count, page count and path are fixed.
    sql("INSERT INTO `태그토비토비노트작업목록` "
        "(`id`,`회원고유번호`,`pdfid`,`단`,`파일명`,`작업일`,`작업종류`,`페이지`,"
        "`경로`,`버전`) values (?,?,?,'1',?,'2026-12-26',?,2,'/tmp/x.pdf','t')",
        J::array({kMember, kNumber, pdfid, 파일명, state}));
    // Takes the member's highest serial as the new row's, which relies on rows being added one at
    // a time.
    const auto r = sql("SELECT MAX(`일련`) AS n FROM `태그토비토비노트작업목록` WHERE `id`=?", J::array({kMember}));
    if (!r || r->empty()) throw std::runtime_error("cannot add a job row");
    return (*r)[0]["n"].get<long long>();
}

nlohmann::json WorkerStandins::row(long long 일련) const {
    const auto r =
        sql("SELECT * FROM `태그토비토비노트작업목록` WHERE `일련`=?", nlohmann::ordered_json::array({일련}));
    if (!r || r->empty()) return nullptr;
    // Passing through text turns the gateway's JSON type into the plain nlohmann::json that tests
    // compare.
    return nlohmann::json::parse((*r)[0].dump());
}

std::vector<nlohmann::json> WorkerStandins::rows() const {
    // A failed query gives an empty list, just as a member without rows does.
    const auto r = sql("SELECT * FROM `태그토비토비노트작업목록` WHERE `id`=? ORDER BY `일련`",
                       nlohmann::ordered_json::array({kMember}));
    std::vector<nlohmann::json> out;
    if (r)
        for (const auto& x : *r) out.push_back(nlohmann::json::parse(x.dump()));
    return out;
}

void WorkerStandins::script(const std::string& pdf_id, const nlohmann::json& replies) const {
    // A braced list of one reply arrives as that reply itself.
    const nlohmann::json list = replies.is_array() ? replies : nlohmann::json::array({replies});
    s_->control("POST", "/ocr/script", {{"pdf_id", pdf_id}, {"replies", list}});
}

void WorkerStandins::put_result(const std::string& pdf_id, const std::string& body) const {
    std::ofstream(std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / (pdf_id + ".lines.mmd.json"), std::ios::binary)
        << body;
}

std::vector<nlohmann::json> WorkerStandins::ocr_requests(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : s_->requests("ocr"))
        if (r.value("kind", "") == kind) out.push_back(r);
    return out;
}

}  // namespace tovi::test
