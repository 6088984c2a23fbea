// The result poller against the OCR, gateway, web and SFTP stand-ins, with a
// clock whose waits cost nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/services/core_state.h"
#include "engine/workers/workingClass.h"
#include "platform/log/process_log.h"
#include "tests/support/worker_support.h"

namespace tovi {
namespace {

using nlohmann::json;

// The Korean note makes the size in bytes differ from the number of characters. In UTF-8 the text
// is 55 bytes long, and the charges below are worked out from that size.
const std::string kResult = R"({"pages": [{"page": 1, "lines": []}], "note": "결과"})";

json completed(int pages = 2) {
    return {{"json", {{"status", "completed"}, {"percent_done", 100}, {"num_pages", pages}, {"input_file", "in.pdf"}}}};
}
// The percentage is a json value, not an int, so that a test can send it as a whole number, a
// fraction or a string.
json working(const std::string& status, json percent) {
    return {{"json", {{"status", status}, {"percent_done", percent}}}};
}

class Poller : public test::WorkerStandins {
protected:
    // The signals of one run in the order they came. of() keeps that order while picking one
    // signal by name, so a test can compare the whole list of its arguments.
    struct Run {
        std::vector<test::Signal> emitted;
        std::vector<json> of(const std::string& name) const {
            std::vector<json> out;
            for (const auto& s : emitted)
                if (s.name == name) out.push_back(s.args);
            return out;
        }
    };
    // Builds a new poller, lets `tune` change it, runs it to its end and returns its signals.
    // Without `c` it uses the fixture's clients. The sleeps go to fake_, so the two minutes
    // allowed below are real time for the requests, not for the poller's waits.
    Run run(int points = 1000, const std::string& end = "1977-05-16", std::optional<Clients> c = {},
            std::function<void(workingClass&)> tune = {}) {
        workingClass w(QString(), 0, 0.0, points, QString::fromStdString(end), c ? *c : clients(), fake_.clock(),
                       last_failure_);
        // Has to be set before start(), like everything `tune` changes, because the poller's
        // thread may read it from then on.
        w.vault_config = [this] { return vault(); };
        if (tune) tune(w);
        test::Signals got;
        // No receiver object is given, so Qt calls these lambdas directly in the thread that
        // emits. `got` is read after wait(), when that thread has ended.
        QObject::connect(&w, &workingClass::wor, [&](int po, int m, QString fi, QString er) {
            got.add("wor", {po, m, fi.toStdString(), er.toStdString()});
        });
        QObject::connect(&w, &workingClass::worerr, [&](QString t) { got.add("worerr", {t.toStdString()}); });
        QObject::connect(&w, &workingClass::pring, [&](QString s, int p) { got.add("pring", {s.toStdString(), p}); });
        w.start();
        EXPECT_TRUE(w.wait(120000));
        return {got.all()};
    }
    size_t status_polls() const { return ocr_requests("status").size(); }
    void web_mode(json body) const {
        body["service"] = "web";
        body["path"] = "/save_json_data.php";
        s_->mode(body);
    }
    std::filesystem::path sftp_result(const std::string& id) const {
        return std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / (id + ".json");
    }
    // Shared by the runs of one test, as the window shares its own between pollers.
    std::shared_ptr<FailureTime> last_failure_ = std::make_shared<FailureTime>();
};

// Without jobs the run does not even send the closing "완료" signal that follows a charged job.
TEST_F(Poller, NoJobsMeansNothingHappens) {
    const auto r = run();
    EXPECT_TRUE(r.emitted.empty());
    EXPECT_EQ(status_polls(), 0u);
}

// An image job moves from 이미지해독 to 이미지 in the run itself. Its signal carries the unchanged balance
// of 500 and "이" where a PDF job carries its charge, and no closing signal follows.
TEST_F(Poller, ImageJobsBecomeReadyWithoutPolling) {
    const long long a = add_job("img-1", "손글씨.pdf", "이미지해독");
    const auto r = run(500);
    EXPECT_EQ(r.of("wor"), std::vector<json>{json::array({500, 2, std::to_string(a), "이"})});
    EXPECT_EQ(row(a)["작업종류"], "이미지");
    EXPECT_EQ(status_polls(), 0u);
}

// The bad id is skipped with a log line that names the row by its serial, and the row keeps its
// state. The run goes on to the next job: the two wor signals are the good job's charge and the
// closing one.
TEST_F(Poller, JobWithAnIdOutsideTheServiceCharactersIsNotPolled) {
    const long long bad = add_job("../x?y", "odd.pdf");
    const long long good = add_job("doc-fine", "ok.pdf");
    put_result("doc-fine", kResult);
    log::Capture logs;
    const auto r = run();
    EXPECT_EQ(status_polls(), 1u);
    EXPECT_EQ(ocr_requests("status")[0]["pdf_id"], "doc-fine");
    EXPECT_TRUE(logs.contains("일련=" + std::to_string(bad))) << logs.text();
    EXPECT_EQ(row(bad)["작업종류"], "해독중");
    EXPECT_EQ(row(good)["작업종류"], "pdf");
    EXPECT_EQ(r.of("wor").size(), 2u);
}

TEST_F(Poller, CompletedJobIsStoredChargedAndReported) {
    const long long a = add_job("doc-ok-1", "시험.pdf");
    // The three unfinished replies carry a percentage in different forms: 45.7 is cut to 45 and
    // the string "80" is read as a number. Each of them is followed by a wait, the completed one
    // is not, which gives the three sleeps checked below.
    script("doc-ok-1", {working("loading", 10), working("split", 45.7), working("processing", "80"), completed(3)});
    put_result("doc-ok-1", kResult);
    log::Capture logs;
    const auto r = run(1000, "1977-05-16");
    const std::string serial = std::to_string(a);
    EXPECT_EQ(r.of("pring"), (std::vector<json>{json::array({serial, 10}), json::array({serial, 45}),
                                                json::array({serial, 80}), json::array({serial, 100})}));
    // Bases 1, 3, 9 with the factor 0.4 + 0.5.
    EXPECT_EQ(*fake_.sleeps, (std::vector<double>{0.9, 2.7, 8.1}));
    const long long bytes = static_cast<long long>(kResult.size());
    // The other price for three pages, as the membership end is long past. With 55 bytes, 13 * 55
    // = 715 rounds up to 1, so (240 + 1) / 2 = 120 points are charged and 880 of the 1,000 remain.
    const long long charge = (80 * 3 + (13 * bytes + 999) / 1000) / 2;
    EXPECT_EQ(r.of("wor"), (std::vector<json>{json::array({1000 - charge, 2, serial, std::to_string(charge)}),
                                              json::array({0, 9, "완료", "1"})}));
    const json job = row(a);
    EXPECT_EQ(job["작업종류"], "pdf");
    EXPECT_EQ(job["포인트"], charge);
    EXPECT_EQ(job["남은포인트"], 1000 - charge);
    EXPECT_EQ(job["페이지"], 3);
    EXPECT_EQ(job["한글작업수"], 0);
    EXPECT_EQ(job["작업용량"], bytes);

    // The server fetched the result and serves it under /json/.
    std::ifstream stored(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "doc-ok-1.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), kResult);
    const auto saves = s_->requests("web");
    ASSERT_EQ(saves.size(), 1u);
    // The list fixes the names of the form fields and their order.
    EXPECT_EQ(saves[0]["fields"], json::array({"pdfid", "mathapi_url", "filename", "app_id", "app_key"}));
    EXPECT_EQ(saves[0]["form"]["filename"], "doc-ok-1.json");
    EXPECT_EQ(saves[0]["form"]["mathapi_url"], s_->var("TOVI_OCR_URL"));
    EXPECT_TRUE(saves[0]["app_key_ok"]);
    for (const auto& p : ocr_requests("status")) EXPECT_TRUE(p["app_key_ok"]);
    // No key in any recording or log line.
    const std::string key = s_->var("TOVI_OCR_APP_KEY");
    EXPECT_EQ(s_->requests("web").dump().find(key), std::string::npos);
    EXPECT_EQ(s_->requests("ocr").dump().find(key), std::string::npos);
    EXPECT_FALSE(logs.contains(key));

    // A later run finds nothing to poll and charges nothing again.
    EXPECT_TRUE(run().emitted.empty());
}

// With 55 bytes the member pays 20 + 1 = 21 and keeps 29 of 50. The lite job costs 5 * 80 = 400
// and takes 300 points to -100. The partner class pays nothing and keeps its 77.
TEST_F(Poller, TariffFollowsMemberClassModeAndDate) {
    struct Case {
        const char* name;
        std::string lumisem;
        bool lite;
        std::string end;
        int pages;
        int points;
        long long charge;
    };
    const long long bytes = static_cast<long long>(kResult.size());
    const Case cases[] = {
        {"member price, end date today", "", false, "2026-12-26", 1, 50, 20 + (2 * bytes + 999) / 1000},
        {"lite, other price", "", true, "1977-05-16", 5, 300, 400},
        {"partner class", "루미셈정회원", false, "1977-05-16", 4, 77, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written for each case, so none of them inherits the class or mode of
        // the one before.
        core::set_lumisem(c.lumisem);
        core::set_lite_mode(c.lite);
        // The page count doubles as part of the id. It differs in the three cases, so their
        // results do not share a name.
        const long long a = add_job(std::string("doc-t-") + std::to_string(c.pages), "t.pdf");
        script("*", {completed(c.pages)});
        put_result(std::string("doc-t-") + std::to_string(c.pages), kResult);
        const auto r = run(c.points, c.end);
        ASSERT_FALSE(r.of("wor").empty());
        // The first wor signal belongs to this case's job, because the rows of earlier cases are
        // already "pdf" and are not picked up again.
        EXPECT_EQ(r.of("wor")[0], json::array({c.points - c.charge, 2, std::to_string(a), std::to_string(c.charge)}));
        EXPECT_EQ(row(a)["포인트"], c.charge);
        EXPECT_EQ(row(a)["남은포인트"], c.points - c.charge);
        EXPECT_EQ(row(a)["작업종류"], "pdf");
    }
}

// One page in lite mode costs 80 at the other price, so a balance of 50 ends at -30. The job is
// charged in full and not refused. The page count comes from num_pages_completed because num_pages
// is null.
TEST_F(Poller, BalanceMayGoBelowZeroAndNullPagesUseCompletedPages) {
    const long long a = add_job("doc-neg", "n.pdf");
    script("doc-neg",
           {{{"json",
              {{"status", "completed"}, {"percent_done", 100}, {"num_pages", nullptr}, {"num_pages_completed", 1}}}}});
    put_result("doc-neg", kResult);
    core::set_lite_mode(true);
    const auto r = run(50, "1977-05-16");
    EXPECT_EQ(r.of("wor")[0], json::array({-30, 2, std::to_string(a), "80"}));
    EXPECT_EQ(row(a)["남은포인트"], -30);
    EXPECT_EQ(row(a)["페이지"], 1);
}

TEST_F(Poller, UnreadableRepliesAreFailedPollsNotResults) {
    const long long a = add_job("doc-bad", "b.pdf");
    // Three ways to fail: JSON with an error but no status, a body that is not JSON, and an HTTP
    // error with an empty body. None of them marks the row as failed, and the fourth poll
    // completes the job as usual.
    script("doc-bad", {{{"json", {{"error", "Unknown document"}}}},
                       {{"body", "<html>busy</html>"}},
                       {{"status", 502}, {"body", ""}},
                       completed(1)});
    put_result("doc-bad", kResult);
    log::Capture logs;
    const auto r = run();
    EXPECT_EQ(status_polls(), 4u);
    // Failed polls neither wait nor raise the base.
    EXPECT_TRUE(fake_.sleeps->empty());
    EXPECT_TRUE(logs.contains("status 파싱 오류: ")) << logs.text();
    EXPECT_TRUE(logs.contains("대기 오류 ")) << logs.text();
    EXPECT_EQ(row(a)["작업종류"], "pdf");
    EXPECT_EQ(r.of("wor").size(), 2u);
}

TEST_F(Poller, StalledStatusRequestIsAFailedPollWithinItsTimeOut) {
    const long long a = add_job("doc-stall", "st.pdf");
    script("doc-stall", {{{"stall", 4}}, completed(1)});
    put_result("doc-stall", kResult);
    Clients c = clients();
    OcrSettings s = c.ocr->settings();
    s.status_timeout_ms = 1000;
    // The service is built anew from changed settings, and the other clients stay as the fixture
    // made them.
    c.ocr = std::make_shared<OcrService>(s);
    log::Capture logs;
    const auto start = std::chrono::steady_clock::now();
    run(1000, "1977-05-16", c);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(logs.contains("대기 오류 ")) << logs.text();
    EXPECT_EQ(status_polls(), 2u);
    EXPECT_EQ(row(a)["작업종류"], "pdf");
}

// The one scripted reply is repeated for as long as the job is polled. After 40 polls the run
// gives up without an error signal and leaves the row in 해독중, where a later run can pick it up
// again.
TEST_F(Poller, PollBudgetIsFortyRequests) {
    const long long a = add_job("doc-slow", "s.pdf");
    script("doc-slow", {working("processing", 5)});
    log::Capture logs;
    const auto r = run();
    EXPECT_EQ(status_polls(), 40u);
    EXPECT_TRUE(logs.contains("Mat API 최대 시도 횟수 초과: pdfid=doc-slow, status=processing")) << logs.text();
    EXPECT_EQ(row(a)["작업종류"], "해독중");
    EXPECT_TRUE(r.of("wor").empty());
    // 40 waits for 40 polls: the last poll is followed by a wait too. The base triples up to 27,
    // and the next value, 81, is capped at 60, which times 0.9 gives 54.
    EXPECT_TRUE(r.of("worerr").empty());
    // 1, 3, 9, 27, then 60 for the rest, each times 0.9.
    ASSERT_EQ(fake_.sleeps->size(), 40u);
    EXPECT_DOUBLE_EQ((*fake_.sleeps)[3], 27 * 0.9);
    EXPECT_DOUBLE_EQ((*fake_.sleeps)[4], 54);
    EXPECT_DOUBLE_EQ(fake_.sleeps->back(), 54);
}

// Failed polls do not wait, so the count of requests is what ends this run. They use up the same
// 40 as the polls that get a proper answer.
TEST_F(Poller, PersistentFailureStaysWithinTheBudget) {
    add_job("doc-down", "d.pdf");
    script("doc-down", {{{"body", "not json"}}});
    run();
    EXPECT_EQ(status_polls(), 40u);
}

// Two jobs on either side of the limit. One reports split 30 times and then completes, so it is
// charged normally. The other reports it a 31st time and is put on hold. Both end after 31 polls,
// well inside the budget of 40.
TEST_F(Poller, ThirtyFirstSplitPutsTheJobOnHold) {
    const long long held = add_job("doc-split", "긴 파일.pdf");
    json replies = json::array();
    for (int i = 0; i < 30; ++i) replies.push_back(working("split", 0));
    replies.push_back(completed(1));
    const long long kept = add_job("doc-split30", "k.pdf");
    script("doc-split30", replies);
    put_result("doc-split30", kResult);
    script("doc-split", {working("split", 0)});
    log::Capture logs;
    const auto r = run();
    EXPECT_EQ(row(held)["작업종류"], "보류");
    EXPECT_EQ(row(kept)["작업종류"], "pdf");
    EXPECT_EQ(
        r.of("worerr"),
        std::vector<json>{json::array({"'긴 파일.pdf'파일의 해독 작업이 지연되어 '보류' 상태로 변경되었습니다.<br> "
                                       "오류신고를 해주시면 토비토비팀에서 검토해보도록 하겠습니다."})});
    EXPECT_TRUE(logs.contains("작업 ID " + std::to_string(held) +
                              " (긴 파일.pdf)가 'split' 상태에 머물러 '보류'로 변경합니다."));
    EXPECT_EQ(status_polls(), 31u + 31u);
}

// A reply with the status "error" ends the job at its first poll, unlike an error without a
// status, which counts as a failed poll. The row is set to 오류 and its file name gets a suffix,
// while the balance of 70 goes out unchanged.
TEST_F(Poller, ServiceErrorsMarkTheRow) {
    struct Case {
        const char* name;
        json reply;
        int outcome;
        std::string fi, suffix;
        const char* log;
    };
    // The message names the file by the row's own name, e.pdf. The signal's third argument carries
    // the input_file of the reply instead, and is empty when the reply has none.
    const std::string other = "<br>e.pdf 업로드에 실패하였습니다. 파일을 다시 업로드를 부탁드립니다.";
    const Case cases[] = {
        {"bad page range",
         {{"status", "error"}, {"error", "Invalid: Bad page ranges 9-12"}, {"input_file", "up.pdf"}},
         1,
         "up.pdf",
         "(범위오류)",
         ""},
        {"same words in small letters",
         {{"status", "error"}, {"error", "bad page ranges"}, {"input_file", "up.pdf"}},
         3,
         "up.pdf",
         "(업로드실패)",
         "Math API 오류1: "},
        {"error without input_file", {{"status", "error"}, {"error", "x"}}, 3, "", "(업로드실패)", "Math API 오류2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests recorded so far. The cases share one id, and the check for a single
        // status poll would otherwise count those of earlier cases.
        s_->reset();
        const long long a = add_job("doc-err", "e.pdf");
        script("doc-err", {{{"json", c.reply}}});
        log::Capture logs;
        const auto r = run(70);
        const std::string er = c.outcome == 1 ? "잘못된 페이지 범위입니다.<br>새로 작업을 해주셔야 합니다. " : other;
        EXPECT_EQ(r.of("wor"), std::vector<json>{json::array({70, c.outcome, c.fi, er})});
        EXPECT_EQ(row(a)["작업종류"], "오류");
        EXPECT_EQ(row(a)["파일명"], "e.pdf" + c.suffix);
        if (*c.log) {
            EXPECT_TRUE(logs.contains(c.log)) << logs.text();
        }
        EXPECT_EQ(status_polls(), 1u);
    }
}

// Whichever way the web host fails to store the result, the poller writes it to the SFTP store and
// completes the job. The size then comes from the fetched result, so the row is charged as if the
// web host had stored it.
TEST_F(Poller, FailedStoringFallsBackToSftp) {
    struct Case {
        const char* name;
        json mode;
        const char* log;
    };
    const Case cases[] = {
        {"error status", {{"mode", "status"}, {"status", 500}, {"body", "down"}}, "HTTP 오류: 500 - down"},
        {"not JSON", {{"mode", "garbage"}}, "서버 응답이 유효한 JSON이 아닙니다: "},
        {"not stored", {{"mode", "body"}, {"body", R"({"success": false})"}}, "서버 저장 실패: 알 수 없는 오류"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        // `c` is a reference into the array, so the difference is the index of the case: doc-fb-0,
        // doc-fb-1 and doc-fb-2. With its own id, a case cannot pass on the file an earlier one
        // uploaded.
        const std::string id = "doc-fb-" + std::to_string(&c - cases);
        const long long a = add_job(id, "f.pdf");
        script(id, {completed(1)});
        put_result(id, kResult);
        web_mode(c.mode);
        log::Capture logs;
        const auto r = run();
        EXPECT_TRUE(logs.contains(c.log)) << logs.text();
        EXPECT_TRUE(logs.contains("JSON 데이터 서버 저장 오류 - 파일: f.pdf, pdfid: " + id + ", 오류: "));
        EXPECT_EQ(row(a)["작업종류"], "pdf");
        EXPECT_EQ(row(a)["작업용량"], static_cast<long long>(kResult.size()));
        std::ifstream put(sftp_result(id));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(put), {}), kResult);
        EXPECT_EQ(r.of("wor").size(), 2u);
    }
    // Nothing of the fall-back stays in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "tmp"));
}

// A success without file_size is still a success and does not start the fall-back. The size counts
// as 0, so a member pays for the one page alone, 20 points.
TEST_F(Poller, StoredWithoutSizeChargesForZeroBytes) {
    const long long a = add_job("doc-nosize", "z.pdf");
    script("doc-nosize", {completed(1)});
    web_mode({{"mode", "body"}, {"body", R"({"success": true})"}});
    run(100, "2026-12-31");
    EXPECT_EQ(row(a)["작업용량"], 0);
    EXPECT_EQ(row(a)["포인트"], 20);
}

// A job that cannot be stored anywhere keeps its state and has no points written, so it can be
// polled again later. The failure is reported for that file, and the run carries on with the next
// job.
TEST_F(Poller, StoringAndFallbackBothFailingKeepsTheJobUncharged) {
    const long long bad = add_job("doc-lost", "l.pdf");
    const long long next = add_job("doc-next", "n.pdf");
    script("*", {completed(1)});
    put_result("doc-next", kResult);  // doc-lost has no result: the fall-back fails too
    // Refuses a single request. Jobs are taken in the order they were added, so doc-lost uses it
    // up and doc-next is stored by the web host.
    web_mode({{"mode", "status"}, {"status", 503}, {"times", 1}});
    log::Capture logs;
    const auto r = run();
    EXPECT_EQ(row(bad)["작업종류"], "해독중");
    EXPECT_TRUE(row(bad)["포인트"].is_null());
    EXPECT_EQ(row(next)["작업종류"], "pdf");
    EXPECT_EQ(r.of("worerr"),
              std::vector<json>{json::array({"l.pdf 파일 처리 중 오류가 발생했습니다. 잠시 후 다시 시도해주세요."})});
    EXPECT_TRUE(logs.contains("FTP fallback도 실패: ")) << logs.text();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "tmp"));
}

// Here the result itself can be fetched and the login to the SFTP store is what fails. The outcome
// is the same: one error signal, no charge, and no local copy left in the temporary folder.
TEST_F(Poller, SftpRefusedAfterStoringFailed) {
    const long long a = add_job("doc-sftp", "p.pdf");
    script("doc-sftp", {completed(1)});
    put_result("doc-sftp", kResult);
    web_mode({{"mode", "status"}, {"status", 500}});
    s_->mode({{"service", "sftp"}, {"mode", "reject_auth"}});
    const auto r = run();
    EXPECT_EQ(row(a)["작업종류"], "해독중");
    EXPECT_EQ(r.of("worerr").size(), 1u);
    EXPECT_TRUE(r.of("wor").empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "tmp"));
}

TEST_F(Poller, ChargeIsReportedOnlyWhenTheRowShowsIt) {
    const long long a = add_job("doc-race", "r.pdf");
    script("doc-race", {completed(1)});
    put_result("doc-race", kResult);
    Clients c = clients();
    const auto real = c.gateway;
    // Another run charges the job while this one stores it.
    c.gateway = std::make_shared<test::HookedGateway>(
        *real, [&](const std::string& sql, const Json&) -> std::optional<std::optional<Json>> {
            if (sql.find("`작업종류`='pdf'") != std::string::npos)
                real->query("UPDATE `태그토비토비노트작업목록` set `작업종류`='pdf', `포인트`=1 where `일련`=?",
                            Json::array({a}));
            return std::nullopt;
        });
    log::Capture logs;
    const auto r = run(1000, "1977-05-16", c);
    EXPECT_TRUE(r.of("wor").empty());
    EXPECT_EQ(row(a)["포인트"], 1);
    EXPECT_TRUE(logs.contains("포인트 차감이 기록되지 않았습니다: 일련=" + std::to_string(a))) << logs.text();

    // A gateway that fails the charge: nothing reported, the row still waits.
    const long long b = add_job("doc-nogw", "g.pdf");
    script("doc-nogw", {completed(1)});
    put_result("doc-nogw", kResult);
    c.gateway = std::make_shared<test::HookedGateway>(
        *real, [&](const std::string& sql, const Json&) -> std::optional<std::optional<Json>> {
            // The outer optional is set and the inner one is empty, which stands for a gateway
            // call that failed. A plain nullopt here would let the statement through.
            if (sql.find("`작업종류`='pdf'") != std::string::npos) return std::optional<Json>();
            return std::nullopt;
        });
    EXPECT_TRUE(run(1000, "1977-05-16", c).of("wor").empty());
    EXPECT_EQ(row(b)["작업종류"], "해독중");
}

// The two runs use separate pollers that share last_failure_. That is how the second one knows
// that a run has just failed and that it has to pause before its first query.
TEST_F(Poller, FailedRunIsReportedAndTheNextRunWaitsFirst) {
    add_job("doc-later", "x.pdf");
    s_->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 500}, {"times", 1}});
    log::Capture logs;
    auto r = run();
    EXPECT_EQ(r.of("worerr"),
              std::vector<json>{json::array({"데이터를 수신 오류입니다. 토비토비노트를 재시작 해주세요."})});
    EXPECT_TRUE(logs.contains("Math API 오류: ")) << logs.text();
    EXPECT_TRUE(fake_.sleeps->empty());

    // The program restarts the poller at once: it waits out the pause before asking again.
    script("doc-later", {completed(1)});
    put_result("doc-later", kResult);
    r = run(1000, "1977-05-16", std::nullopt, [](workingClass& w) { w.pause_after_failure = 2; });
    // All ten waits belong to the pause, which is taken in short pieces. The job completes at its
    // first poll and adds none.
    EXPECT_EQ(fake_.sleeps->size(), 10u);
    EXPECT_EQ(r.of("wor").size(), 2u);
}

// The reply says completed but holds neither num_pages nor num_pages_completed, so there is no
// page count to charge for. The run reports one error and leaves the row as it was.
TEST_F(Poller, BrokenRowEndsTheRun) {
    const long long a = add_job("doc-nopages", "np.pdf");
    script("doc-nopages", {{{"json", {{"status", "completed"}, {"percent_done", 100}}}}});
    put_result("doc-nopages", kResult);
    const auto r = run();
    EXPECT_EQ(r.of("worerr").size(), 1u);
    EXPECT_TRUE(r.of("wor").empty());
    EXPECT_EQ(row(a)["작업종류"], "해독중");
}

// Stops the poller from inside its own wait. The first job completes without waiting, so the stop
// comes during the second job, after its first poll. That job stays in 해독중, and the closing signal
// is still sent because the first one was charged.
TEST_F(Poller, StopDuringAWaitEndsThePolling) {
    const long long first = add_job("doc-first", "1.pdf");
    const long long second = add_job("doc-second", "2.pdf");
    script("doc-first", {completed(1)});
    put_result("doc-first", kResult);
    script("doc-second", {working("processing", 1)});
    workingClass* seen = nullptr;
    test::FakeClock clock = fake_;
    WorkerClock wc = clock.clock();
    auto inner = wc.sleep;
    // Runs in the poller's thread and holds references to `inner` and `seen`. Both are declared
    // before `w`, so they outlive it.
    wc.sleep = [&](double s) {
        inner(s);
        if (seen) seen->stop();
    };
    workingClass w(QString(), 0, 0.0, 1000, "1977-05-16", clients(), wc);
    w.vault_config = [this] { return vault(); };
    // Set before start(), so the first wait already finds the poller to stop.
    seen = &w;
    test::Signals got;
    QObject::connect(&w, &workingClass::wor, [&](int po, int m, QString fi, QString er) {
        got.add("wor", {po, m, fi.toStdString(), er.toStdString()});
    });
    w.start();
    ASSERT_TRUE(w.wait(60000));
    EXPECT_EQ(row(first)["작업종류"], "pdf");
    EXPECT_EQ(row(second)["작업종류"], "해독중");
    // One poll of the second job, its wait, and no further request.
    EXPECT_EQ(status_polls(), 2u);
    ASSERT_FALSE(got.of("wor").empty());
    EXPECT_EQ(got.of("wor").back(), json::array({0, 9, "완료", "1"}));
}

}  // namespace
}  // namespace tovi
