// The points and the service's web pages of the jobs area, and the window's
// pending-job check that restarts the poller.
#include "app/mainwin/window.h"
#include "tests/jobs/jobs_rig.h"

namespace tovi::test::jobs {
namespace {

// ---- points ----------------------------------------------------------------

TEST_F(Jobs, BalanceFromTheWebHostAndAFailedQueryKeepsTheLastOne) {
    s_->control("POST", "/web/points", json{{"demo", 1024}});
    area_->poin_re(1, 0);
    auto* button = area_->w<QAbstractButton>(QStringLiteral("commandLinkButton_64"));
    // The answer arrives while events are processed, so the test polls for up to 100 * 20 ms,
    // about two seconds.
    for (int i = 0; i < 100 && session().포인트 != 1024; ++i) tovi::test::spin(20);
    EXPECT_EQ(button->text(), u("남은 포인트 : 1,024p"));
    s_->mode({{"service", "web"}, {"mode", "garbage"}, {"path", "/api/get_point.php"}});
    area_->poin_re(1, 0);
    // Waits for the failure to be noted. Checking the balance at once would pass on the old value
    // before the bad answer had come in.
    for (int i = 0; i < 100 && !area_->point_query_failed(); ++i) tovi::test::spin(20);
    EXPECT_EQ(session().포인트, 1024) << "a failed query is no balance of 0";
    EXPECT_TRUE(button->text().contains(u("1,024p")));
    EXPECT_TRUE(area_->w<QPushButton>(QStringLiteral("pushButton_2"))->isEnabled());
}

// The lock depends on the sign of the balance: -1200 disables both buttons, while exactly 0
// enables conversion again.
TEST_F(Jobs, NegativeBalanceLocksUploadAndConversion) {
    session().포인트 = -1200;
    area_->but_en();
    EXPECT_FALSE(area_->w<QPushButton>(QStringLiteral("pushButton_2"))->isEnabled());
    EXPECT_FALSE(area_->w<QPushButton>(QStringLiteral("pushButton_7"))->isEnabled());
    EXPECT_TRUE(label("label_37").endsWith(u("현재 포인트 : -1,200")));
    session().포인트 = 0;
    area_->but_en();
    EXPECT_TRUE(area_->w<QPushButton>(QStringLiteral("pushButton_7"))->isEnabled());
}

// One request is allowed for each fall below the threshold of 500, however often the balance is
// queried; rising above it allows the next.
TEST_F(Jobs, TopUpIsAskedOnceWhileTheBalanceStaysLow) {
    write("UPDATE `태그토비토비노트회원` SET `자동결제` = 'Y' WHERE `id` = 'demo'", json::array());
    write(
        "INSERT INTO `태그토비토비노트빌링` (`id`, `회원고유번호`, `상태`, `충전기준잔액`) VALUES ('demo', 1001, "
        "'active', 500)",
        json::array());
    s_->control("POST", "/web/points", json{{"demo", 100}});
    // Counts all top-up requests recorded since the start of the test, so the second fall is
    // expected to bring the total to 2, not 1.
    auto top_ups = [&] {
        int n = 0;
        for (const auto& r : s_->requests("web")) n += r.value("path", "") == "/api/autopay/auto_payment.php";
        return n;
    };
    session().포인트 = 100;
    area_->poin_re(1, 0);
    area_->poin_re(1, 0);
    for (int i = 0; i < 50 && top_ups() < 1; ++i) tovi::test::spin(20);
    // The loop above stops at the first request; this extra time lets an unwanted second one show
    // up before the count is checked.
    tovi::test::spin(200);
    EXPECT_EQ(top_ups(), 1);
    // The web host still reports 100, so this value in the session is the only one above the
    // threshold.
    session().포인트 = 900;
    area_->poin_re(1, 0);
    session().포인트 = 100;
    area_->poin_re(1, 0);
    for (int i = 0; i < 50 && top_ups() < 2; ++i) tovi::test::spin(20);
    EXPECT_EQ(top_ups(), 2) << "asked again after the balance was above the threshold";
}

// The password mixes quotes, an ampersand, an angle bracket, a space and Hangul, which would break
// or change in the page's form without escaping and the right encoding.
TEST_F(Jobs, ScanPagePostsThePasswordUnchangedAndLeavesNoFile) {
    session().pw = u("a\"b&c<d'e 한글");
    area_->open_tovitovi_scan();
    ASSERT_EQ(seams_.browser->opened.size(), 1u);
    const QString page = QUrl(seams_.browser->opened[0]).toLocalFile();
    EXPECT_EQ(QFile(page).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
        << "the page with the password is the owner's alone";
    EXPECT_TRUE(submit_page(seams_.browser->opened[0], s_->var("TOVI_STANDIN_CA")).success());
    json posted;
    for (const auto& r : s_->requests("web"))
        if (r.value("path", "") == "/pwah/index.php") posted = r;
    // Compares the complete list of posted field names, so an added or missing field fails as
    // well.
    EXPECT_EQ(posted["fields"], (json{"id", "회원고유번호", "pw"}));
    EXPECT_EQ(posted["form"]["pw"], "a\"b&c<d'e 한글");
    EXPECT_EQ(posted["form"]["회원고유번호"], "1001");
    // Destroying the area has to remove the page, which holds the password.
    area_.reset();
    EXPECT_FALSE(QFile::exists(page)) << "removed at the latest when the program ends";
}

// Opens the page twice, since a second open must not reuse the first one's file, but submits only
// the first.
TEST_F(Jobs, PaymentPagePostsIdAndNumberToItsPageAndEachOpenIsANewFile) {
    area_->show_payment_options(u("purchase"));
    area_->show_payment_options(u("purchase"));
    ASSERT_EQ(seams_.browser->opened.size(), 2u);
    EXPECT_NE(seams_.browser->opened[0], seams_.browser->opened[1]);
    EXPECT_TRUE(submit_page(seams_.browser->opened[0], s_->var("TOVI_STANDIN_CA")).success());
    json posted;
    for (const auto& r : s_->requests("web"))
        if (r.value("path", "").rfind("/usr/", 0) == 0) posted = r;
    // The page name passed to show_payment_options ends up in the query of the address.
    EXPECT_EQ(posted["path"], "/usr/?page=purchase");
    EXPECT_EQ(posted["fields"], (json{"id", "member_id"}));
    // The area still exists here, so the test clears away both files itself.
    for (const QString& f : seams_.browser->opened) QFile::remove(QUrl(f).toLocalFile());
}

// The whole window, whose start-up query router answers the pending check.
class JobsOnTheWindow : public Jobs {
protected:
    void SetUp() override {
        Jobs::SetUp();
        if (!s_) return;
        window_ = std::make_unique<tovi::app::WindowClass>(nullptr, nullptr, clients(), seams_.window());
        // Pollers started by the window are recorded in the fixture's workers, where the test
        // counts them.
        window_->jobs().workers = workers_;
    }
    void TearDown() override {
        // The window goes first because it uses the seams and workers that belong to the base
        // fixture.
        window_.reset();
        Jobs::TearDown();
    }
    std::unique_ptr<tovi::app::WindowClass> window_;
};

// Takes the check through its three states: nobody signed in, signed in with no poller, and a
// poller already running. Only the second may start a query and then a poller.
TEST_F(JobsOnTheWindow, PendingCheckRestartsOnlyAnIdlePollerOfASignedInMember) {
    auto wait_for_check = [&] {
        // The worker exists while its query runs and is null afterwards, so null right after a
        // call means that no query was started.
        for (int i = 0; i < 200 && window_->sql_worker(QStringLiteral("pending_check")); ++i) tovi::test::spin(20);
    };
    session().id.clear();
    window_->check_for_pending_jobs();
    EXPECT_EQ(window_->sql_worker(QStringLiteral("pending_check")), nullptr) << "nobody signed in";
    session().id = u("demo");
    window_->check_for_pending_jobs();
    wait_for_check();
    ASSERT_EQ(workers_->pollers.size(), 1u) << "the seeded decoding job restarts the poller";
    window_->check_for_pending_jobs();
    EXPECT_EQ(window_->sql_worker(QStringLiteral("pending_check")), nullptr) << "a poller runs: nothing asked";
    EXPECT_EQ(workers_->pollers.size(), 1u);
}

}  // namespace
}  // namespace tovi::test::jobs
