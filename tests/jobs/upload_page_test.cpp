// The upload page of the jobs area: the list and its checks, the gates
// before an upload, and the engine's own upload worker and poller.
#include <functional>

#include "tests/jobs/jobs_rig.h"

namespace tovi::test::jobs {
namespace {

// ---- upload page -----------------------------------------------------------

TEST_F(UploadPage, RangeCellsAreCheckedAsTyped) {
    // Two ten-page files, so the edits below hit the second row, which the range message calls row
    // 2 because it counts from one. The list keeps the typed range in column 3; the counts table
    // keeps the file's pages in column 0 and the pages selected in column 1.
    choose({pdf("a.pdf", 10), pdf("b.pdf", 10)});
    ASSERT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(counts()->item(1, 0)->text(), u("10"));
    // With the letters gone, 12 exceeds the ten pages and becomes 10. That names the single page
    // 10, not the first ten pages, so the selected total is 1.
    type_range(1, "abc12");
    EXPECT_EQ(list()->item(1, 3)->text(), u("10")) << "letters dropped, then 12 lowered to the page count";
    EXPECT_EQ(seams_.boxes->shown.size(), 1u) << "the warning comes once";
    EXPECT_EQ(counts()->item(1, 1)->text(), u("1"));
    // A bare dash expands to the whole file. The total is 10 rather than 11 because page 3 also
    // lies within 1-10 and counts once.
    type_range(1, "3,-");
    EXPECT_EQ(list()->item(1, 3)->text(), u("3,1-10"));
    EXPECT_EQ(counts()->item(1, 1)->text(), u("10"));
    type_range(1, "5-3");
    EXPECT_EQ(label("label_37"), u("2행의 파일 : 잘못된 범위 '5-3' (시작 값이 끝 값보다 큽니다)."));
    EXPECT_EQ(counts()->item(1, 1)->text(), u("10")) << "a failed check keeps the old total";
    // The rejected range also blocks the upload: its message replaces the row's own, and no worker
    // is started.
    upload();
    EXPECT_EQ(label("label_37"), u("페이지 번호가 잘못 입력되어 있습니다. 확인 후 시도해주세요."));
    EXPECT_TRUE(workers_->uploads.empty());
    type_range(1, "");
    upload();
    EXPECT_EQ(workers_->uploads.size(), 1u) << "clearing the cell passes the check";
}

TEST_F(UploadPage, GatesOfPointsAndAccount) {
    write("DELETE FROM `태그토비토비노트충전내역` WHERE `id` = 'free'", json::array());
    // Three pages need 60 points, so 59 and 60 sit on either side of the limit. For the member
    // "free" the page limit decides instead: 1000 points do not admit a fourth page, and with the
    // class set three pages pass on a zero balance while four are still refused.
    const struct {
        const char* member;
        const char* klass;
        long long points;
        int pages;
        const char* refusal;  // "" when the upload starts
    } cases[] = {
        {"demo", "", 59, 3, "3장을 작업하기 위한 최소 예상 포인트가 부족합니다."},
        {"demo", "", 60, 3, ""},
        {"free", "", 1000, 3, ""},
        {"free", "", 1000, 4, "무료 회원님은 3페이지 이하만 작업이 가능합니다."},
        {"free", "루미셈정회원", 0, 3, ""},
        {"free", "루미셈정회원", 0, 4, "무료 회원님은 3페이지 이하만 작업이 가능합니다."},
    };
    for (const auto& c : cases) {
        session().id = u(c.member);
        session().루미셈 = u(c.klass);
        session().포인트 = c.points;
        // Empties the list left by the previous case, so the page total comes from this case's
        // file alone.
        area_->pdfup_set(1);
        area_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
        choose({pdf("gate.pdf", c.pages)});
        // The recorded uploads pile up across cases, so a start shows as growth, not as a fixed
        // count.
        const size_t before = workers_->uploads.size();
        area_->pdfup1(session().id, 1001, session().루미셈);
        const bool started = workers_->uploads.size() > before;
        EXPECT_EQ(started, std::string(c.refusal).empty()) << c.member << " " << c.points << " " << c.pages;
        if (!started) {
            EXPECT_EQ(label("label_37"), u(c.refusal)) << c.member << " " << c.pages;
        }
        if (started) {
            // No range was typed, so the page argument is the whole count as text, "3" for a
            // three-page file.
            EXPECT_EQ(workers_->uploads.back().args.작업pa, QStringList{QString::number(c.pages)});
            EXPECT_EQ(workers_->uploads.back().args.p단, QStringList{u("2")});
            // The batch's report frees the page again.
            workers_->uploads.back().cb.upii(u("실패:API 업로드 오류"), 0, 0);
        }
    }
}

// The point refusal turns conversion off; the page's refreshes set the
// buttons from the same balance and must not turn it back on.
TEST_F(UploadPage, ConversionStaysOffAfterThePointRefusalUntilTheBalanceOrListChanges) {
    auto* convert = area_->w<QPushButton>(QStringLiteral("pushButton_7"));
    // A disabled QPushButton ignores click(), so hwps runs from here only while the button is
    // enabled.
    QObject::connect(convert, &QAbstractButton::clicked, area_.get(), [this] { area_->hwps(); });
    const struct {
        const char* what;
        std::function<void()> lift;
    } cases[] = {
        {"the balance moves", [] { session().포인트 = 2000; }},
        {"the list is emptied", [this] { area_->pdfup_set(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves 2000 points behind; without this reset the second would not be
        // refused.
        session().포인트 = 59;
        area_->pdfup_set(1);
        choose({pdf("three.pdf", 3)});
        upload();
        ASSERT_EQ(label("label_37"), u("3장을 작업하기 위한 최소 예상 포인트가 부족합니다."));
        EXPECT_FALSE(convert->isEnabled());
        // What the conversion page's refresh and the point refresh run.
        area_->fnc_changed(u("pdfid"), 1, 0);
        area_->but_en();
        EXPECT_FALSE(convert->isEnabled());
        // Dropping earlier boxes means that one found after the click can only come from the
        // click.
        seams_.boxes->shown.clear();
        convert->click();
        EXPECT_TRUE(seams_.boxes->shown.empty()) << "the button does not answer";
        // Each case lifts the hold on its own. Emptying the list leaves the balance at 59 and the
        // button still comes back, so the hold belongs to the refused list and not to a fixed
        // minimum balance.
        c.lift();
        area_->but_en();
        EXPECT_TRUE(convert->isEnabled());
    }
}

TEST_F(UploadPage, BadFilesAndTheTenFileLimit) {
    QStringList many;
    // Eleven files are one too many: ten are kept and the message is shown, rather than the whole
    // choice being refused.
    for (int i = 0; i < 11; ++i) many << pdf("f" + std::to_string(i) + ".pdf", 1);
    choose(many);
    EXPECT_EQ(list()->rowCount(), 10);
    EXPECT_EQ(label("label_2"), u("10개 파일 선택됨"));
    EXPECT_EQ(label("label_37"), u("최대 10개 파일까지 업로드 가능합니다."));
    area_->pdfup_set(1);

    // A file MuPDF cannot open gets a row without a page count and fails at upload.
    const QString broken = QString::fromStdString((home_.path() / "broken.pdf").string());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is chosen.
    std::ofstream(broken.toStdString()) << "not a pdf";
    // The good file comes first to show that one unreadable file holds back the whole batch.
    choose({pdf("ok.pdf", 1), broken});
    ASSERT_EQ(list()->rowCount(), 2);
    upload();
    EXPECT_TRUE(workers_->uploads.empty());
    EXPECT_EQ(list()->item(1, 0)->text(), u("실패"));
    area_->pdfup_set(1);

    // Dropping goes by the extension's letters; the dialog by the name's end in any case.
    const QString odd = pdf("scan.Pdf", 1);
    area_->add_upload_files({odd}, true);
    // A hidden list counts as empty here, whatever rows it still holds.
    EXPECT_EQ(list()->isVisible() ? list()->rowCount() : 0, 0);
    EXPECT_EQ(seams_.boxes->shown.back().text, u("PDF파일만 업로드 가능합니다."));
    choose({odd});
    EXPECT_EQ(list()->rowCount(), 1);
}

TEST_F(UploadPage, FilesOverTwoGibibytesAreNamedAndStayListed) {
    const struct {
        const char* name;
        std::uintmax_t size;
        bool warned;
    } cases[] = {{"exact.pdf", 2147483648ULL, false}, {"over.pdf", 2147483649ULL, true}};
    for (const auto& c : cases) {
        area_->pdfup_set(1);
        area_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
        const auto path = home_.path() / c.name;
        // resize_file works only on an existing file, so an empty one is created first.
        std::ofstream(path).close();
        std::filesystem::resize_file(path, c.size);  // sparse: nothing is written
        choose({QString::fromStdString(path.string())});
        EXPECT_EQ(list()->rowCount(), 1) << c.name;
        EXPECT_EQ(label("label_2").contains(u(" 파일의 용량이 2G가 넘습니다.")), c.warned) << c.name;
        if (c.warned) {
            EXPECT_TRUE(label("label_2").startsWith(u(c.name)));
        }
        std::filesystem::remove(path);
    }
}

// The engine's own upload worker and poller against the stand-ins.
TEST_F(UploadPage, RealWorkersMakeADecodingRowAndThePollerReadiesIt) {
    // Replaces the recording factory before the upload, so real workers run from here on.
    area_->workers = tovi::app::real_worker_factory();
    choose({pdf("real.pdf", 2)});
    upload();
    // The worker's job row, then the result the OCR service would have read.
    json row;
    // Stops at the first row found; if none appears in 500 rounds, row stays null and the
    // assertion below ends the test before its fields are read.
    for (int i = 0; i < 500 && row.is_null(); ++i) {
        tovi::test::spin(20);
        const json r = rows("SELECT * FROM `태그토비토비노트작업목록` WHERE `파일명` = 'real.pdf'");
        if (r.is_array() && !r.empty()) row = r[0];
    }
    ASSERT_FALSE(row.is_null()) << "no job row from the upload";
    EXPECT_EQ(row["페이지"], 2);
    EXPECT_EQ(row["단"], "2");
    const std::string id = row["pdfid"];
    // The result is named after the row's pdfid, so it can be placed only once the row exists.
    // Overwriting keeps a leftover file from making the copy throw.
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                               std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / (id + ".lines.mmd.json"),
                               std::filesystem::copy_options::overwrite_existing);
    // Looks at the recorded requests, not the row, because the poller may already have moved the
    // row past this state.
    bool inserted_decoding = false;
    for (const auto& q : s_->requests("gateway"))
        if (q.dump().find("INSERT INTO") != std::string::npos && q.dump().find("해독중") != std::string::npos)
            inserted_decoding = true;
    EXPECT_TRUE(inserted_decoding) << "the new row is \"해독중\"";
    for (int i = 0; i < 1500 && job(row["일련"].get<int>())["작업종류"] != "pdf"; ++i) tovi::test::spin(20);
    EXPECT_EQ(job(row["일련"].get<int>())["작업종류"], "pdf");
    // The table on screen can lag behind the database row, so it gets a wait of its own.
    for (int i = 0; i < 250 && row_of(row["일련"].get<int>()) != 0; ++i) tovi::test::spin(20);
    EXPECT_EQ(row_of(row["일련"].get<int>()), 0) << "the ready job heads the reloaded table";
    EXPECT_EQ(list()->rowCount(), 0) << "the finished upload list was emptied";
    std::filesystem::remove(std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / (id + ".lines.mmd.json"));
    // Stops a poller that is still running and gives its thread up to five seconds to end before
    // the fixture is torn down.
    if (session().thread.running()) {
        session().thread.stop();
        session().thread.thread->wait(5000);
    }
}

}  // namespace
}  // namespace tovi::test::jobs
