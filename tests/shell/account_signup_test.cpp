// Sign-up, the forgotten password and the password change, against the
// stand-in gateway with the MX look-up, the MAC address and the mails faked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <chrono>

#include "app/mainwin/account_area.h"
#include "app/mainwin/account_platform.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"
#include "tests/shell/account_rig.h"
#include "tests/support/form_rig.h"

using tovi::app::Json;
using tovi::app::session;
using tovi::app::WindowClass;
namespace sql = tovi::app::sql;

namespace {

// The exact style sheet text expected on the second password field once both entries agree. It is
// compared as a string, so spacing and letter case count.
const char* kAccepted = "background-color: #58FAAC;";

// The values of the session the pages show, and their clearing afterwards.
void set_site_values() {
    // The second entry starts with a blank after the comma. CodeIsBoundToTheAddressItWentTo picks
    // index 1 of the domain list and expects the look-up to be asked for "mail.example", so the
    // blank must be gone by then.
    session().MAIL_DOMAINS = QStringLiteral("example.test, mail.example");
    session().SITE_URL = QStringLiteral("https://site.example");
    session().BLOG_URL = QStringLiteral("https://blog.example");
    session().COMMUNITY_URL = QStringLiteral("https://cafe.example/tovi");
    session().SUPPORT_EMAIL = QStringLiteral("help@site.example");
}
// session() is shared beyond a single fixture, so these values would otherwise carry over into the
// next test.
void clear_site_values() {
    session().MAIL_DOMAINS.clear();
    session().SITE_URL.clear();
    session().BLOG_URL.clear();
    session().COMMUNITY_URL.clear();
    session().SUPPORT_EMAIL.clear();
}

// The account area alone, on a form of its own, with the machine faked.
class SignUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig_.standins) GTEST_SKIP() << "stand-ins are not running";
        set_site_values();
        // Both domains of the list get a mail server. A domain without an entry, such as
        // "nomail.example" below, comes out as an invalid address.
        rig_.mx->answers = {{"example.test", true}, {"mail.example", true}};
        area_.setup_registration_ui();
        // Pages are addressed by index throughout: 9 is the sign-up, 7 follows a created account,
        // 8 is the password change and 0 follows a finished change. Reordering the pages of the
        // form breaks these tests.
        area_.w<QStackedWidget>("stackedWidget")->setCurrentIndex(9);
    }
    void TearDown() override { clear_site_values(); }
    QLineEdit* edit(const char* name) const { return area_.w<QLineEdit>(name); }
    QString label(const char* name) const { return area_.w<QLabel>(name)->text(); }
    // Asks isHidden() and not isVisible(), because most tests do not show the form, and a child of
    // an unshown window counts as invisible even when the page has revealed it.
    bool shown(const char* name) const { return !area_.w<QWidget>(name)->isHidden(); }
    int page() const { return area_.w<QStackedWidget>("stackedWidget")->currentIndex(); }
    // The ticked box makes the page read the whole address from lineEdit_9. Unticked, the address
    // comes from lineEdit_10 and the domain list. setText() does not end an edit as a user would,
    // so the check is started by hand.
    void whole_address(const QString& address) {
        area_.w<QCheckBox>("checkBox_39")->setChecked(true);
        edit("lineEdit_9")->setText(address);
        area_.em();
    }
    // Id, both passwords and the address, checked as the page does.
    void fill(const char* id, const char* pw, const QString& address) {
        edit("lineEdit_7")->setText(QString::fromUtf8(id));
        area_.idvid();
        // The first password has to go in before the second, since a change to lineEdit_12 empties
        // lineEdit_8. In the other order the second field would end up empty and the code button
        // would stay hidden.
        edit("lineEdit_12")->setText(QString::fromUtf8(pw));
        edit("lineEdit_8")->setText(QString::fromUtf8(pw));
        whole_address(address);
    }
    // The code of the last mail, as the member reads it.
    std::string code_sent() const {
        // Takes the newest mail, so after a second pin() it gives the new code and not the
        // replaced one. Without a mail it gives an empty string.
        return rig_.mailer->sent.empty() ? std::string() : tovi::test::code_in(rig_.mailer->sent.back()).toStdString();
    }
    Json rows(const std::string& sql, const Json& params) const {
        return tovi::app::query(rig_.clients, sql, params).value_or(Json("no reply"));
    }

    // The order of these three matters: area_ is built from *form_ and rig_, so both must be
    // declared before it, which also means they are destroyed after it.
    tovi::test::AccountRig rig_;
    const std::unique_ptr<QMainWindow> form_ = tovi::test::test_form();
    tovi::app::AccountArea area_{*form_, rig_.clients, rig_.seams.ui(), rig_.machine(), session(), {}};
};

TEST_F(SignUp, AddressFormAsWritten) {
    const struct {
        const char* address;
        bool form_ok;
    } cases[] = {
        {"new.user@example.test", true}, {"Upper_9-x@example.test", true},
        {"a@b@example.test", true},  // "@" lies inside the local part's range
        {"til~de@example.test", false},  {"bang!@example.test", false},
        {"@example.test", false},        {"user@example", false},
        {"user@.test", false},           {"user@exa_mple.test", false},
        {"한글@example.test", false},    {"user@example.test ", false},
    };
    // Each case runs through the same area, so a refused address is followed by an accepted one
    // and the other way round; label_38 has to be rewritten by each check.
    for (const auto& c : cases) {
        whole_address(QString::fromUtf8(c.address));
        if (c.form_ok)
            EXPECT_EQ(label("label_38"), "가능한 이메일입니다.") << c.address;
        else
            EXPECT_EQ(label("label_38"), "이메일 형태가 맞지 않습니다.") << c.address;
    }
    EXPECT_EQ(rig_.mx->asked.last(), "example.test") << "the look-up takes the text after the last @";
    EXPECT_TRUE(rig_.mx->asked.contains("example.test"));
}

TEST_F(SignUp, AddressWithoutMailServerOrAlreadyUsed) {
    // The form of this address is fine, so it gets as far as the look-up and is refused there,
    // with a different text from the one for a malformed address.
    whole_address(QStringLiteral("x@nomail.example"));
    EXPECT_EQ(label("label_38"), "유효한 이메일이 아닙니다.");
    EXPECT_EQ(edit("lineEdit_9")->styleSheet(), "background-color: #3ba875;");
    // The domain needs a mail server here, or the check would stop at the look-up and not ask the
    // gateway whether the address is taken.
    rig_.mx->answers["example.com"] = true;
    whole_address(QStringLiteral("demo@example.com"));
    EXPECT_EQ(label("label_38"), "사용중인 이메일입니다.");
    EXPECT_EQ(params_of(rig_.standins, sql::kEmailTaken).back(), nlohmann::json::array({"demo@example.com"}));
}

// The real look-up, pointed at the stand-ins' DNS server as the demo points it.
TEST_F(SignUp, AddressCheckedByTheNamedDnsServer) {
    tovi::test::ScopedEnv resolver("TOVI_MX_RESOLVER", rig_.standins->var("TOVI_MX_RESOLVER"));
    // Replaces the fake look-up with the real one for this test only, as area_ is built anew for
    // each. From here on rig_.mx is no longer asked. The resolver variable is set beforehand, so
    // it is in place whenever the real look-up reads it.
    area_.machine().mx = tovi::app::default_account_seams().mx;
    const struct {
        const char* address;
        const char* mode;  // of the DNS server
        const char* label;
    } cases[] = {
        {"new.user@mail.tovi.test", "normal", "가능한 이메일입니다."},
        {"new.user@example.com", "normal", "가능한 이메일입니다."},
        {"x@nomx.example", "normal", "유효한 이메일이 아닙니다."},       // the domain exists without MX
        {"x@vendor-unknown.kr", "normal", "유효한 이메일이 아닙니다."},  // no such domain
        {"new.user@mail.tovi.test", "servfail", "유효한 이메일이 아닙니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.mode);
        // The mode is set before each check, because the last case needs a failing server for an
        // address that passed in the first. A server failure is treated like a missing mail
        // server: the address is refused.
        rig_.standins->mode({{"service", "dns"}, {"mode", c.mode}});
        whole_address(QString::fromUtf8(c.address));
        EXPECT_EQ(label("label_38"), QString::fromUtf8(c.label));
    }
    std::vector<std::string> asked;
    for (const auto& r : rig_.standins->requests("dns"))
        asked.push_back(r["name"].get<std::string>() + " " + r["type"].get<std::string>());
    EXPECT_EQ(asked.front(), "mail.tovi.test MX");
    // Five addresses, five requests: neither the domain without MX nor the failed answer leads to
    // a second question, such as a retry or a look-up of another record type.
    EXPECT_EQ(asked.size(), 5u);
}

TEST_F(SignUp, IdAndPasswordChecks) {
    const struct {
        const char* id;
        const char* label;
    } ids[] = {{"demo", "중복된 ID 입니다."}, {"", "ID를 입력해 주세요."}, {"brand_new", "가능한 ID 입니다."}};
    for (const auto& c : ids) {
        edit("lineEdit_7")->setText(QString::fromUtf8(c.id));
        area_.idvid();
        EXPECT_EQ(label("label_36"), QString::fromUtf8(c.label)) << c.id;
    }
    // Index 1 is the second row of the table, the empty id, since each idvid() sends one such
    // statement.
    EXPECT_EQ(params_of(rig_.standins, sql::kIdTaken)[1], nlohmann::json::array({""})) << "an empty id is still asked";

    // The match is judged when the second field changes. The later edit of the first field must
    // undo the accepted state, otherwise "secret-2" could be submitted with "secret-1" still
    // standing as its confirmation.
    edit("lineEdit_12")->setText("secret-1");
    edit("lineEdit_8")->setText("secret-1");
    EXPECT_EQ(edit("lineEdit_8")->styleSheet(), kAccepted);
    edit("lineEdit_12")->setText("secret-2");
    EXPECT_EQ(edit("lineEdit_8")->text(), "") << "editing the first empties the second";
    EXPECT_EQ(label("label_30"), "<<<< 입력하신 비밀번호가 다릅니다.");
}

// Two empty passwords are equal, so equality alone would let them through. pin() is called
// directly although its button is hidden, which shows that the refusal sits in the method too and
// not just in the button.
TEST_F(SignUp, EmptyPasswordsNeverOfferTheCode) {
    fill("brand_new", "", QStringLiteral("new@example.test"));
    EXPECT_EQ(label("label_38"), "가능한 이메일입니다.");
    EXPECT_FALSE(shown("pushButton_6"));
    area_.pin();
    EXPECT_TRUE(rig_.mailer->sent.empty());
}

TEST_F(SignUp, CodeMailLineByLineAndAccountCreation) {
    fill("brand_new", "pw-1234", QStringLiteral("new@example.test"));
    ASSERT_TRUE(shown("pushButton_6"));
    area_.pin();
    ASSERT_EQ(rig_.mailer->sent.size(), 1u);
    const std::string code = code_sent();
    // Six digits from 100000 upwards means no leading zero. It also makes "000000", used as the
    // wrong entry in these tests, a value that cannot match a real code by chance.
    ASSERT_EQ(code.size(), 6u);
    EXPECT_GE(std::stoi(code), 100000);
    const auto& mail = rig_.mailer->sent[0];
    EXPECT_EQ(mail.to, "new@example.test");
    EXPECT_EQ(mail.subject, "토비토비노트 회원가입 코드발급");
    // The whole body is compared, including the indentation and the blanks at the line ends, so
    // any change to the template's white space shows up here.
    EXPECT_EQ(mail.body.toStdString(),
              "\n        토비토비노트 회원가입을 위한 가입코드입니다. \n"
              "        아래의 코드번호를 토비토비노트 회원가입 코드 입력란에 입력해 주세요.\n"
              "                        \n"
              "        코드번호 : " +
                  code +
                  "  입니다.\n"
                  "        - 토비토비노트 공식 홈 : https://site.example/\n"
                  "        - 토비토비노트 블로그 : https://blog.example/\n"
                  "        - 토비토비노트 카페 : https://cafe.example/tovi\n"
                  "\n"
                  "        - 토비토비노트 문의 : help@site.example\n"
                  "    ");
    for (const char* name : {"label_102", "label_104", "lineEdit_16", "pushButton_12"})
        EXPECT_TRUE(shown(name)) << name;

    edit("lineEdit_16")->setText("000000");
    area_.newlog();
    EXPECT_EQ(label("label_41"), "코드가 일치하지 않습니다.");

    // Two earlier sign-ups are still below the limit, so this one is allowed and raises the count
    // to 3. The next test begins with a PC already at three and is refused.
    rig_.mac->value = QStringLiteral("02:00:5e:10:00:02");  // a PC with two sign-ups
    rig_.standins->reset();
    edit("lineEdit_16")->setText(QString::fromStdString(code));
    area_.newlog();
    // Asserted and not just expected, because the next line reads the first box. On failure
    // label_41 is printed, as it holds the page's reason for refusing.
    ASSERT_EQ(rig_.seams.boxes->shown.size(), 1u) << label("label_41").toStdString();
    EXPECT_EQ(rig_.seams.boxes->shown[0].text,
              "토비토비노트에 가입되었습니다.<br> 이제 워드는 토비토비에게 맡기고 더 중요한 일에 집중하세요.");
    EXPECT_EQ(page(), 7);
    EXPECT_EQ(edit("lineEdit_7")->text(), "");
    // With the fields emptied and the button hidden, a second click cannot send the same sign-up
    // again.
    EXPECT_FALSE(shown("pushButton_12"));

    // The date comes from the database, not from the test's own clock, so a different time zone on
    // the server does not make the comparison fail.
    const std::string today = rows("SELECT CURDATE() AS d", Json())[0]["d"];
    EXPECT_EQ(params_of(rig_.standins, sql::kInsertMember),
              std::vector<nlohmann::json>{nlohmann::json::array({"brand_new", "pw-1234", "new@example.test", today})});
    // The member's number is given out by the table during the insert and has to be read back. The
    // welcome points carry this number beside the id, so that row can only be written after the
    // member's.
    const Json member =
        rows("SELECT `회원고유번호` FROM `태그토비토비노트회원` WHERE `id` = ?", Json::array({"brand_new"}));
    ASSERT_EQ(member.size(), 1u);
    const long long number = member[0]["회원고유번호"];
    EXPECT_EQ(
        params_of(rig_.standins, sql::kInsertWelcomePoints),
        std::vector<nlohmann::json>{nlohmann::json::array({"brand_new", number, today, 1024, "가입 축하 포인트"})});
    EXPECT_EQ(params_of(rig_.standins, sql::kCountPcSignup),
              std::vector<nlohmann::json>{nlohmann::json::array({3, today, "02:00:5e:10:00:02"})});
    EXPECT_EQ(rows("SELECT `횟수` FROM `태그토비토비노트가입mac` WHERE `mac` = ?", Json::array({"02:00:5e:10:00:02"})),
              Json::parse(R"([{"횟수": 3}])"));
}

// The PC limit applies to a known MAC address alone. The faked machine changes per case while the
// area stays the same, so a refusal in the first case must not hinder the sign-ups after it.
TEST_F(SignUp, PcLimitAndPcsWithoutMac) {
    const struct {
        std::optional<QString> mac;
        bool created;
    } cases[] = {
        {QStringLiteral("02:00:5e:10:00:03"), false},  // already three sign-ups
        {std::nullopt, true},
        {std::nullopt, true},
        {QStringLiteral("02:00:5e:10:00:09"), true},  // first from this PC
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "pc_user_" + std::to_string(n++);
        rig_.mac->value = c.mac;
        // Cleared per case so that the single box expected below belongs to this sign-up. Refusal
        // and success both use the title "경고"; the text and the stored row tell them apart.
        rig_.seams.boxes->shown.clear();
        fill(id.c_str(), "pw-1234", QString::fromStdString(id + "@example.test"));
        area_.pin();
        edit("lineEdit_16")->setText(QString::fromStdString(code_sent()));
        area_.newlog();
        const Json found = rows("SELECT `id` FROM `태그토비토비노트회원` WHERE `id` = ?", Json::array({id}));
        EXPECT_EQ(found.size(), c.created ? 1u : 0u) << id;
        ASSERT_EQ(rig_.seams.boxes->shown.size(), 1u) << id;
        EXPECT_EQ(rig_.seams.boxes->shown[0].title, "경고");
        if (!c.created) {
            EXPECT_EQ(
                rig_.seams.boxes->shown[0].text,
                "이 pc는 이미 토비토비노트에 가입 이력이 있습니다.<br> 토비토비노트는 동일 PC에서 가입 횟수의 제한이 "
                "있습니다.");
            EXPECT_EQ(edit("lineEdit_7")->text().toStdString(), id) << "what was typed stays";
        }
    }
    // Each sign-up without a MAC address leaves a row of its own with NULL; they are not added up
    // on one shared row, which would soon reach the limit for all such PCs.
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM `태그토비토비노트가입mac` WHERE `mac` IS NULL", Json())[0]["n"], 2);
    EXPECT_EQ(rows("SELECT `횟수` FROM `태그토비토비노트가입mac` WHERE `mac` = ?", Json::array({"02:00:5e:10:00:09"})),
              Json::parse(R"([{"횟수": 1}])"));
}

TEST_F(SignUp, CodeIsBoundToTheAddressItWentTo) {
    fill("brand_new", "pw-1234", QStringLiteral("first@example.test"));
    area_.pin();
    const QString code = QString::fromStdString(code_sent());
    // Typing another address hides the creation until the check passes again.
    edit("lineEdit_9")->setText(QStringLiteral("other@example.test"));
    // setText() does not emit textEdited, which Qt reserves for changes by the user, so the signal
    // is sent by hand to stand for typing.
    emit edit("lineEdit_9")->textEdited(QStringLiteral("other@example.test"));
    EXPECT_FALSE(shown("pushButton_12"));
    EXPECT_FALSE(shown("pushButton_6"));
    area_.em();
    ASSERT_EQ(label("label_38"), "가능한 이메일입니다.");
    edit("lineEdit_16")->setText(code);
    area_.newlog();
    EXPECT_EQ(label("label_41"), "코드를 받은 이메일 주소가 아닙니다. 코드를 다시 받아주세요.");
    EXPECT_TRUE(params_of(rig_.standins, sql::kInsertMember).empty());

    // The domain list re-runs the check at once.
    area_.w<QCheckBox>("checkBox_39")->setChecked(false);
    edit("lineEdit_10")->setText("someone");
    // No em() call follows: choosing a domain must start the check by itself, with "someone" from
    // lineEdit_10 as the local part.
    area_.w<QComboBox>("comboBox_12")->setCurrentIndex(1);
    EXPECT_EQ(label("label_38"), "가능한 이메일입니다.");
    EXPECT_EQ(rig_.mx->asked.last(), "mail.example");
}

// The form promises ten minutes; a code also stops after five wrong tries,
// and only a new code opens the way again.
TEST_F(SignUp, CodeExpiresAfterTenMinutesAndAfterFiveWrongTries) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    const QString expired = QStringLiteral("코드의 입력 시간(10분)이 지났습니다. 코드를 다시 받아주세요.");
    const QString used_up = QStringLiteral("코드를 5번 잘못 입력하여 더는 쓸 수 없습니다. 코드를 다시 받아주세요.");
    // The cases sit on both sides of each limit: 600 seconds with four wrong tries still passes,
    // 601 seconds or a fifth wrong try does not. A clock one second before the sending also counts
    // as expired, so turning the clock back cannot lengthen a code's life.
    const struct {
        const char* what;
        std::chrono::seconds wait;
        int wrong;
        QString refusal;  // of the right code at the end; empty when it creates the account
    } cases[] = {
        {"ten minutes and four wrong tries", minutes(10), 4, QString()},
        {"a second late", minutes(10) + seconds(1), 0, expired},
        {"five wrong tries", seconds(0), 5, used_up},
        {"clock set back", -seconds(1), 0, expired},
    };
    rig_.mac->value = std::nullopt;  // never counted against the PC's limit
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "late_code_" + std::to_string(n++);
        fill(id.c_str(), "pw-1234", QString::fromStdString(id + "@example.test"));
        area_.pin();
        const QString code = QString::fromStdString(code_sent());
        ASSERT_EQ(code.size(), 6);
        EXPECT_EQ(edit("lineEdit_17")->text(), "") << "the code is in no widget";
        for (const QLabel* l : form_->findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains(code));
        // The fifth wrong entry already gets the final refusal, not the plain mismatch: k = 1 to 4
        // show the first text, k = 5 the second. With no wrong tries planned the loop does not
        // run.
        for (int k = 1; k <= c.wrong; ++k) {
            edit("lineEdit_16")->setText(QStringLiteral("000000"));
            area_.newlog();
            EXPECT_EQ(label("label_41"), k < 5 ? QStringLiteral("코드가 일치하지 않습니다.") : used_up) << k;
        }
        // The faked clock moves on without waiting and keeps its value for the next case. That
        // does no harm, as each case has a new code sent and the time counts from that sending.
        rig_.seams.clock->at += c.wait;
        edit("lineEdit_16")->setText(code);
        area_.newlog();
        EXPECT_EQ(label("label_41"), c.refusal);
        const Json found = rows("SELECT `id` FROM `태그토비토비노트회원` WHERE `id` = ?", Json::array({id}));
        EXPECT_EQ(found.size(), c.refusal.isEmpty() ? 1u : 0u);
        if (!c.refusal.isEmpty()) {
            // The right code is entered a second time: a refusal must not reset the count or the
            // time and let the next attempt through.
            area_.newlog();
            EXPECT_EQ(label("label_41"), c.refusal) << "it stays refused";
            // A new code is good again.
            area_.pin();
            edit("lineEdit_16")->setText(QString::fromStdString(code_sent()));
            area_.newlog();
            EXPECT_EQ(page(), 7);
            EXPECT_EQ(rows("SELECT `id` FROM `태그토비토비노트회원` WHERE `id` = ?", Json::array({id})).size(), 1u);
        }
        // A created account leaves the area on page 7, so the sign-up page is brought back for the
        // next case.
        area_.w<QStackedWidget>("stackedWidget")->setCurrentIndex(9);
    }
}

// After Enter in the address field the member clicks "인증번호 보내기": the
// press moves the focus out of the field, which ends its editing once more.
TEST_F(SignUp, OneClickAfterEnterSendsTheCode) {
    form_->resize(1200, 900);
    // This test needs real focus changes, and Qt gives a widget the focus only in a shown, active
    // window. That is also why isVisible() can be used here.
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    edit("lineEdit_7")->setText("one_click");
    area_.idvid();
    edit("lineEdit_12")->setText("pw-1234");
    edit("lineEdit_8")->setText("pw-1234");
    QLineEdit* local = edit("lineEdit_10");
    local->setFocus();
    ASSERT_TRUE(local->hasFocus());
    QTest::keyClicks(local, "one.click");
    QTest::keyClick(local, Qt::Key_Return);
    ASSERT_EQ(label("label_38"), "가능한 이메일입니다.");
    auto* send = area_.w<QPushButton>("pushButton_6");
    ASSERT_TRUE(send->isVisible());
    // Taken after Enter, which has already caused a look-up, so the comparison below covers just
    // the click.
    const int looked_up = rig_.mx->asked.size();
    // The press ends the editing of the address field before the release arrives. If that second
    // ending started the check again and hid the button, the click could be lost and the member
    // would have to press twice.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_TRUE(send->hasFocus()) << "the press took the focus";
    EXPECT_EQ(rig_.mailer->sent.size(), 1u) << "the first click sends";
    EXPECT_TRUE(edit("lineEdit_16")->isVisible());
    EXPECT_EQ(rig_.mx->asked.size(), looked_up) << "an unchanged address is not looked up again";

    // An edited address is checked anew when its editing ends.
    local->setFocus();
    // One more letter withdraws the button at once, before any check, because the address on
    // screen is no longer the one that was checked.
    QTest::keyClicks(local, "x");
    EXPECT_FALSE(send->isVisible());
    QTest::keyClick(local, Qt::Key_Return);
    EXPECT_EQ(rig_.mx->asked.size(), looked_up + 1);
    EXPECT_TRUE(send->isVisible());
}

TEST_F(SignUp, EveryWriteMustBeAnsweredBeforeTheWelcome) {
    // Statements in order: the PC's row, the member, its number, the welcome points, the PC.
    for (int answered = 0; answered <= 4; ++answered) {
        // Each round has its own id and address, since in the later rounds the member's insert has
        // already been answered and the same id would be reported as taken.
        const std::string id = "late_" + std::to_string(answered);
        rig_.seams.boxes->shown.clear();
        fill(id.c_str(), "pw-1234", QString::fromStdString(id + "@example.test"));
        area_.pin();
        edit("lineEdit_16")->setText(QString::fromStdString(code_sent()));
        // Switched on only after the checks and the code mail, because the id and address checks
        // ask the same gateway and would fail first. It is switched back right after newlog() for
        // the next round.
        rig_.standins->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 500}, {"after", answered}});
        tovi::log::Capture log;
        area_.newlog();
        rig_.standins->mode({{"service", "gateway"}, {"mode", "normal"}});
        EXPECT_TRUE(rig_.seams.boxes->shown.empty()) << answered << " answered: no success box";
        EXPECT_EQ(label("label_41"), "가입 처리 중 서버 오류가 발생했습니다. 잠시 후 다시 시도해 주세요.") << answered;
        EXPECT_TRUE(log.contains("Login Error2: ")) << answered;
        EXPECT_EQ(page(), 9) << answered;
    }
}

// Same set-up as the sign-up, under a suite name of its own.
class Passwords : public SignUp {};

TEST_F(Passwords, ForgottenPasswordIsMailedOnlyOnceStoredAndReportedWhenSent) {
    edit("lineEdit_26")->setText("demo");
    // The id exists but the address is not this member's: both must belong to the same member.
    edit("lineEdit_25")->setText("nobody@example.test");
    area_.pwck();
    EXPECT_EQ(area_.w<QTextBrowser>("textBrowser_5")->toPlainText(), "일치하는 정보가 없습니다.");

    edit("lineEdit_25")->setText("demo@example.com");
    rig_.standins->reset();
    area_.pwck();
    ASSERT_EQ(rig_.mailer->sent.size(), 1u);
    const QString temp = rig_.mailer->sent[0].temp_pw;
    EXPECT_EQ(temp.size(), 10);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[A-Za-z0-9]{10}\\z")).match(temp).hasMatch());
    EXPECT_EQ(rig_.mailer->sent[0].to, "demo@example.com");
    // The statement must carry the very password that was mailed, along with the id and the
    // member's number, or the member would receive one that does not open the account.
    EXPECT_EQ(params_of(rig_.standins, sql::kStorePassword),
              std::vector<nlohmann::json>{nlohmann::json::array({temp.toStdString(), "demo", 1001})});
    EXPECT_EQ(area_.w<QTextBrowser>("textBrowser_5")->toPlainText(), "임시 비밀번호를 메일로 보내드리는 중입니다. ");
    // pwck() only hands the mail over. The fake mailer reports nothing back, so the test gives the
    // report itself, and only then may the page say that the mail was sent and empty its fields.
    area_.password_mail_reported(true);
    EXPECT_EQ(area_.w<QTextBrowser>("textBrowser_5")->toPlainText(),
              "임시 비밀번호를 메일로 보내드렸습니다.\n로그인 후 비밀번호를 변경해주세요.");
    EXPECT_EQ(edit("lineEdit_26")->text(), "");

    // A password the server did not take is never mailed.
    edit("lineEdit_26")->setText("demo");
    edit("lineEdit_25")->setText("demo@example.com");
    rig_.mailer->sent.clear();
    // One answer is let through, the search for the member; storing the password is the second
    // statement and fails.
    rig_.standins->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 500}, {"after", 1}});
    area_.pwck();
    EXPECT_TRUE(rig_.mailer->sent.empty());
    EXPECT_EQ(area_.w<QTextBrowser>("textBrowser_5")->toPlainText(),
              "서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.");
    // A report with no mail pending must change nothing, otherwise it would announce a mail that
    // was not sent and wipe what was typed.
    area_.password_mail_reported(true);
    EXPECT_EQ(edit("lineEdit_26")->text(), "demo") << "no mail was pending";
}

TEST_F(Passwords, ChangeNeedsTheMemberMatchingAndNonEmptyNewPassword) {
    area_.w<QLabel>("label_59")->setText("demo");
    const struct {
        const char* current;
        const char* email;
        const char* fresh;
        const char* again;
        const char* label_72;
        const char* label_81;
        bool box;
    } cases[] = {
        {"wrong", "demo@example.com", "n1", "n1", "회원정보가 없습니다.<br> 입력 정보를 확인해주세요. ", "", false},
        {"demo1234", "other@example.com", "n1", "n1", "회원정보가 없습니다.<br> 입력 정보를 확인해주세요. ", "", false},
        {"demo1234", "demo@example.com", "n1", "n2", "", "비밀번호가 다릅니다.", false},
        {"demo1234", "demo@example.com", "", "", "", "", true},
    };
    for (const auto& c : cases) {
        // The labels and boxes are emptied before each case, so what is compared afterwards was
        // written by this call and is not left from the one before.
        area_.w<QLabel>("label_72")->clear();
        area_.w<QLabel>("label_81")->clear();
        rig_.seams.boxes->shown.clear();
        edit("lineEdit_22")->setText(c.current);
        edit("lineEdit_21")->setText(c.email);
        edit("lineEdit_24")->setText(c.fresh);
        edit("lineEdit_23")->setText(c.again);
        area_.pwch();
        EXPECT_EQ(label("label_72"), QString::fromUtf8(c.label_72)) << c.current << c.fresh;
        EXPECT_EQ(label("label_81"), QString::fromUtf8(c.label_81)) << c.current << c.fresh;
        EXPECT_EQ(!rig_.seams.boxes->shown.empty(), c.box);
    }
    EXPECT_EQ(rig_.seams.boxes->shown.at(0).title, "공란");
    EXPECT_TRUE(params_of(rig_.standins, sql::kStorePassword).empty());

    // Filled as after a login, so that the change can be seen to replace the old password in the
    // session as well as in the table.
    session().id = "demo";
    session().고유번호 = 1001;
    session().pw = "demo1234";
    edit("lineEdit_24")->setText("fresh-pw");
    edit("lineEdit_23")->setText("fresh-pw");
    area_.pwch();
    EXPECT_EQ(params_of(rig_.standins, sql::kStorePassword),
              std::vector<nlohmann::json>{nlohmann::json::array({"fresh-pw", "demo", 1001})});
    EXPECT_EQ(rig_.seams.boxes->shown.back().title, "변경완료");
    EXPECT_EQ(session().pw, "fresh-pw") << "the scan page posts the password in use";
    EXPECT_EQ(page(), 0);
}

// Each try shows only its own finding; passwords go after a change and when
// the member leaves the page; a sign-up's earlier refusal is gone by its
// success box.
TEST_F(Passwords, MessagesAreEachTrysOwnAndPasswordsDoNotStay) {
    auto* pages = area_.w<QStackedWidget>("stackedWidget");
    pages->setCurrentIndex(8);
    area_.w<QLabel>("label_59")->setText("demo");
    // Unlike the test before it, this leaves the labels alone between attempts, so a message that
    // pwch() does not take back itself stays visible to the checks.
    const auto attempt = [&](const char* current, const char* fresh, const char* again) {
        edit("lineEdit_22")->setText(current);
        edit("lineEdit_21")->setText("demo@example.com");
        edit("lineEdit_24")->setText(fresh);
        edit("lineEdit_23")->setText(again);
        area_.pwch();
    };
    attempt("wrong", "n1", "n1");
    EXPECT_EQ(label("label_72"), "회원정보가 없습니다.<br> 입력 정보를 확인해주세요. ");
    attempt("demo1234", "n1", "n2");
    EXPECT_EQ(label("label_72"), "");
    EXPECT_EQ(label("label_81"), "비밀번호가 다릅니다.");
    QString beside_box;
    // The hook reads the labels while the box is open. Reading them after pwch() returns would
    // miss a stale message that is cleared only once the box closes.
    rig_.seams.boxes->hook = [&](const tovi::test::Box&) { beside_box = label("label_72") + label("label_81"); };
    attempt("demo1234", "fresh-pw", "fresh-pw");
    ASSERT_EQ(rig_.seams.boxes->shown.back().title, "변경완료");
    EXPECT_EQ(beside_box, "") << "no earlier message beside the success box";
    for (const char* name : {"lineEdit_22", "lineEdit_24", "lineEdit_23"}) EXPECT_EQ(edit(name)->text(), "") << name;

    // Typed, then the member goes elsewhere and comes back.
    pages->setCurrentIndex(8);
    // The current password is now the one just stored. The differing new ones make this attempt
    // fail, so the fields and the message are still filled when the page is left.
    attempt("fresh-pw", "n1", "n2");
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(8);
    for (const char* name : {"lineEdit_22", "lineEdit_24", "lineEdit_23"}) EXPECT_EQ(edit(name)->text(), "") << name;
    EXPECT_EQ(label("label_81"), "");
    // The hook refers to a local variable and is taken off once it is no longer needed; otherwise
    // later boxes would still write to it.
    rig_.seams.boxes->hook = nullptr;

    pages->setCurrentIndex(9);
    fill("stale_text", "pw-1234", QStringLiteral("stale@example.test"));
    area_.pin();
    edit("lineEdit_16")->setText("000000");
    area_.newlog();
    ASSERT_EQ(label("label_41"), "코드가 일치하지 않습니다.");
    // The starting text differs from the expected empty one, so a box that does not open cannot
    // pass for a cleared label.
    QString under_box = QStringLiteral("(no box)");
    rig_.seams.boxes->hook = [&](const tovi::test::Box&) { under_box = label("label_41"); };
    edit("lineEdit_16")->setText(QString::fromStdString(code_sent()));
    area_.newlog();
    EXPECT_EQ(under_box, "");
    rig_.seams.boxes->hook = nullptr;
}

// The whole window: the temporary password goes out through its support mail.
class PasswordMail : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig_.standins) GTEST_SKIP() << "stand-ins are not running";
        set_site_values();
        window_.setup_registration_ui();
        window_.w<QStackedWidget>("stackedWidget")->setCurrentIndex(9);
    }
    void TearDown() override { clear_site_values(); }
    QLineEdit* edit(const char* name) const { return window_.w<QLineEdit>(name); }
    int page() const { return window_.w<QStackedWidget>("stackedWidget")->currentIndex(); }
    Json rows(const std::string& sql, const Json& params) const {
        return tovi::app::query(rig_.clients, sql, params).value_or(Json("no reply"));
    }

    tovi::test::AccountRig rig_;
    // Declared after rig_, from which it is built, so the window is also destroyed first.
    WindowClass window_{nullptr, nullptr, rig_.clients, rig_.window()};
};

TEST_F(PasswordMail, TemporaryPasswordGoesOutThroughTheMailWorker) {
    // Puts the window's own mail path in place of the faked mailer. It must happen before pwck(),
    // which sends through whatever mailer is set at that moment.
    window_.account().machine().mailer = tovi::app::window_mailer(window_);
    tovi::app::MailSettings m;  // no password: the mail API only
    m.SERVER_EMAIL_API = "https://" + rig_.standins->var("TOVI_WEB_HOST") + "/api/send_email_api.php";
    m.EMAIL_API_KEY = rig_.standins->var("TOVI_MAIL_API_KEY");
    m.ca_bundle = rig_.standins->var("TOVI_STANDIN_CA");
    // The settings are captured by copy, because the window keeps this function longer than the
    // local m exists. The empty function handed to the worker takes the place of its pauses, so
    // the test does not sit through them.
    window_.make_email_worker = [m](int pno, const QString& to, const QString& subject, const QString& body,
                                    const std::optional<QString>& log, const QStringList& files) {
        return new tovi::app::EmailWorker(
            m, [](std::chrono::milliseconds) {}, pno, to, subject, body, log, files);
    };
    edit("lineEdit_26")->setText("demo");
    edit("lineEdit_25")->setText("demo@example.com");
    window_.pwck();
    auto* browser = window_.w<QTextBrowser>("textBrowser_5");
    EXPECT_EQ(browser->toPlainText(), "임시 비밀번호를 메일로 보내드리는 중입니다. ") << "until the worker reports";
    // Lets events be handled while waiting, since the worker's report has to reach the window. The
    // loop ends as soon as email_worker is empty, or after 400 turns so that a lost report fails
    // the test and does not hang it.
    for (int i = 0; i < 400 && window_.email_worker; ++i) tovi::test::spin(25);
    ASSERT_FALSE(window_.email_worker) << "the mail worker reported";
    EXPECT_EQ(browser->toPlainText(), "임시 비밀번호를 메일로 보내드렸습니다.\n로그인 후 비밀번호를 변경해주세요.");
    ASSERT_FALSE(rig_.seams.boxes->shown.empty());
    EXPECT_EQ(rig_.seams.boxes->shown.back().title, "패스워드");
    EXPECT_EQ(page(), 7);

    // The temporary password is random, so it is read from the table and then searched for in the
    // mail. Being different from "demo1234" shows that it was really replaced.
    const std::string stored =
        rows("SELECT `pw` FROM `태그토비토비노트회원` WHERE `id` = ?", Json::array({"demo"}))[0]["pw"];
    EXPECT_NE(stored, "demo1234");
    bool mailed = false;
    // Other web requests may be recorded too, so one matching mail is enough. The defaults given
    // to value() let entries without a path, recipient or body count as no match.
    for (const auto& r : rig_.standins->requests("web"))
        if (r.value("path", std::string()) == "/api/send_email_api.php" && r.contains("mail"))
            mailed = mailed || (r["mail"].value("to_email", std::string()) == "demo@example.com" &&
                                r["mail"].value("body_html", std::string()).find(stored) != std::string::npos);
    EXPECT_TRUE(mailed) << "the stored password is the one mailed";
}

}  // namespace
