// The job table of the jobs area: a page of the member's jobs, paging, the
// edits of a row, deletion and the first-job advice, on the stand-ins.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "tests/jobs/jobs_rig.h"

namespace tovi::test::jobs {
namespace {

// ---- job table -------------------------------------------------------------

TEST_F(Jobs, PageShowsTheMembersJobsOfTheModeWithTheirCosts) {
    // The size is chosen to show the thousands separators: 123456 becomes "123,456". With 12 pages
    // the costs read 2,565 against 487, and the next column shows their difference, 2,565 - 487 =
    // 2,078.
    const int sized = add_job("jobs-sized-0201", "크기.pdf", "pdf", 123456);
    write("UPDATE `태그토비토비노트작업목록` SET `페이지` = 12 WHERE `일련` = ?", json::array({sized}));
    // Added after the sized job, so it would be the top row if the normal list took it in. 수식제외
    // alone makes it a lite job.
    const int lite = add_job("jobs-lite-0202", "라이트.pdf", "pdf");
    write("UPDATE `태그토비토비노트작업목록` SET `수식제외` = '제외' WHERE `일련` = ?", json::array({lite}));
    reload();
    ASSERT_GE(row_of(sized), 0);
    EXPECT_EQ(row_of(lite), -1) << "a lite job stays out of the normal list";
    const int r = row_of(sized);
    EXPECT_EQ(cell(r, 1), u("크기.pdf"));
    EXPECT_EQ(cell(r, 3), u("12"));
    EXPECT_EQ(cell(r, 5), u("123,456"));
    EXPECT_EQ(cell(r, 6), u("2,565 vs 487"));
    EXPECT_EQ(cell(r, 7), u("2,078P"));
    EXPECT_EQ(table()->horizontalHeaderItem(6)->text(), u("일반vs토비토비멤버"));
    EXPECT_EQ(row_of(sized), 0) << "newest first";
    EXPECT_EQ(session().tup, 1);
    // The seeded failed conversion and the one never converted.
    const int done = row_of(7);
    ASSERT_GE(done, 0);
    EXPECT_EQ(cell(done, 9), u("완료"));
    EXPECT_EQ(cell(row_of(3), 9), QString());
    EXPECT_EQ(cell(row_of(1), 6), QString()) << "no size, no comparison";

    // The same table and the same member, but the filter is turned round: now the lite job is on
    // top and job 3 is gone.
    session().is_lite_mode = true;
    reload();
    EXPECT_EQ(row_of(lite), 0);
    EXPECT_EQ(row_of(3), -1) << "a normal job stays out of the lite list";
}

TEST_F(Jobs, PagingStopsAtPageOneAndCountsTheLastPageByMode) {
    auto* page = area_->w<QLabel>(QStringLiteral("label_55"));
    // Counts with the normal list's own filter, so that filling up to 30 is exact whatever other
    // jobs the seed holds.
    const int seeded = rows(
                           "SELECT COUNT(*) AS `n` FROM `태그토비토비노트작업목록` WHERE `id` = 'demo' AND "
                           "(`수식제외` IS NULL OR `수식제외` = '')")[0]["n"]
                           .get<int>();
    for (int i = seeded; i < 30; ++i) add_job("jobs-page-" + std::to_string(i), "p.pdf", "pdf");
    area_->nexf(u("demo"), 1001);
    // A page holds 15 jobs: 30 fill two pages exactly, and one more opens a third with a single
    // row. The exact multiple is the case where a wrong rounding would give an empty last page.
    EXPECT_EQ(page->text(), u("2")) << "30 jobs make two pages";
    EXPECT_EQ(table()->rowCount(), 15);
    add_job("jobs-page-31", "p.pdf", "pdf");
    area_->nexf(u("demo"), 1001);
    EXPECT_EQ(page->text(), u("3"));
    EXPECT_EQ(table()->rowCount(), 1);
    // Stepping forward has no upper limit, unlike stepping back, which stays at page 1.
    area_->nex();
    EXPECT_EQ(page->text(), u("4"));
    EXPECT_EQ(table()->rowCount(), 0) << "past the end: an empty page";
    area_->prref();
    EXPECT_EQ(page->text(), u("1"));
    area_->prre();
    EXPECT_EQ(page->text(), u("1")) << "no page before the first";
}

TEST_F(Jobs, EditedRowKeepsOnlyColumnCountsOneToFour) {
    reload();
    const int r = row_of(3);
    // The cases build on one another: 3 is stored, 7 and x are rejected and leave the 3 in place,
    // then 4, the upper limit, is accepted.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"3", "3"}, {"7", "3"}, {"x", "3"}, {"4", "4"}};
    for (const auto& c : cases) {
        // Saving works on the current cell, so it has to be set before the text. The row is looked
        // up anew each time because tablere() fills the table again.
        table()->setCurrentCell(row_of(3), 2);
        table()->item(row_of(3), 2)->setText(u(c.typed));
        // The last argument is 1 here, where reload() passes 0: the edit is stored before the page
        // is read again.
        area_->tablere(u("demo"), 1001, 0, 1);
        EXPECT_EQ(job(3)["단"], c.stored) << c.typed;
    }
    (void)r;
}

TEST_F(Jobs, RenamingADeletedJobBringsTheOldNameBack) {
    // Marks the job as deleted directly in the database, so the test needs no stored file and no
    // SFTP.
    write("UPDATE `태그토비토비노트작업목록` SET `파일명` = '삭제자료', `오류` = '삭제' WHERE `일련` = 3",
          json::array());
    reload();
    table()->setCurrentCell(row_of(3), 1);
    table()->item(row_of(3), 1)->setText(u("새 이름.pdf"));
    area_->tablere(u("demo"), 1001, 0, 1);
    // Both places are checked: the database must not take the new name, and the page must not go
    // on showing it.
    EXPECT_EQ(job(3)["파일명"], "삭제자료");
    EXPECT_EQ(cell(row_of(3), 1), u("삭제자료"));
    ASSERT_FALSE(seams_.boxes->shown.empty());
    EXPECT_EQ(seams_.boxes->shown.back().text, u("삭제된 자료라 수정이 불가능 합니다."));
}

// ---- deletion --------------------------------------------------------------

TEST_F(Jobs, DeletionRemovesTheStoredResultAndMarksTheRow) {
    const auto stored = std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "demo-result-0003.json";
    std::filesystem::create_directories(stored.parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // deletion looks for it.
    std::ofstream(stored) << "{}";
    reload();
    area_->bt_del_row(row_of(3));
    EXPECT_FALSE(std::filesystem::exists(stored));
    // The row stays in the table and is only marked: the name is replaced, the column count
    // becomes 0 and 오류 says 삭제. That mark is what the second attempt below is refused by.
    const json r = job(3);
    EXPECT_EQ(r["파일명"], "삭제자료");
    EXPECT_EQ(r["단"], "0");
    EXPECT_EQ(r["오류"], "삭제");
    EXPECT_EQ(box_texts().back(), "정상적으로 삭제 되었습니다.");
    bool removed = false;
    // Accepts either event name for the removal, but insists that it concerns this job's file.
    for (const auto& e : s_->requests("sftp"))
        if (e.value("event", "") == "remove" || e.value("event", "") == "unlink")
            removed = removed || e.dump().find("demo-result-0003.json") != std::string::npos;
    EXPECT_TRUE(removed) << s_->requests("sftp").dump();
    // Deleting it again is refused before anything is asked.
    area_->bt_del_row(row_of(3));
    EXPECT_EQ(box_texts().back(), "이미 삭제된 자료입니다.");
}

TEST_F(Jobs, DeletionRefusalsAndAStoreThatCannotBeReached) {
    reload();
    // Both jobs are still being decoded. The refusal must leave the row as it was, so the mark is
    // checked along with the message.
    const struct {
        int serial;
        const char* box;
    } refused[] = {{1, "해독 중인 자료는 삭제가 불가능 합니다."}, {2, "해독 중인 자료는 삭제가 불가능 합니다."}};
    for (const auto& c : refused) {
        area_->bt_del_row(row_of(c.serial));
        EXPECT_EQ(box_texts().back(), c.box);
        EXPECT_NE(job(c.serial)["오류"], "삭제");
    }
    // A result already gone counts as removed.
    area_->bt_del_row(row_of(4));
    EXPECT_EQ(box_texts().back(), "정상적으로 삭제 되었습니다.");
    // A store whose host key does not match: the row is marked, the member told the copy remains.
    make_area(clients("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    // Comes after the new area is made, so the SFTP events examined below belong to this deletion
    // and not to the earlier ones.
    s_->reset();
    reload();
    area_->bt_del_row(row_of(5));
    EXPECT_EQ(job(5)["오류"], "삭제");
    EXPECT_EQ(box_texts().back(), "작업은 삭제되었지만 서버의 결과 파일은 지우지 못했습니다.");
    // The host key is checked before logging in, so on a mismatch the password must never have
    // been sent.
    for (const auto& e : s_->requests("sftp")) EXPECT_NE(e.value("event", ""), "auth_password") << e.dump();
}

TEST_F(Jobs, FirstJobAdviceOnlyForAMemberWithoutJobs) {
    // The advice depends on two things: the member has no jobs yet, and the member's class is not
    // 루미셈정회원. The page changes to the upload page in all three cases.
    const struct {
        const char* id;
        const char* klass;
        bool advice;
    } cases[] = {{"demo", "", false}, {"nobody-yet", "", true}, {"nobody-yet", "루미셈정회원", false}};
    for (const auto& c : cases) {
        seams_.boxes->shown.clear();
        session().id = u(c.id);
        session().루미셈 = u(c.klass);
        area_->firstwo();
        EXPECT_EQ(area_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
        // The emptiness test comes first because back() on an empty list is undefined.
        EXPECT_EQ(
            !seams_.boxes->shown.empty() && seams_.boxes->shown.back().title == u("토비토비노트 작업 시 주의사항 안내"),
            c.advice)
            << c.id << " " << c.klass;
    }
}

// With the real boxes: the advice neither holds the member in a modal box nor
// takes the keys typed on the page after it, and comes once per sign-in.
TEST_F(UploadPage, FirstJobAdviceComesOnceAndLeavesTheKeysToThePage) {
    session().id = u("nobody-yet");
    // Takes the real boxes but keeps the other seams fake. make_area() cannot be used here, as it
    // would bring the recording boxes back.
    tovi::app::Seams ui = seams_.ui();
    ui.boxes = tovi::app::default_seams().boxes;
    area_ = std::make_unique<tovi::app::JobsArea>(*form_, gateway_, ui, session(), tovi::app::JobsLinks{});
    area_->workers = workers_;
    form_->resize(1200, 900);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    // The focus and the active window mean something only once the window system has made the form
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    const QString title = u("토비토비노트 작업 시 주의사항 안내");
    // Counts by title among the visible top-level windows, since a box that is not modal cannot be
    // found through activeModalWidget().
    const auto advice_boxes = [&] {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == title) ++n;
        return n;
    };
    // A modal box would hold the test inside firstwo(); close it so the fault shows.
    bool modal = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            modal = true;
            box->close();
        }
    });
    // The timer can fire only if firstwo() runs an event loop of its own, as a modal box does.
    // When firstwo() returns at once, the timer is stopped unused and modal stays false.
    guard.start(2000);
    area_->firstwo();
    guard.stop();
    EXPECT_FALSE(modal);
    EXPECT_EQ(advice_boxes(), 1);
    EXPECT_EQ(QApplication::activeWindow(), form_.get()) << "the page keeps the keyboard";

    // The member goes on typing on the page: the keys reach the page's
    // widget, and Enter does not close the advice.
    choose({pdf("first.pdf", 5)});
    ASSERT_EQ(list()->rowCount(), 1);
    list()->setFocus();
    // Asks for the widget that really has the focus and does not assume it is the list, since the
    // key has to go where typing would go.
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->window(), form_.get());
    // Enter would press a box's default button if the box had taken the focus.
    QTest::keyClick(typing, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(advice_boxes(), 1) << "the keys did not close the advice";

    area_->firstwo();
    area_->firstwo();
    EXPECT_EQ(advice_boxes(), 1) << "once per sign-in";
    // These are real windows, so they are closed here and do not stay open for the tests that
    // follow.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == title) top->close();
}

TEST_F(Jobs, AGatewayWithoutAnswerKeepsThePageAndItsEdits) {
    reload();
    const int rows_before = table()->rowCount();
    // One gateway gives an unreadable reply, the other stays silent for 6 seconds. Each mode is
    // used once, so the second one meets a page that the first has already failed to reload.
    for (const char* mode : {"garbage", "stall"}) {
        json m = {{"service", "gateway"}, {"mode", mode}, {"times", 1}};
        if (std::string(mode) == "stall") m["seconds"] = 6;
        s_->mode(m);
        reload();
        // A failed query must not be taken for an empty result: the rows already on the page stay,
        // and so does the page number.
        EXPECT_EQ(table()->rowCount(), rows_before) << mode;
        EXPECT_EQ(session().tup, 1) << mode;
    }
    EXPECT_EQ(cell(row_of(3), 1), u("수학 I 단원평가.pdf"));
}

}  // namespace
}  // namespace tovi::test::jobs
