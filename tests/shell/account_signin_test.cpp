// Sign-in three ways, the remembered-login token, the post-login wiring and
// logout, against the stand-in gateway.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <atomic>

#include "app/mainwin/account_options.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "engine/services/core_state.h"
#include "platform/log/process_log.h"
#include "tests/shell/account_rig.h"
#include "tests/support/gui_support.h"

using tovi::app::Json;
using tovi::app::session;
using tovi::app::WindowClass;
namespace sql = tovi::app::sql;

namespace {

const char* kToken = "0123456789abcdef0123456789abcdef";

// rig_ comes before window_ because the window is built from its clients and seams; it also
// outlives the window and puts the gateway's seed data back at the end.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests below need no check of
        // their own.
        if (!rig_.standins) GTEST_SKIP() << "stand-ins are not running";
    }
    int page() const { return window_.w<QStackedWidget>("stackedWidget")->currentIndex(); }
    QString label(const char* name) const { return window_.w<QLabel>(name)->text(); }
    void type_login(const char* id, const char* pw, bool remember) {
        window_.w<QLineEdit>("login_2")->setText(QString::fromUtf8(id));
        window_.w<QLineEdit>("pw")->setText(QString::fromUtf8(pw));
        window_.w<QCheckBox>("checkBox")->setChecked(remember);
    }
    // The member column as the gateway holds it now.
    std::string member_column(const char* column, const char* id) const {
        // The column name is joined into the text because a placeholder can bind only a value, not
        // an identifier. The id is bound.
        const auto rows = tovi::app::query(
            rig_.clients, std::string("SELECT `") + column + "` AS v FROM `태그토비토비노트회원` WHERE `id` = ?",
            Json::array({id}));
        if (!rows || rows->empty()) return "<none>";
        const Json& v = (*rows)[0]["v"];
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    void set_mac(const char* id, const std::string& mac) {
        ASSERT_TRUE(tovi::app::mysqll_any(rig_.clients, "UPDATE `태그토비토비노트회원` SET `mac` = ? WHERE `id` = ?",
                                          Json::array({mac, id})));
    }
    void start_up() { tovi::test::start_up(window_); }

    tovi::test::AccountRig rig_;
    WindowClass window_{nullptr, nullptr, rig_.clients, rig_.window()};
};

TEST_F(SignIn, RememberedPcSignsInItsMember) {
    set_mac("demo", kToken);
    rig_.write_registry(kToken);
    // Clears the UPDATE made by set_mac() from the record before the start-up is watched.
    rig_.standins->reset();
    start_up();

    const auto& s = session();
    EXPECT_EQ(s.고유번호, 1001);
    EXPECT_EQ(s.id, "demo");
    EXPECT_EQ(s.emm, "demo@example.com");
    EXPECT_EQ(s.할인종료, "1977-05-16") << "a null membership end reads as none";
    EXPECT_EQ(s.자동결제, "N");
    EXPECT_EQ(s.토비토비완료, QString::fromStdString(rig_.folder()));
    // The engine keeps its own copy of the member, so the session and the core state are both
    // checked.
    EXPECT_EQ(tovi::core::g_고유번호(), 1001);
    EXPECT_EQ(tovi::core::g_id(), "demo");
    EXPECT_EQ(tovi::core::g_토비토비완료(), rig_.folder());
    EXPECT_EQ(page(), 0);
    // isVisible() stays false until the window itself is shown; in that case the second half
    // decides, which asks only whether the menu bar was hidden explicitly.
    EXPECT_TRUE(window_.menuBar()->isVisible() || !window_.menuBar()->isHidden());
    EXPECT_TRUE(window_.account_wired());
    EXPECT_EQ(label("label_59"), "demo");

    EXPECT_EQ(params_of(rig_.standins, sql::kMemberByToken),
              std::vector<nlohmann::json>{nlohmann::json::array({kToken})});
    // The demo row has no options yet: the defaults are stored, byte for byte.
    const auto stored = params_of(rig_.standins, sql::kStoreOptions);
    // Exactly one store: filling the widgets with the defaults must not set off further stores.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], tovi::app::options::kDefaultOptions);
    EXPECT_EQ(stored[0][1],
              "{\",1\": \"`\", \",2\": \"``\", \"#1\": \"`\", \"#2\": \"`\", \"&1\": \"`\", \"&2\": \"`\", "
              "\"(1\": \"\", \"(2\": \"\", \")1\": \"\", \")2\": \"\", \"{1\": \"\", \"{2\": \"`\", \"}1\": \"`\", "
              "\"}2\": \"\", \"[1\": \"\", \"[2\": \"`\", \"]1\": \"`\", \"]2\": \"\", \"m(1\": \"\", \"m(2\": "
              "\"``\", \"m)1\": \"`\", \"m)2\": \"\", \"|1\": \"``\", \"|2\": \"`\", \"math1\": \"\", \"math2\": "
              "\"\"}");
    EXPECT_EQ(stored[0][2], "demo");
    // Read back through the gateway, so the value was not just sent but has reached the row.
    EXPECT_EQ(member_column("설정", "demo"), tovi::app::options::kDefaultOptions);
}

TEST_F(SignIn, NoTokenShowsTheLoginPageWithoutAMemberQuery) {
    start_up();
    EXPECT_EQ(page(), 7);
    EXPECT_FALSE(session().signed_in());
    // The loop rules out a query for a member without fixing how often the notices are fetched.
    for (const auto& st : tovi::test::statements(rig_.standins))
        EXPECT_EQ(st.sql, sql::kNotices) << "only the notices are asked for";
}

TEST_F(SignIn, TokenNobodyHoldsFallsBackToThePartnerNamedOnTheCommandLine) {
    const struct {
        const char* tns;
        bool signed_in;
    } cases[] = {{"", false}, {"김토비", true}, {"없는선생", false}};
    for (const auto& c : cases) {
        // A rig per case, because its constructor clears the session and tns. That is also why tns
        // is set after it and not before.
        tovi::test::AccountRig rig;
        rig.write_registry("ffffffffffffffffffffffffffffffff");
        session().tns = QString::fromUtf8(c.tns);
        WindowClass window(nullptr, nullptr, rig.clients, rig.window());
        tovi::test::start_up(window);
        const int shown = window.w<QStackedWidget>("stackedWidget")->currentIndex();
        EXPECT_EQ(session().signed_in(), c.signed_in) << c.tns;
        EXPECT_EQ(shown, c.signed_in ? 0 : 7) << c.tns;
        const auto partner = params_of(rig.standins, sql::kPartnerMember);
        // Without a name on the command line the partner query must not be sent at all; with one
        // it is sent once, even if nobody is found.
        if (*c.tns) {
            ASSERT_EQ(partner.size(), 1u) << c.tns;
            EXPECT_EQ(partner[0], nlohmann::json::array({c.tns, "루미셈정회원"}));
        } else {
            EXPECT_TRUE(partner.empty());
        }
        if (c.signed_in) {
            EXPECT_EQ(session().고유번호, 1601);
            EXPECT_EQ(session().루미셈, "루미셈정회원");
            EXPECT_EQ(tovi::core::g_루미셈(), "루미셈정회원");
            EXPECT_TRUE(window.menuBar()->isHidden()) << "partners get no menu";
            EXPECT_TRUE(window.w<QWidget>("info_2")->isHidden());
            EXPECT_TRUE(window.account_wired());
        }
    }
}

// A wrong password, an id holding quotes and two empty fields must end alike: same message, login
// page, nobody signed in. The quotes reach the query as part of a parameter and match no member.
TEST_F(SignIn, ManualSignInOutcomes) {
    const struct {
        const char* id;
        const char* pw;
        const char* status;
        int page;
    } cases[] = {
        {"demo", "wrong", "[로그인 정보가 잘못되었습니다.]", 7},
        {"demo' OR '1'='1", "x' OR '1'='1", "[로그인 정보가 잘못되었습니다.]", 7},
        {"", "", "[로그인 정보가 잘못되었습니다.]", 7},
    };
    for (const auto& c : cases) {
        // Puts the login page up first, so the page check shows that a refused sign-in stays
        // there.
        window_.w<QStackedWidget>("stackedWidget")->setCurrentIndex(7);
        type_login(c.id, c.pw, false);
        window_.loginb();
        EXPECT_EQ(label("label_4"), QString::fromUtf8(c.status)) << c.id;
        EXPECT_EQ(page(), c.page) << c.id;
        EXPECT_FALSE(session().signed_in()) << c.id;
    }
    // Empty fields are not caught in the window; they go to the gateway as two empty texts and are
    // refused by its answer.
    EXPECT_EQ(params_of(rig_.standins, sql::kMemberBySignIn).back(), nlohmann::json::array({"", ""}));

    type_login("opts", "opts-pw-1602", false);
    window_.loginb();
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(session().고유번호, 1602);
    EXPECT_EQ(session().할인종료, "2026-12-31");
    EXPECT_EQ(session().자동결제, "Y");
    EXPECT_EQ(session().멤버자동연장, 3);
    // Stored options are applied, not stored again.
    EXPECT_TRUE(params_of(rig_.standins, sql::kStoreOptions).empty());
    EXPECT_EQ(window_.account().option_string(),
              "2:2:2:0:X:0:2:0:2:0:2:1:1:12:3:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6");
    // The session keeps just the four keys of the member's row. Missing ones are filled in at the
    // first change, not at sign-in.
    EXPECT_EQ(session().띄.dump(), R"({",1":"",",2":"`","math1":"``","여백":"`"})");

    // A second sign-in in the same process is refused.
    type_login("demo", "demo1234", false);
    // Correct credentials for another member change nothing while "opts" is signed in.
    window_.loginb();
    EXPECT_EQ(session().id, "opts");
}

TEST_F(SignIn, RememberMeStoresOneTokenPerPcAndForgetsOtherMembers) {
    // No other member holds a token and the registry store has none either, so the sign-in has to
    // draw a new one.
    set_mac("opts", "");
    type_login("demo", "demo1234", true);
    rig_.standins->reset();
    window_.loginb();
    ASSERT_TRUE(session().signed_in());

    std::string token;
    // The store file is read directly rather than through read_login_token(), so the key and value
    // names on disk are checked too.
    const auto store = nlohmann::json::parse(rig_.registry_text());
    for (const auto& v : store["HKEY_CURRENT_USER"]["Software\\토비토비노트"])
        if (v["name"] == "자동로그인") token = v["data"];
    ASSERT_TRUE(
        QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(QString::fromStdString(token)).hasMatch())
        << rig_.registry_text();
    EXPECT_EQ(member_column("mac", "demo"), token);
    EXPECT_EQ(params_of(rig_.standins, sql::kStoreToken),
              std::vector<nlohmann::json>{nlohmann::json::array({token, "demo", 1001})});
    // The parameters are the new text, the token looked for and the member to spare: rows with
    // this token lose it, except that of 1001.
    EXPECT_EQ(params_of(rig_.standins, sql::kClearTokenElsewhere),
              std::vector<nlohmann::json>{nlohmann::json::array({"", token, 1001})});
}

// Both rows would carry the same token after this sign-in, and a look-up by token could then find
// the wrong member. The token must therefore be taken from "opts" while "demo" receives it.
TEST_F(SignIn, RememberingAMemberTakesTheTokenFromOthersOnThisPc) {
    rig_.write_registry(kToken);
    set_mac("opts", kToken);
    type_login("demo", "demo1234", true);
    window_.loginb();
    EXPECT_EQ(member_column("mac", "demo"), kToken) << "the PC's existing token is reused";
    EXPECT_EQ(member_column("mac", "opts"), "") << "the next start must not sign in the other member";
}

// Leaving the box unchecked also undoes an earlier choice. The same statement that stores a token
// writes an empty text over it, and the registry store gets no entry.
TEST_F(SignIn, SignInWithoutRememberMeForgetsThisMemberEverywhere) {
    set_mac("demo", kToken);
    type_login("demo", "demo1234", false);
    rig_.standins->reset();
    window_.loginb();
    EXPECT_EQ(member_column("mac", "demo"), "");
    EXPECT_EQ(params_of(rig_.standins, sql::kStoreToken),
              std::vector<nlohmann::json>{nlohmann::json::array({"", "demo", 1001})});
    EXPECT_EQ(rig_.registry_text().find("자동로그인"), std::string::npos) << "no token is made for nothing";
}

// The five modes are an error status, an unreadable body, a null result, no answer in time and a
// row lacking most columns. All must look the same to the user, and the incomplete row must not
// leave a half-filled session behind.
TEST_F(SignIn, GatewayFailureAtSignInSaysSoAndTheMemberCanTryAgain) {
    for (const nlohmann::json& mode :
         {nlohmann::json{{"service", "gateway"}, {"mode", "status"}, {"status", 500}, {"times", 1}},
          nlohmann::json{{"service", "gateway"}, {"mode", "garbage"}, {"times", 1}},
          nlohmann::json{{"service", "gateway"}, {"mode", "body"}, {"body", "null"}, {"times", 1}},
          nlohmann::json{{"service", "gateway"}, {"mode", "stall"}, {"seconds", 6}, {"times", 1}},
          nlohmann::json{{"service", "gateway"}, {"mode", "body"}, {"body", "[{\"id\": \"demo\"}]"}, {"times", 1}}}) {
        rig_.standins->mode(mode);
        type_login("demo", "demo1234", false);
        // Created anew for each mode, so a log line from an earlier round cannot satisfy the
        // checks.
        tovi::log::Capture log;
        window_.loginb();
        EXPECT_EQ(label("label_4"), "[서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.]") << mode.dump();
        EXPECT_FALSE(session().signed_in()) << mode.dump();
        EXPECT_TRUE(log.contains("Login Error: ")) << mode.dump();
        EXPECT_TRUE(log.contains("Login id: , 26-2-25-3")) << log.text();
    }
    // The fields still hold the last typed login and the one-time failure is used up, so the same
    // window must now succeed.
    window_.loginb();
    EXPECT_TRUE(session().signed_in());
    EXPECT_EQ(page(), 0);
}

// The member's answer waits for the gateway; the window does not.
TEST_F(SignIn, AStalledGatewayAtSignInLeavesTheWindowPainting) {
    // Six seconds is longer than the window waits for its answer, so this ends as a failed
    // connection and not as a late success.
    rig_.standins->mode({{"service", "gateway"}, {"mode", "stall"}, {"seconds", 6}, {"times", 1}});
    type_login("demo", "demo1234", false);
    QElapsedTimer took;
    took.start();
    const qint64 gap = tovi::test::longest_loop_gap_ms([&] { window_.loginb(); });
    // The lower bound proves that the stall was really met; a call that returned at once would
    // pass the gap check without testing anything.
    EXPECT_GE(took.elapsed(), 2000) << "the sign-in waited for its answer";
    EXPECT_LT(gap, 200);
    EXPECT_EQ(label("label_4"), "[서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.]");
    EXPECT_FALSE(session().signed_in());
    window_.loginb();
    EXPECT_TRUE(session().signed_in());
}

// The member's row comes at once; a later query of the sign-in stalls (each
// in turn, the host hanging up after 0.6 s): the window keeps
// painting and the member is signed in as before.
TEST_F(SignIn, AStalledLaterQueryAtSignInLeavesTheWindowPainting) {
#ifdef TOVI_SANITIZED
    const qint64 longest = 400;  // the sanitizers slow the sign-in's own work between its waits, not the waits
#else
    // Both limits lie below the 600 ms stall, so a query that blocked the window's thread would
    // exceed them.
    const qint64 longest = 200;
#endif
    int stalled = 0;
    // "after" lets that many queries pass and stalls the next: with after = 1 the second
    // statement, done[1], is held up. The loop has no fixed end, so a query added to the sign-in
    // is covered without a change here.
    for (int after = 1;; ++after) {
        // Without this the next window would refuse to sign in, as the member of the round before
        // would still be there.
        session().reset_member();
        WindowClass window{nullptr, nullptr, rig_.clients, rig_.window()};
        window.w<QLineEdit>("login_2")->setText(QStringLiteral("demo"));
        window.w<QLineEdit>("pw")->setText(QStringLiteral("demo1234"));
        rig_.standins->reset();
        rig_.standins->mode(
            {{"service", "gateway"}, {"mode", "stall"}, {"seconds", 0.6}, {"after", after}, {"times", 1}});
        const qint64 gap = tovi::test::longest_loop_gap_ms([&] { window.loginb(); });
        const auto done = tovi::test::statements(rig_.standins);
        ASSERT_FALSE(done.empty());
        EXPECT_EQ(done[0].sql, sql::kMemberBySignIn) << "the member's row comes first";
        // With, say, 7 statements and after = 7 there was no eighth to stall, so this round tested
        // nothing and the loop is done. The same check keeps done[after] below within range.
        if (done.size() <= static_cast<size_t>(after)) break;  // every later query has had its turn
        ++stalled;
        RecordProperty("longest_gap_ms: query " + std::to_string(after + 1), static_cast<int>(gap));
        EXPECT_LT(gap, longest) << "query " << after + 1 << " of " << done.size() << ": " << done[after].sql;
        EXPECT_TRUE(session().signed_in()) << after;
        EXPECT_EQ(window.w<QStackedWidget>("stackedWidget")->currentIndex(), 0) << after;
        EXPECT_EQ(window.w<QLabel>("label_59")->text(), "demo") << after;
        // The poller this sign-in started asks nothing of the next one's gateway.
        if (session().thread.stop) session().thread.stop();
        if (session().thread.thread) session().thread.thread->wait(5000);
        // Lets events the worker has already queued be delivered while this round's window still
        // exists.
        tovi::test::spin(50);
    }
    rig_.standins->reset();  // the last stall was never used up
    // Guards against a loop that ended early, for instance because the sign-in stopped after its
    // first query.
    EXPECT_GE(stalled, 5) << "the sign-in's later queries";
}

TEST_F(SignIn, AutoLoginGatewayFailureShowsTheLoginPage) {
    rig_.write_registry(kToken);
    // No "times" here, so both start-up queries fail, and any repeat would as well.
    rig_.standins->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 502}});
    start_up();
    EXPECT_EQ(page(), 7);
    EXPECT_FALSE(session().signed_in());
}

TEST_F(SignIn, WiringConnectsOnceEvenWhenAskedTwice) {
    type_login("demo", "demo1234", false);
    window_.loginb();
    ASSERT_TRUE(window_.account_wired());
    // loginb() has already wired the pages. If this second call connected the signals again, the
    // click below would store twice.
    window_.loginseting();
    rig_.standins->reset();
    window_.w<QPushButton>("pushButton_10")->click();
    const auto stored = params_of(rig_.standins, sql::kStoreOptions);
    ASSERT_EQ(stored.size(), 1u) << "one click stores once";
    // The first 30 characters are fields 0 to 14, ending in the column count that the click
    // changed to 3.
    EXPECT_EQ(stored[0][0].get<std::string>().substr(0, 30), "0:2:0:0:X:2:2:0:0:0:0:2:2:10:3");
    EXPECT_EQ(window_.w<QLineEdit>("lineEdit_11")->text(), "3");
    EXPECT_EQ(label("label_17"), "작업할 한글 단 선택 : 3단");
}

TEST_F(SignIn, WiredLinksMenusAndPageButtons) {
    // The addresses belong to the session and outlive this test, which is why they are cleared at
    // its end.
    session().SITE_URL = QStringLiteral("https://site.example");
    session().BLOG_URL = QStringLiteral("https://blog.example");
    type_login("demo", "demo1234", false);
    window_.loginb();
    ASSERT_TRUE(window_.account_wired());
    auto* stack = window_.w<QStackedWidget>("stackedWidget");
    auto* tabs = window_.w<QTabWidget>("tabWidget");

    const struct {
        const char* link;
        const char* opened;
    } links[] = {
        {"commandLinkButton_69", "https://blog.example/81"},
        {"commandLinkButton_10", "https://site.example/document"},
        {"commandLinkButton_30", "https://site.example/document/hwp%ED%95%9C%EA%B8%80-%EC%9E%91%EC%97%85/"},
        {"commandLinkButton_13", "https://site.example/"},
    };
    for (const auto& c : links) {
        window_.w<QAbstractButton>(c.link)->click();
        ASSERT_FALSE(rig_.seams.browser->opened.isEmpty()) << c.link;
        EXPECT_EQ(rig_.seams.browser->opened.last(), c.opened) << c.link;
    }
    window_.w<QAction>("actionasd")->trigger();
    EXPECT_EQ(rig_.seams.browser->opened.last(), "https://blog.example/55");

    const struct {
        int from;
        const char* action;
        int page;
        int tab;
    } menus[] = {{3, "actionti", 0, 2}, {8, "actionti", 8, 2}, {0, "actions", 3, 2}, {5, "home", 0, 0}};
    for (const auto& c : menus) {
        stack->setCurrentIndex(c.from);
        window_.w<QAction>(c.action)->trigger();
        EXPECT_EQ(stack->currentIndex(), c.page) << c.action << " from " << c.from;
        EXPECT_EQ(tabs->currentIndex(), c.tab) << c.action << " from " << c.from;
    }
    stack->setCurrentIndex(5);
    window_.w<QAbstractButton>("commandLinkButton_27")->click();
    EXPECT_EQ(stack->currentIndex(), 0) << "a signed-in member goes home, not to the login page";
    session().SITE_URL.clear();
    session().BLOG_URL.clear();
}

TEST_F(SignIn, EmptyStoredSpacingTableByWayOfSignIn) {
    // Options stored, spacing table not: the typed sign-in takes its own default, the remembered one keeps
    // the module default.
    ASSERT_TRUE(tovi::app::mysqll_any(rig_.clients,
                                      "UPDATE `태그토비토비노트회원` SET `설정` = ?, `띄어쓰기` = '', `mac` = ? "
                                      "WHERE `id` = 'free'",
                                      Json::array({tovi::app::options::kDefaultOptions, kToken})));
    type_login("free", "free-pw-1603", false);
    window_.loginb();
    ASSERT_TRUE(session().signed_in());
    // The two default tables differ in what ce2 shows: "`" after a typed sign-in and nothing after
    // a remembered one. The checks on it tell which table was used.
    EXPECT_EQ(session().띄, tovi::app::options::signin_default_spacing());
    EXPECT_EQ(window_.w<QComboBox>("ce2")->currentText(), "`");
    EXPECT_EQ(window_.w<QComboBox>("cf1")->currentText(), "`");

    tovi::test::AccountRig rig;
    rig.write_registry(kToken);
    // Needed again: the typed sign-in did not ask to be remembered, which blanks the token in the
    // member's row. The new rig has also cleared the session, so a second sign-in can go ahead.
    ASSERT_TRUE(tovi::app::mysqll_any(rig.clients,
                                      "UPDATE `태그토비토비노트회원` SET `설정` = ?, `띄어쓰기` = '', `mac` = ? "
                                      "WHERE `id` = 'free'",
                                      Json::array({tovi::app::options::kDefaultOptions, kToken})));
    WindowClass window(nullptr, nullptr, rig.clients, rig.window());
    tovi::test::start_up(window);
    ASSERT_EQ(session().id, "free");
    EXPECT_EQ(session().띄, tovi::app::default_spacing());
    EXPECT_EQ(window.w<QComboBox>("ce2")->currentText(), "");
}

TEST_F(SignIn, MemberTextsShowAsPlainText) {
    const char* id = "<img src=x><b>kim</b>";
    // The row is added for this test alone; the rig reseeds the gateway when it is destroyed.
    ASSERT_TRUE(tovi::app::mysqll_any(
        rig_.clients,
        "INSERT INTO `태그토비토비노트회원` (`회원고유번호`, `id`, `pw`, `email`, `루미셈`) VALUES (1699, ?, 'p-1699', "
        "'kim@example.test', '루미셈정회원')",
        Json::array({id})));
    type_login(id, "p-1699", false);
    window_.loginb();
    ASSERT_TRUE(session().signed_in());
    for (const char* name : {"label_59", "label_6"}) {
        const auto* shown = window_.w<QLabel>(name);
        // By default a QLabel guesses the format and would render this id as rich text, hiding the
        // tags and trying to load the image.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText) << name;
        // Compares the beginning only, so a label may add further text after the id.
        EXPECT_TRUE(shown->text().startsWith(QString::fromUtf8(id))) << name;
    }
}

// A worker that ends as soon as it is asked to stop.
class StoppableWorker : public QThread {
public:
    // Atomic because the test thread writes it while run() reads it; the loop looks at it about
    // every 5 ms.
    std::atomic<bool> run_flag{true};
    std::atomic<bool> asked{false};
    void run() override {
        while (run_flag) msleep(5);
    }
};

TEST_F(SignIn, LogoutWaitsTwoSecondsForAWorkerThatDoesNotStop) {
    type_login("demo", "demo1234", false);
    window_.loginb();
    StoppableWorker stubborn;
    stubborn.start();
    session().threadhwp.thread = &stubborn;
    // Records the request but leaves run_flag set, so the thread outlasts the wait.
    session().threadhwp.stop = [&stubborn] { stubborn.asked = true; };  // asked, but it runs on
    QElapsedTimer clock;
    clock.start();
    window_.logout();
    // The bounds leave a little room around the two seconds: logout() has to give the worker its
    // time but may not hang on it.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(stubborn.asked);
    EXPECT_TRUE(stubborn.isRunning()) << "the window never destroys a running thread";
    // The fake exit seam records the code instead of ending the process, so the test can go on and
    // look at the state left behind.
    EXPECT_EQ(rig_.seams.exit->codes, std::vector<int>{0});
    EXPECT_FALSE(session().threadhwp);
    // The worker is a local object, and destroying a QThread that still runs aborts the program,
    // so it has to be ended and awaited here.
    stubborn.run_flag = false;
    stubborn.wait();
}

TEST_F(SignIn, LogoutStopsEachWorkerForgetsThePcAndExitsZero) {
    type_login("demo", "demo1234", true);
    window_.loginb();
    ASSERT_TRUE(session().signed_in());
    auto& s = session();
    std::vector<std::unique_ptr<StoppableWorker>> workers;
    for (tovi::app::WorkerHandle* h : {&s.threadhwp, &s.thread, &s.threadup}) {
        auto worker = std::make_unique<StoppableWorker>();
        // The lambda keeps this plain pointer because the unique_ptr is moved into the vector
        // below; the object itself does not move.
        StoppableWorker* raw = worker.get();
        worker->start();
        h->thread = raw;
        h->stop = [raw] {
            raw->asked = true;
            raw->run_flag = false;
        };
        workers.push_back(std::move(worker));
    }
    // Drops the token stored by the remembered sign-in, so the single kStoreToken checked at the
    // end is the one logout() sends.
    rig_.standins->reset();
    window_.logout();
    EXPECT_EQ(rig_.seams.exit->codes, std::vector<int>{0});
    for (const auto& worker : workers) {
        EXPECT_TRUE(worker->asked);
        EXPECT_TRUE(worker->wait(1000));
    }
    // The handles must be empty afterwards, or the session would keep pointers to workers that are
    // destroyed with the vector.
    EXPECT_FALSE(s.threadhwp || s.thread || s.threadup);
    EXPECT_EQ(member_column("mac", "demo"), "");
    EXPECT_EQ(params_of(rig_.standins, sql::kStoreToken),
              std::vector<nlohmann::json>{nlohmann::json::array({"", "demo", 1001})});
}

}  // namespace
