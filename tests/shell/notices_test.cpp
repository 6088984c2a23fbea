// Notices, the banner, notifications, the reduced window and the two modes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>

#include "app/mainwin/gateway.h"
#include "app/mainwin/window.h"
#include "engine/services/core_state.h"
#include "platform/log/process_log.h"
#include "tests/support/core_state.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"

using tovi::app::Json;
using tovi::app::session;
using tovi::app::WindowClass;

namespace {

Json notice_rows(int n) {
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"일련", i + 1},
                        {"공지", "공지 " + std::to_string(i)},
                        {"할인률", i == 7 ? 15 : 0},
                        {"링크", nullptr},
                        {"이미지주소", nullptr}});
    return rows;
}

class Notices : public ::testing::Test {
protected:
    void SetUp() override { session().reset_member(); }
    void TearDown() override {
        session().reset_member();
        // The mode switch also reaches the engine, so its state is reset separately. Otherwise a
        // test that ends in lite mode, as the one for the mode action does, could pass that mode
        // on to the next test.
        tovi::test::reset_core_state();
    }
    // A window on `clients` in place of the one that reaches nothing.
    void use_clients(tovi::Clients clients) {
        // The old window goes first, so two windows never share the seams. Widget pointers taken
        // before this call are dangling afterwards, so call it before looking anything up.
        window_.reset();
        window_.emplace(nullptr, nullptr, std::move(clients), seams_.window());
    }
    QString text(const char* name) const { return window_->w<QTextBrowser>(name)->toPlainText(); }
    QPushButton* banner() const { return window_->w<QPushButton>("info_2"); }

    tovi::test::FakeSeams seams_;
    // Held in an optional so that use_clients() can replace it, and built in place because a
    // QObject can be neither copied nor moved. It must stay below seams_, which it uses.
    std::optional<WindowClass> window_{std::in_place, nullptr, nullptr, tovi::test::offline_clients(), seams_.window()};
};

TEST_F(Notices, EachPositionThatExistsIsApplied) {
    // Index 0 is the signup text, 1 the login text, 2 the main text, 7 the rate, 8 the normal
    // banner and 9 the lite banner. Nine rows therefore satisfy a normal member, while a lite
    // member gets the texts and the rate but logs a failure for index 9. With 3 rows the texts are
    // applied, the rate stays 0 and the failure is logged. An empty list changes nothing and logs
    // nothing.
    const struct {
        int rows;
        bool lite_member;
        const char* signup;
        const char* login;
        const char* main;
        double rate;
        bool logged;
    } cases[] = {
        {10, false, "공지 0", "공지 1", "공지 2", 15, false}, {9, false, "공지 0", "공지 1", "공지 2", 15, false},
        {9, true, "공지 0", "공지 1", "공지 2", 15, true},  // the lite banner row is missing
        {10, true, "공지 0", "공지 1", "공지 2", 15, false},  {3, false, "공지 0", "공지 1", "공지 2", 0, true},
        {2, false, "공지 0", "공지 1", "", 0, true},          {0, false, "", "", "", 0, false}};
    for (const auto& c : cases) {
        // Brings the rate back to 0. Otherwise the 15 from an earlier case would still be there
        // when the 3-row case expects 0.
        session().reset_member();
        if (c.lite_member) {
            session().id = "demo";
            session().고유번호 = 1001;
            session().is_lite_mode = true;
        }
        // The same window serves all the cases, so old texts are removed first. In the 2-row case
        // a leftover "공지 2" would look like a main text that was applied.
        for (const char* name : {"textBrowser", "textBrowser_3", "textBrowser_4"})
            window_->w<QTextBrowser>(name)->clear();
        // A new capture for each case, so that a failure logged by an earlier row is not counted
        // here.
        tovi::log::Capture log;
        window_->info(notice_rows(c.rows));
        const std::string what = std::to_string(c.rows) + " rows" + (c.lite_member ? ", lite member" : "");
        EXPECT_EQ(text("textBrowser_4"), QString::fromUtf8(c.signup)) << what;
        EXPECT_EQ(text("textBrowser"), QString::fromUtf8(c.login)) << what;
        EXPECT_EQ(text("textBrowser_3"), QString::fromUtf8(c.main)) << what;
        EXPECT_EQ(session().할인률, c.rate) << what;
        EXPECT_EQ(log.contains("공지 데이터 로딩 실패 : "), c.logged) << what << "\n" << log.text();
        // These rows have null links and pictures, so no banner may appear. The window is never
        // shown, which makes isVisible() false for everything in it; isHidden() still tells
        // whether the button itself was hidden.
        EXPECT_TRUE(banner()->isHidden()) << what;
    }
}

TEST_F(Notices, ServerTextsStayPlainAndPartnersGetNone) {
    Json rows = notice_rows(3);
    // Markup shows how the text was set: read as HTML, toPlainText() would give just "눌러", but as
    // plain text the tags come back literally.
    rows[1]["공지"] = "<a href='javascript:x'>눌러</a>";
    window_->info(rows);
    EXPECT_EQ(text("textBrowser"), "<a href='javascript:x'>눌러</a>");

    // This value makes the session a partner's. The ten rows that follow would replace the login
    // text with "공지 1", so finding the earlier text proves that info() left the browser alone.
    session().루미셈 = "루미셈정회원";
    window_->info(notice_rows(10));
    EXPECT_EQ(text("textBrowser"), "<a href='javascript:x'>눌러</a>") << "a partner's window keeps no notices";
}

TEST_F(Notices, BannerShowsTheHttpsPictureAndOpensOnlyWebLinks) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    use_clients(s.clients);
    const std::string host = "https://" + s->var("TOVI_WEB_HOST");
    // Each case varies the picture or the link. The HTML page answers but is no image, so it is
    // logged and not shown. "http-plain" is a marker, replaced below by the first case's picture
    // over http, so that the scheme is the difference. With the file link the banner is shown, but
    // a click opens nothing.
    const struct {
        const char* picture;
        const char* link;
        bool shown;
        const char* logged;
        const char* opened;
    } cases[] = {
        {"/img/banner.png", "https://event.test/a", true, nullptr, "https://event.test/a"},
        {"/img/banner.png", "", false, nullptr, nullptr},
        {"/event/index.html", "https://event.test/a", false, "이미지 로딩 오류: ", nullptr},
        {"http-plain", "https://event.test/a", false, "이미지 로딩 오류: ", nullptr},
        {"/img/banner.png", "file:///etc/passwd", true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Json rows = notice_rows(10);
        const std::string picture = std::string(c.picture) == "http-plain"
                                        ? "http://" + s->var("TOVI_WEB_HOST") + "/img/banner.png"
                                        : host + c.picture;
        // Index 8 is the banner row of normal mode, which the session is in after the reset.
        rows[8]["이미지주소"] = picture;
        rows[8]["링크"] = c.link;
        // The fake browser keeps its list across cases, so a link opened earlier would be compared
        // again below.
        seams_.browser->opened.clear();
        tovi::log::Capture log;
        window_->info(rows);
        // Read straight after info() with no extra waiting: the call returns only once the picture
        // has been loaded or given up.
        EXPECT_EQ(!banner()->isHidden(), c.shown) << c.picture << " " << c.link;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
        if (c.shown) {
            EXPECT_EQ(banner()->iconSize().width(), 900);
            banner()->click();
            EXPECT_EQ(seams_.browser->opened, c.opened ? QStringList{c.opened} : QStringList{}) << c.link;
        }
    }
    tovi::test::leave_standins(s);
}

TEST_F(Notices, StalledBannerGivesUpWithinTenSeconds) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    use_clients(s.clients);
    // The stall of 20 seconds is longer than the upper bound checked below, so returning in time
    // has to come from the window's own limit and not from a late reply.
    s->mode({{"service", "web"}, {"mode", "stall"}, {"seconds", 20}, {"path", "/img/banner.png"}});
    Json rows = notice_rows(10);
    rows[8]["이미지주소"] = "https://" + s->var("TOVI_WEB_HOST") + "/img/banner.png";
    rows[8]["링크"] = "https://event.test/a";
    tovi::log::Capture log;
    const auto start = std::chrono::steady_clock::now();
    window_->info(rows);
    const auto took = std::chrono::steady_clock::now() - start;
    // The two bounds bracket a limit of 10 seconds. At least 9 shows that the window really waited
    // rather than failing at once, and under 13 leaves about 3 seconds for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(13));
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_TRUE(banner()->isHidden());
    EXPECT_TRUE(log.contains("이미지 로딩 오류: "));
    tovi::test::leave_standins(s);
}

TEST_F(Notices, EventBannerFollowsTheMode) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    use_clients(s.clients);
    const struct {
        bool lite;
        bool gateway_up;
        bool shown;
        const char* logged;
    } cases[] = {{false, true, true, nullptr},
                 {true, true, true, nullptr},
                 {false, false, false, "이벤트 이미지 업데이트 오류: "}};
    std::vector<std::string> pictures;
    for (const auto& c : cases) {
        // This also has to empty the recorded requests. They are collected after each case, so a
        // leftover from the first would put "/img/banner.png" into the list twice.
        s->reset();
        // With the gateway answering 503 the picture is not even requested, which is why three
        // cases give just two paths.
        if (!c.gateway_up) s->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 503}});
        // Set directly rather than through the mode switch, which would also raise a box and
        // change texts.
        session().is_lite_mode = c.lite;
        // The previous case leaves the banner showing, and the last one expects it hidden.
        banner()->hide();
        tovi::log::Capture log;
        window_->update_event_image();
        EXPECT_EQ(!banner()->isHidden(), c.shown) << "lite " << c.lite << "\n" << log.text();
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
        for (const auto& r : s->requests("web")) pictures.push_back(r["path"]);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"/img/banner.png", "/img/banner_lite.png"}))
        << "each mode fetches its own picture";
    tovi::test::leave_standins(s);
}

TEST_F(Notices, LiteModeTextsColoursAndTabs) {
    const struct {
        const char* widget;
        const char* lite;
        const char* normal;
    } texts[] = {{"pushButton_2", "파일 업로드 (Lite 모드)", "파일 업로드 (일반 모드)"},
                 {"pushButton_7", "선택된 한글 작업 (Lite 모드)", "선택된 한글 작업 (일반 모드)"},
                 {"commandLinkButton_72", "토비토비노트lite 작동 테스트", "토비토비노트 작동 테스트"},
                 {"main3", "토비토비노트_lite", "토비토비노트"},
                 {"commandLinkButton_38", "토비토비노트_lite", "토비토비노트"}};
    auto* options = window_->w<QTabWidget>("tabWidget_2");
    auto* main_tabs = window_->w<QTabWidget>("tabWidget");
    // The order matters: a fresh window is in normal mode, so the first toggle leads to lite and
    // the second back to normal. The second pass proves that each text, colour and tab is
    // restored.
    for (bool lite : {true, false}) {
        window_->toggle_application_mode();
        EXPECT_EQ(session().is_lite_mode, lite);
        EXPECT_EQ(tovi::core::g_is_lite_mode(), lite) << "the engine gets the new mode";
        for (const auto& t : texts)
            EXPECT_EQ(window_->w<QAbstractButton>(t.widget)->text(), QString::fromUtf8(lite ? t.lite : t.normal));
        EXPECT_EQ(window_->w<QLabel>("label_123")->text(),
                  lite ? "현재 모드는 수식이 미지원되는 토비토비노트 lite 모드입니다."
                       : "현재 모드는 수식까지 지원되는 토비토비노트 일반 모드입니다.");
        EXPECT_TRUE(window_->w<QPushButton>("pushButton_2")->styleSheet().contains(lite ? "#E8F5E8" : "#F0F8FF"));
        EXPECT_TRUE(window_->w<QLabel>("label_123")->styleSheet().contains(lite ? "#006400" : "#000080"));
        EXPECT_EQ(main_tabs->tabText(0), lite ? "토비토비노트 lite 모드" : "토비토비노트 일반모드");
        EXPECT_TRUE(main_tabs->styleSheet().contains(lite ? "#90EE90" : "#87CEEB"));
        EXPECT_EQ(options->isTabVisible(2), !lite);
        EXPECT_EQ(options->isTabVisible(3), !lite);
        // Tab 1 is the control: it stays visible in both modes, while tabs 2 and 3 disappear in
        // lite.
        EXPECT_TRUE(options->isTabVisible(1));
        EXPECT_EQ(window_->w<QAction>("actionhwpa")->isVisible(), !lite);
        // The action names the mode it would switch to, so its text is the opposite of the window
        // title.
        EXPECT_EQ(window_->w<QAction>("actionada")->text(), lite ? "일반 모드로 전환" : "Lite 모드로 전환");
        EXPECT_EQ(window_->windowTitle(),
                  QString("◆◆토비토비노트 통합 V26-2-25-3 - ") + (lite ? "Lite 모드" : "일반 모드"));
        // Stops the test here if no box was recorded, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(seams_.boxes->shown.empty());
        EXPECT_EQ(seams_.boxes->shown.back().title, "모드 전환");
        EXPECT_EQ(seams_.boxes->shown.back().text, QString(lite ? "Lite 모드" : "일반 모드") + "로 전환되었습니다.\n");
    }
}

TEST_F(Notices, ModeActionIsWiredAtConstruction) {
    // Goes through the action instead of calling the method, so it fails if the constructor did
    // not connect the two.
    window_->w<QAction>("actionada")->trigger();
    EXPECT_TRUE(session().is_lite_mode);
}

TEST_F(Notices, MemberModeIsStoredAndLoaded) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    use_clients(s.clients);
    // Reads the column with a query of its own, apart from the window. The "no row" value keeps a
    // failed query or a missing member distinct from a null mode.
    const auto stored = [&s] {
        const auto rows = tovi::app::query(s.clients, "SELECT `모드` FROM `태그토비토비노트회원` WHERE `id` = ?",
                                           Json::array({"demo"}));
        return rows && !rows->empty() ? (*rows)[0]["모드"] : Json("no row");
    };
    session().id = "demo";
    session().고유번호 = 1001;
    // The member's stored mode starts as null, which has to leave the flag as it was.
    window_->load_user_mode();
    EXPECT_FALSE(session().is_lite_mode) << "a null mode keeps normal mode";
    window_->toggle_application_mode();
    EXPECT_EQ(stored(), "lite");
    // The toggle has already set the flag to true. Clearing it by hand means that the next check
    // passes only if load_user_mode() reads "lite" back from the table.
    session().is_lite_mode = false;
    window_->load_user_mode();
    EXPECT_TRUE(session().is_lite_mode);
    EXPECT_EQ(window_->w<QPushButton>("pushButton_2")->text(), "파일 업로드 (Lite 모드)");
    window_->toggle_application_mode();
    EXPECT_EQ(stored(), "normal");
    tovi::test::leave_standins(s);
}

TEST_F(Notices, NotificationIsConfirmedOnlyByItsButtons) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    use_clients(s.clients);
    session().id = "demo";
    session().고유번호 = 1001;
    // Returns -1 when the query fails, so that a broken connection is not mistaken for "nothing
    // unread".
    const auto unread = [&s] {
        const auto rows =
            tovi::app::query(s.clients, "SELECT `idd` FROM `태그토비토비노트_알림` WHERE `id` = ? AND `확인` = 0",
                             Json::array({"demo"}));
        return rows ? static_cast<int>(rows->size()) : -1;
    };
    // The later counts depend on starting with exactly one unread notification, so the test stops
    // here if that does not hold.
    ASSERT_EQ(unread(), 1);
    // The scripted answer must be in place before 알림() is called, because the box is answered
    // during the call. Postponing must leave the row unread.
    seams_.boxes->answers = {"다음에 다시 보기"};
    window_->알림();
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, "알림");
    EXPECT_EQ(seams_.boxes->shown[0].text, "새 기능: 답안을 미주로 넣을 수 있습니다.");
    EXPECT_EQ(seams_.boxes->shown[0].buttons, QStringList({"확인", "다음에 다시 보기"})) << "no link, no third button";
    EXPECT_EQ(unread(), 1);
    seams_.boxes->answers = {""};  // closed
    window_->알림();
    EXPECT_EQ(unread(), 1);
    seams_.boxes->answers = {"확인"};
    window_->알림();
    EXPECT_EQ(unread(), 0);
    window_->알림();
    // Four calls but three boxes: postponed, closed and confirmed each showed one, and the fourth
    // call found no unread row.
    EXPECT_EQ(seams_.boxes->shown.size(), 3u) << "nothing unread: no box";
    tovi::test::leave_standins(s);
}

TEST_F(Notices, PartnerWindowIsReduced) {
    // Set before the login step, because the greeting in label_6 is built from the id: "김토비"
    // becomes "김토비님은 루미셈 정회원입니다."
    session().id = "김토비";
    window_->loginseting_nomal(0);
    window_->fnaltpahide();
    for (const char* name : {"commandLinkButton_36", "groupBox_9", "groupBox_17", "info_2", "textBrowser_3",
                             "commandLinkButton_62", "commandLinkButton_63", "label_126"})
        EXPECT_TRUE(window_->w<QWidget>(name)->isHidden()) << name;
    EXPECT_TRUE(window_->menuBar()->isHidden());
    EXPECT_FALSE(window_->w<QLabel>("label_61")->isHidden());
    EXPECT_EQ(window_->w<QLabel>("label_61")->text(), " - 루미셈 전용 토비토비노트 심플&속도업 버전 - ");
    EXPECT_EQ(window_->w<QLabel>("label_6")->text(), "김토비님은 루미셈 정회원입니다.");
}

TEST_F(Notices, ConversionPageOpens) {
    // Page 2 is also where the jumps to the HWP option tabs lead.
    window_->hwwin();
    EXPECT_EQ(window_->w<QStackedWidget>("stackedWidget")->currentIndex(), 2);
}

}  // namespace
