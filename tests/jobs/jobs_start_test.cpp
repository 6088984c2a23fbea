// Conversion starts of the jobs area and the conversion workers' slots: the
// job's road from an upload report to a finished document, the store and
// its fall-back, refusals and outcomes.
#include <QElapsedTimer>

#include "platform/log/process_log.h"
#include "tests/jobs/jobs_rig.h"
#include "tests/support/gui_support.h"

namespace tovi::test::jobs {
namespace {

// ---- the job's road: upload, poller, ready job, conversion ------------------

TEST_F(UploadPage, UploadReportsRestartThePollerAndAReadyJobStartsItself) {
    // Ticked wherever these tests expect a poller's ready report to start a conversion without a
    // click.
    area_->w<QCheckBox>(QStringLiteral("checkBox_20"))->setChecked(true);
    choose({pdf("one.pdf", 2), pdf("two.pdf", 1)});
    upload();
    ASSERT_EQ(workers_->uploads.size(), 1u);
    EXPECT_EQ(list()->item(0, 0)->text(), u("업로드 중"));
    // The fake has reported nothing yet, so the first batch still counts as running. The second
    // request must end in a notice and leave no further record.
    upload();
    EXPECT_EQ(label("label_37"), u("이미 업로드 작업이 진행 중입니다. 잠시만 기다려주세요."));
    EXPECT_EQ(workers_->uploads.size(), 1u);
    auto& up = workers_->uploads[0];
    EXPECT_EQ(up.args.rowi, 1);
    // The worker's reports: both files, then the end of the batch.
    const int ready = add_job("jobs-ready-0301", "one.pdf", "pdf", 5000);
    // The third argument is the row in the upload list: 0 and 1 for the two files, then 2, one
    // past the last row, for the end of the batch. The page has changed by the second report; the
    // poller is checked after the third.
    up.cb.upii(u("jobs-ready-0301"), 1, 0);
    up.cb.upii(u("jobs-two-0302"), 1, 1);
    EXPECT_EQ(area_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->currentIndex(), 2)
        << "all rows done: the conversion page";
    up.cb.upii(u("pdfid"), 1, 2);
    ASSERT_EQ(workers_->pollers.size(), 1u);
    EXPECT_EQ(workers_->pollers[0].args.id, u("demo"));

    // A restart while the poller runs waits for it without blocking, then starts one new poller.
    area_->fnc_changed(u("pdfid"), 1, 0);
    area_->fnc_changed(u("pdfid"), 1, 0);
    EXPECT_EQ(workers_->pollers.size(), 1u) << "the old one is still ending";
    // Waits up to 50 turns of 20 ms, about a second, and stops as soon as the second poller is
    // there.
    for (int i = 0; i < 50 && workers_->pollers.size() < 2; ++i) tovi::test::spin(20);
    ASSERT_EQ(workers_->pollers.size(), 2u);
    // Another 100 ms of event loop, so that a second restart still in the queue would show up as a
    // third poller.
    tovi::test::spin(100);
    EXPECT_EQ(workers_->pollers.size(), 2u) << "one restart for the two requests";

    // Decoding progress locks the upload button; a ready job starts on its own.
    reload();
    // The reload above put the new job on the page; without it there would be no row to carry the
    // progress bar.
    area_->pring(QString::number(ready), 40);
    EXPECT_NE(qobject_cast<QProgressBar*>(table()->cellWidget(row_of(ready), 0)), nullptr);
    EXPECT_EQ(area_->w<QPushButton>(QStringLiteral("pushButton_2"))->text(), u("아직 해독 중인 파일이 있습니다."));
    // Puts a result where the web host serves it, so this start needs no store.
    const std::string shared = std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "jobs-ready-0301.json";
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                               shared, std::filesystem::copy_options::overwrite_existing);
    // Applies once, to the first request for this result, which gets an empty answer; the
    // following request gets the copied file.
    s_->mode({{"service", "web"},
              {"mode", "body"},
              {"path", "/json/jobs-ready"},
              {"body", ""},
              {"content_type", "application/json"},
              {"times", 1}});
    // The report goes through the slots of the second poller, the one now in charge. It carries
    // the new balance, 2800, and the job's serial as text, and the area acts on both: the session
    // takes the balance and the job starts.
    workers_->pollers[1].cb.wor(2800, 2, QString::number(ready), u("200"));
    EXPECT_EQ(session().포인트, 2800);
    ASSERT_EQ(workers_->conversions.size(), 1u) << box_texts().size();
    EXPECT_EQ(workers_->conversions[0].options.pdfid, "jobs-ready-0301");
    EXPECT_EQ(job(ready)["오류"], "작업");
    // The web root outlives the test, so the copied result must not stay behind for others to
    // find.
    std::filesystem::remove(shared);
}

// A start waiting on a slow web host leaves the window painting; the point
// reply that comes in meanwhile is held until the start is done, so what the
// start took stays as the poller said it.
TEST_F(Jobs, ASlowWebHostAtAStartLeavesTheWindowPaintingAndHoldsReplies) {
    // Both cases have to hold the start for longer than the 1500 ms asserted below. The first
    // delivers a complete result slowly and must end in a conversion; the second delivers nothing
    // and must end in an error box.
    const struct {
        const char* what;
        json web_mode;  // on the result file, once the store has put it there
        bool starts;
    } cases[] = {
        {"result file drips in", {{"mode", "drip"}, {"seconds", 0.15}, {"body", R"({"pages":[]})"}}, true},
        {"result file stalls, then the host hangs up", {{"mode", "stall"}, {"seconds", 2}}, false},
    };
    const int serial = add_job("jobs-slow-0701", "느림.pdf", "pdf", 4000);
    // With the result at the OCR service and none at the web host, the start has to store it first
    // and then read it back.
    const auto ocr = std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / "jobs-slow-0701.lines.mmd.json";
    const auto web_root = std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json";
    std::filesystem::copy_file(web_root / "demo-result-0003.json", ocr,
                               std::filesystem::copy_options::overwrite_existing);
    area_->w<QCheckBox>(QStringLiteral("checkBox_20"))->setChecked(true);
    area_->fnc_changed(u("pdfid"), 1, 0);
    ASSERT_EQ(workers_->pollers.size(), 1u);
    // The point reply writes the balance on this button. It is emptied before each case, so text
    // on it means that the reply has been handled.
    auto* points = area_->w<QAbstractButton>(QStringLiteral("commandLinkButton_64"));
    for (const auto& c : cases) {
        tovi::test::spin(50);  // replies of the set-up are heard first
        s_->reset();
        // Takes away what the previous case stored, so both cases go through the store.
        std::filesystem::remove(web_root / "jobs-slow-0701.json");
        // The first case leaves the row marked as being worked on. Clearing the mark lets the
        // check on 오류 below speak for the current case alone.
        write("UPDATE `태그토비토비노트작업목록` SET `오류` = NULL WHERE `일련` = ?", json::array({serial}));
        session().포인트 = 3000;
        points->setText(QString());
        // The records pile up over the cases, so a start shows as growth and not as a fixed count.
        const size_t before = workers_->conversions.size();
        seams_.boxes->shown.clear();
        json web = c.web_mode;
        // With "after" at 1 the first request for the result, the probe, is answered normally and
        // the second, the download, meets the slow host. "times" at 1 leaves later requests alone.
        web.update({{"service", "web"}, {"path", "/json/jobs-slow-0701"}, {"after", 1}, {"times", 1}});
        s_->mode(web);
        QElapsedTimer took;
        took.start();
        // The poller reports the job ready: the point query goes out, the start follows.
        const qint64 gap = tovi::test::longest_loop_gap_ms(
            [&] { workers_->pollers[0].cb.wor(2800, 2, QString::number(serial), u("20")); });
        // The two limits belong together. The start took at least 1500 ms, yet the event loop
        // never paused for 200 ms; a start that blocked the window would show a gap about as long
        // as the whole wait.
        EXPECT_GE(took.elapsed(), 1500) << c.what << ": the start waited for the web host";
        EXPECT_LT(gap, 200) << c.what;
        RecordProperty(std::string("longest_gap_ms: ") + c.what, static_cast<int>(gap));
        bool asked = false;
        for (const auto& r : s_->requests("web")) asked = asked || r.value("path", "") == "/api/get_point.php";
        EXPECT_TRUE(asked) << c.what << ": the point query went out before the start waited";
        EXPECT_EQ(session().포인트, 2800) << c.what << ": the point reply waits for the start";
        EXPECT_EQ(points->text(), QString()) << c.what;
        EXPECT_EQ(workers_->conversions.size() > before, c.starts)
            << c.what << ": " << (box_texts().empty() ? "" : box_texts().back());
        // The row is marked only when a conversion really started, so a failed start can be tried
        // again.
        EXPECT_EQ(job(serial)["오류"].is_null(), !c.starts) << c.what;
        if (c.starts) {
            EXPECT_EQ(workers_->conversions.back().options.pdfid, "jobs-slow-0701");
        } else {
            ASSERT_FALSE(box_texts().empty()) << c.what;
            EXPECT_EQ(seams_.boxes->shown.back().title, u("오류")) << c.what;
            // rfind with position 0 tests for a beginning. The end of the message is left open
            // because it carries the reason of the failed download.
            EXPECT_EQ(box_texts().back().rfind("runing 함수 오류:\n결과 파일을 받지 못했습니다: ", 0), 0u)
                << box_texts().back();
        }
        // Then the held reply is heard.
        for (int i = 0; i < 100 && points->text().isEmpty(); ++i) tovi::test::spin(20);
        EXPECT_TRUE(points->text().startsWith(u("남은 포인트 : "))) << points->text().toStdString();
        EXPECT_NE(session().포인트, 2800) << c.what << ": the stand-in's balance came after the start";
    }
    s_->reset();
    std::filesystem::remove(ocr);
    std::filesystem::remove(web_root / "jobs-slow-0701.json");
}

TEST_F(Jobs, AReadyJobOffThePageIsLeftForTheMember) {
    area_->w<QCheckBox>(QStringLiteral("checkBox_20"))->setChecked(true);
    area_->fnc_changed(u("pdfid"), 1, 0);
    ASSERT_EQ(workers_->pollers.size(), 1u);
    // No row has the serial 999999, so there is nothing to start, and no box is expected.
    workers_->pollers[0].cb.wor(100, 2, u("999999"), u("20"));
    EXPECT_TRUE(workers_->conversions.empty());
    // Job 3 is on the page, so this time only the negative balance stands in the way, and the
    // member is told.
    session().포인트 = -5;
    reload();
    workers_->pollers[0].cb.wor(-5, 2, u("3"), u("20"));
    EXPECT_TRUE(workers_->conversions.empty());
    EXPECT_EQ(box_texts().back(), "포인트가 부족하여 한글작업을 시작할 수 없습니다.");
}

TEST_F(Jobs, StartWithTheStoreFallBackThenTheOutcome) {
    const int serial = add_job("jobs-store-0401", "저장.pdf", "pdf", 4000);
    // The OCR service holds the result; the web host has none and its store fails.
    const auto ocr = std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / "jobs-store-0401.lines.mmd.json";
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json", ocr,
                               std::filesystem::copy_options::overwrite_existing);
    s_->mode({{"service", "web"}, {"mode", "status"}, {"status", 500}, {"path", "/save_json_data.php"}});
    // One journal for all three clients: that is what makes the order between the web host, the
    // OCR service and SFTP visible. The wrappers have to be in place before make_area(), since an
    // area does not change its clients later.
    auto journal = std::make_shared<Journal>();
    tovi::Clients c = clients();
    c.web = std::make_shared<JournalWeb>(*c.web, journal);
    c.ocr = std::make_shared<JournalOcr>(*c.ocr, journal);
    c.sftp = std::make_shared<JournalSftp>(*c.sftp, journal);
    make_area(c);
    reload();
    table()->selectRow(row_of(serial));
    area_->hwps();
    ASSERT_EQ(workers_->conversions.size(), 1u) << (box_texts().empty() ? "" : box_texts().back());
    // The store through the web host is tried first and fails, then the result is fetched from the
    // OCR service, put on the SFTP store and at last read from the web host. The final GET
    // matters: the conversion starts from the stored copy.
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"store jobs-store-0401", "ocr GET jobs-store-0401",
                                                        "sftp put results/jobs-store-0401.json",
                                                        "web GET /json/jobs-store-0401.json"}));
    std::vector<std::string> web;
    for (const auto& r : s_->requests("web")) web.push_back(r.value("method", "") + " " + r.value("path", ""));
    // The HEAD finds no result and so leads to the POST; with a stored result the POST would be
    // left out.
    EXPECT_EQ(web, (std::vector<std::string>{"HEAD /json/jobs-store-0401.json", "POST /save_json_data.php",
                                             "GET /json/jobs-store-0401.json"}));
    bool headers = false;
    // The value is assigned and not accumulated, so the last request naming this job decides.
    for (const auto& r : s_->requests("ocr"))
        if (r.dump().find("jobs-store-0401") != std::string::npos)
            headers = r.dump().find("app_id") != std::string::npos;
    EXPECT_TRUE(headers) << s_->requests("ocr").dump();
    EXPECT_EQ(job(serial)["오류"], "작업");
    EXPECT_EQ(job(serial)["한글작업수"], 1);
    const auto& o = workers_->conversions[0].options;
    // The page fields were left empty, and the start filled in the range itself, beginning at page
    // 1.
    EXPECT_EQ(o.시작페이지, "1");
    EXPECT_FALSE(o.끝페이지.empty());
    EXPECT_EQ(o.파일명, "저장.pdf");
    auto* list = area_->w<QTableWidget>(QStringLiteral("tableWidget_4"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), u("워딩중"));
    EXPECT_TRUE(label("label_33").contains(u("작업시간 소요 예정"))) << label("label_33").toStdString();

    // The worker's progress, column notice and outcome.
    auto& conv = workers_->conversions[0];
    // The last argument of the conversion slots is the row in the conversion list, 0 for the first
    // start. Column 0 holds the state and column 2 the progress.
    conv.cb.wopr(u("40%"), 0);
    EXPECT_EQ(list->item(0, 2)->text(), u("40%"));
    *conv.proceed = false;
    // proceed was set to false just before, so the true checked next can only come from the area's
    // answer. The job is set to two columns and the worker predicts one; the area shows a notice
    // but does not stop the conversion.
    conv.cb.request_column_choice(u("<저장>.pdf"), 2, 0);
    EXPECT_TRUE(*conv.proceed) << "the conversion always goes on";
    EXPECT_TRUE(label("label_111").contains(u("설정: 2단 / 자동예측: 1단")));
    EXPECT_TRUE(label("label_111").contains(u("&lt;저장&gt;.pdf"))) << "names are escaped";
    // One report has to change several places: the database row, the list row, the message on the
    // working page and the session's threadhwp flag.
    conv.cb.relu(u("성공"), u("저장.pdf"), u("jobs-store-0401"), 0);
    EXPECT_EQ(job(serial)["오류"], "완료");
    EXPECT_EQ(list->item(0, 0)->text(), u("완료"));
    EXPECT_EQ(list->item(0, 2)->text(), u("100%"));
    EXPECT_TRUE(label("label_33").contains(u("작업완료 했습니다."))) << "the result stays on the working page";
    EXPECT_FALSE(session().threadhwp);
    std::filesystem::remove(ocr);
    std::filesystem::remove(std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "jobs-store-0401.json");
}

TEST_F(Jobs, RefusedStartsLeaveTheRowUnmarked) {
    const int serial = add_job("jobs-refuse-0501", "거절.pdf", "pdf", 4000);
    reload();
    // The job has two pages, so 5 and 3 cannot bound a range in it. The refusal comes before the
    // row is marked.
    area_->w<QLineEdit>(QStringLiteral("lineEdit_6"))->setText(u("5"));
    area_->w<QLineEdit>(QStringLiteral("lineEdit_5"))->setText(u("3"));
    table()->selectRow(row_of(serial));
    area_->hwps();
    EXPECT_EQ(box_texts().back(), "작업 할 페이지가 이상합니다.");
    EXPECT_TRUE(job(serial)["오류"].is_null());
    EXPECT_TRUE(workers_->conversions.empty());

    // A store and fall-back that both fail: the member is told, the row stays unmarked.
    area_->w<QLineEdit>(QStringLiteral("lineEdit_6"))->clear();
    area_->w<QLineEdit>(QStringLiteral("lineEdit_5"))->clear();
    // The store gets an unreadable reply, and no OCR result was placed for this job, so the
    // fall-back has nothing to fetch either.
    s_->mode({{"service", "web"}, {"mode", "garbage"}, {"path", "/save_json_data.php"}});
    area_->hwps();
    EXPECT_EQ(box_texts().back(), "runing 함수 오류:\n파일 처리 중 오류가 발생했습니다. 잠시 후 다시 시도해주세요.");
    EXPECT_TRUE(job(serial)["오류"].is_null());
    EXPECT_TRUE(workers_->conversions.empty());

    // A job still being decoded is refused before the row is read further.
    seams_.boxes->shown.clear();
    // Drops the earlier selection, so hwps() sees job 2 alone.
    table()->clearSelection();
    table()->selectRow(row_of(2));
    area_->hwps();
    EXPECT_EQ(seams_.boxes->shown.back().title, u("처리 실패"));
    EXPECT_TRUE(seams_.boxes->shown.back().text.contains(u("(해독 중)")));
}

TEST_F(Jobs, EachOutcomeIsWrittenToTheRowAndTheList) {
    // The worker's word is translated twice, and not always alike: a failure is 한글작업실패 in the
    // database but 실패 in the list.
    const struct {
        const char* word;
        const char* state;  // the job row's 오류 afterwards
        const char* listed;
    } cases[] = {{"성공", "완료", "완료"}, {"실패", "한글작업실패", "실패"}, {"단", "중지", "중지"}};
    reload();
    auto* list = area_->w<QTableWidget>(QStringLiteral("tableWidget_4"));
    for (const auto& c : cases) {
        table()->clearSelection();
        // The same job is started three times, which also shows that a row marked 완료 or 한글작업실패 can
        // be started again.
        table()->selectRow(row_of(4));  // an image job whose result the web host holds
        s_->mode({{"service", "web"},
                  {"mode", "body"},
                  {"path", "/json/demo-image"},
                  {"body", ""},
                  {"content_type", "application/json"},
                  {"times", 1}});
        area_->hwps();
        ASSERT_FALSE(workers_->conversions.empty()) << c.word << " " << box_texts().back();
        auto& conv = workers_->conversions.back();
        EXPECT_EQ(conv.options.시작페이지, "0") << "an image job converts no page range";
        EXPECT_EQ(conv.options.끝페이지, "0");
        // The start told the worker its list row in the options. Handing it back lets the outcome
        // find its line: 0, 1 and 2 over the three cases.
        const int row = static_cast<int>(conv.options.행수);
        conv.cb.relu(u(c.word), u("도형 문제.pdf"), u("demo-image-0004"), row);
        EXPECT_EQ(job(4)["오류"], c.state) << c.word;
        EXPECT_EQ(list->item(row, 0)->text(), u(c.listed)) << c.word;
    }
    EXPECT_EQ(list->rowCount(), 3) << "one list row per start";
    EXPECT_EQ(job(4)["한글작업수"], 3);
}

TEST_F(Jobs, StoreRepliesAndBrokenResults) {
    const int serial = add_job("jobs-reply-0601", "응답.pdf", "pdf", 4000);
    const auto ocr_file = std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / "jobs-reply-0601.lines.mmd.json";
    const auto stored = std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "jobs-reply-0601.json";
    // In the first two cases the store fails but the OCR service answers, so the SFTP way saves
    // the start. In the third the OCR service refuses as well, so there is nothing to upload. In
    // the last the web host answers for the result at once, so no store is tried, and the start
    // fails on reading the broken JSON.
    const struct {
        const char* what;
        json web_mode;  // on the store request or the result file
        json ocr_mode;  // on the OCR service, or null
        bool starts;
        const char* logged;  // what the log says of the store, or null
    } cases[] = {
        {"store answers 500",
         {{"mode", "status"}, {"status", 500}, {"path", "/save_json_data.php"}},
         nullptr,
         true,
         "서버 PHP 방식 실패, SFTP 방식으로 fallback: HTTP 오류: 500"},
        {"store says no",
         {{"mode", "body"}, {"body", R"({"success": false, "error": "x"})"}, {"path", "/save_json_data.php"}},
         nullptr,
         true,
         "서버 PHP 방식 실패, SFTP 방식으로 fallback: 서버 저장 실패: x"},
        {"store fails, OCR refuses the key",
         {{"mode", "garbage"}, {"path", "/save_json_data.php"}},
         {{"mode", "status"}, {"status", 401}},
         false,
         "SFTP 업로드 실패: "},
        {"stored result is no JSON",
         {{"mode", "body"}, {"body", "{oops"}, {"content_type", "application/json"}, {"path", "/json/"}},
         nullptr,
         false,
         nullptr},
    };
    for (const auto& c : cases) {
        s_->reset();
        write("UPDATE `태그토비토비노트작업목록` SET `오류` = NULL WHERE `일련` = ?", json::array({serial}));
        // Removes what an earlier case uploaded, so no case finds a result it did not store
        // itself.
        std::filesystem::remove(stored);
        std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                                   ocr_file, std::filesystem::copy_options::overwrite_existing);
        json web = c.web_mode;
        web["service"] = "web";
        s_->mode(web);
        // Without a mode of its own the OCR service simply serves the file copied above.
        if (!c.ocr_mode.is_null()) {
            json ocr = c.ocr_mode;
            ocr["service"] = "ocr";
            s_->mode(ocr);
        }
        const size_t before = workers_->conversions.size();
        reload();
        table()->clearSelection();
        table()->selectRow(row_of(serial));
        // Opened just before the start and closed with the loop turn, so it holds the messages of
        // this start and none from the reload or an earlier case.
        log::Capture logs;
        area_->hwps();
        EXPECT_EQ(workers_->conversions.size() > before, c.starts) << c.what;
        if (c.logged) {
            EXPECT_TRUE(logs.contains(c.logged)) << c.what << ": " << logs.text();
        } else {
            EXPECT_FALSE(logs.contains("fallback")) << c.what << ": a stored result is not stored again";
        }
        EXPECT_EQ(job(serial)["오류"].is_null(), !c.starts) << c.what << ": a refused start leaves the row unmarked";
        if (!c.starts) {
            EXPECT_EQ(seams_.boxes->shown.back().title, u("오류")) << c.what;
        }
    }
    std::filesystem::remove(ocr_file);
    std::filesystem::remove(stored);
}

}  // namespace
}  // namespace tovi::test::jobs
