// The secrets the account pages draw, the machine seams, bad stores, and a
// log that never holds a password, code or token.
#include "app/mainwin/account_secrets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <fstream>

#include "app/mainwin/account_platform.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"
#include "tests/shell/account_rig.h"

using tovi::app::session;
using tovi::app::WindowClass;

namespace {

bool full_match(const char* pattern, const QString& text) {
    // match() also succeeds on a part of the text, so the patterns carry \A and \z themselves. \z
    // is stricter than $, which would let a trailing newline through.
    return QRegularExpression(QString::fromUtf8(pattern)).match(text).hasMatch();
}

TEST(AccountSecrets, FormsAndNoRepeats) {
    QSet<QString> tokens, passwords;
    for (int i = 0; i < 200; ++i) {
        const QString token = tovi::app::new_login_token();
        const QString code = tovi::app::new_signup_code();
        const QString pw = tovi::app::new_temporary_password();
        ASSERT_TRUE(full_match("\\A[0-9a-f]{32}\\z", token)) << token.toStdString();
        // The first digit is never 0, so a code has six digits even when it is handled as a
        // number: 100000 to 999999.
        ASSERT_TRUE(full_match("\\A[1-9][0-9]{5}\\z", code)) << code.toStdString();
        ASSERT_TRUE(full_match("\\A[A-Za-z0-9]{10}\\z", pw)) << pw.toStdString();
        // Only tokens and passwords are checked for repeats. With 900,000 possible codes, 200
        // draws make 19,900 pairs, so about one run in fifty would see two equal codes by pure
        // chance.
        tokens << token;
        passwords << pw;
    }
    EXPECT_EQ(tokens.size(), 200);
    EXPECT_EQ(passwords.size(), 200);
}

TEST(AccountSecrets, TokenStoreAndBrokenStores) {
    tovi::test::TempDir dir;
    const auto file = dir.path() / "registry.json";
    tovi::test::ScopedEnv env("TOVI_REGISTRY_FILE", file.string());
    // A missing file means no token and is no error, whereas the broken file at the end has to
    // throw. Callers can thus tell a new PC from a store they cannot read.
    EXPECT_EQ(tovi::app::read_login_token(), std::nullopt) << "no store at all";
    tovi::app::write_login_token(QStringLiteral("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(tovi::app::read_login_token(), QStringLiteral("00112233445566778899aabbccddeeff"));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next read.
    std::ofstream(file) << "{ not json";
    EXPECT_ANY_THROW(tovi::app::read_login_token());
}

TEST(AccountMachine, MacAndMxLookUp) {
    // A machine without a usable network adapter yields no address, and the test accepts that.
    if (const auto mac = tovi::app::first_mac_address()) {
        EXPECT_TRUE(full_match("\\A[0-9a-f]{2}(:[0-9a-f]{2}){5}\\z", *mac)) << mac->toStdString();
    }
    // A domain that cannot exist: the real resolver answers no within its limit.
    QElapsedTimer clock;
    clock.start();
    // The top-level name "invalid" is reserved and never resolves, so the answer is no with or
    // without a network. The extra 1500 ms below leaves room for thread start and a busy machine.
    EXPECT_FALSE(tovi::app::default_account_seams().mx->has_mx(QStringLiteral("no-such-host.invalid")));
    EXPECT_LT(clock.elapsed(), tovi::app::kMxTimeoutMs + 1500);
}

TEST(AccountStores, BrokenRegistryStoreNeitherStopsSignInNorTouchesMac) {
    tovi::test::AccountRig rig;
    if (!rig.standins) GTEST_SKIP() << "stand-ins are not running";
    // Written after the rig has set up a valid store and before the window is built, so that the
    // start-up already meets the broken file.
    std::ofstream(rig.root.path() / "registry.json") << "{ broken";
    WindowClass window(nullptr, nullptr, rig.clients, rig.window());
    window.load_initial_data_async();
    // Checked without running the event loop: with no readable token the login page shows at once
    // and no auto_login worker is started.
    EXPECT_EQ(window.w<QStackedWidget>("stackedWidget")->currentIndex(), 7);
    EXPECT_EQ(window.sql_worker("auto_login"), nullptr);

    window.w<QLineEdit>("login_2")->setText("demo");
    window.w<QLineEdit>("pw")->setText("demo1234");
    window.w<QCheckBox>("checkBox")->setChecked(true);
    // No folders can be read: the folder dialog asks, and is cancelled.
    tovi::test::when_modal([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    tovi::log::Capture log;
    window.loginb();
    EXPECT_TRUE(session().signed_in());
    EXPECT_TRUE(log.contains("자동 로그인 토큰을 읽거나 저장할 수 없습니다: ")) << log.text();
    EXPECT_TRUE(tovi::test::params_of(rig.standins, tovi::app::sql::kStoreToken).empty()) << "mac stays as it was";
}

TEST(AccountLog, NoPasswordCodeOrTokenIsEverLogged) {
    tovi::test::AccountRig rig;
    if (!rig.standins) GTEST_SKIP() << "stand-ins are not running";
    session().MAIL_DOMAINS = QStringLiteral("example.test");
    rig.mx->answers = {{"example.test", true}};
    // Captures from debug level, so the more talkative messages are searched as well.
    tovi::log::Capture log(tovi::log::Level::debug);
    std::vector<std::string> secrets = {"demo1234", "pw-secret-77", "fresh-secret-88"};
    {
        WindowClass window(nullptr, nullptr, rig.clients, rig.window());
        window.setup_registration_ui();
        window.w<QLineEdit>("lineEdit_7")->setText("logcheck");
        window.idvid();
        window.w<QLineEdit>("lineEdit_12")->setText("pw-secret-77");
        window.w<QLineEdit>("lineEdit_8")->setText("pw-secret-77");
        window.w<QLineEdit>("lineEdit_10")->setText("logcheck");
        window.em();
        window.pin();
        ASSERT_FALSE(rig.mailer->sent.empty());
        const QString code = tovi::test::code_in(rig.mailer->sent.back());
        secrets.push_back(code.toStdString());
        // Seven characters with a letter can never equal a six-digit code, so the refusal path is
        // sure to run before the right code is given.
        window.w<QLineEdit>("lineEdit_16")->setText("999999x");
        window.newlog();
        window.w<QLineEdit>("lineEdit_16")->setText(code);
        window.newlog();

        window.w<QLineEdit>("lineEdit_26")->setText("logcheck");
        window.w<QLineEdit>("lineEdit_25")->setText("logcheck@example.test");
        window.pwck();
        ASSERT_FALSE(rig.mailer->sent.empty());
        // The fake fills temp_pw only for a temporary password. Were the last mail still the
        // sign-up code, this entry would be empty and the loop at the end would stop on it.
        secrets.push_back(rig.mailer->sent.back().temp_pw.toStdString());
        // A failing sign-in logs its error and the id only.
        rig.standins->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 500}, {"times", 1}});
        window.w<QLineEdit>("login_2")->setText("demo");
        window.w<QLineEdit>("pw")->setText("demo1234");
        window.w<QCheckBox>("checkBox")->setChecked(true);
        // The first call uses up the single 500 answer and logs an error; the second signs in and
        // stores a token, since remembering is on.
        window.loginb();
        window.loginb();
        ASSERT_TRUE(session().signed_in());
        secrets.push_back(tovi::app::read_login_token().value_or(QString()).toStdString());
        window.w<QLineEdit>("lineEdit_22")->setText("demo1234");
        window.w<QLineEdit>("lineEdit_21")->setText("demo@example.com");
        window.w<QLineEdit>("lineEdit_24")->setText("fresh-secret-88");
        window.w<QLineEdit>("lineEdit_23")->setText("fresh-secret-88");
        window.pwch();
        window.logout();
    }
    // Shows that the capture works; without it an empty log would pass the search below.
    ASSERT_TRUE(log.contains("Login Error: ")) << "the flows did log";
    // Failures name the secret's place in the list, never the secret.
    for (std::size_t i = 0; i < secrets.size(); ++i) {
        // An empty entry would make the search meaningless. The order is fixed, so "secret 3" in a
        // failure is the sign-up code, 4 the temporary password and 5 the token.
        ASSERT_FALSE(secrets[i].empty()) << "secret " << i;
        EXPECT_FALSE(log.contains(secrets[i])) << "secret " << i << " was logged";
    }
    session().MAIL_DOMAINS.clear();
}

}  // namespace
