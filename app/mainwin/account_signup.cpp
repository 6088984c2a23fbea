// The sign-up page, the forgotten password and the password change.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextBrowser>
#include <chrono>

#include "app/mainwin/account_area.h"
#include "app/mainwin/account_platform.h"
#include "app/mainwin/account_secrets.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/row_values.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// Background styles that show the outcome of a check. kRejected marks a malformed address, a taken
// ID or a differing repetition; kAddressUnusable marks a well-formed address that has no MX record
// or is already in use; kToCorrect belongs to the password change.
const QString kAccepted = QStringLiteral("background-color: #58FAAC;");
const QString kRejected = QStringLiteral("background-color: #f7972f;");
const QString kAddressUnusable = QStringLiteral("background-color: #3ba875;");
const QString kToCorrect = QStringLiteral("background-color: #95f5c8;");
// These two texts are state as well as messages: registration_accepted compares the labels with
// them. A check that passes must show exactly this text, and any other text in the label withdraws
// the acceptance.
const char* const kIdFree = "가능한 ID 입니다.";
const char* const kAddressFree = "가능한 이메일입니다.";
constexpr int kPasswordChangePage = 8;
const char* const kServerDown = "서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.";

QString u(const char* s) { return QString::fromUtf8(s); }

// Local part: a lower-case letter or anything from "+" to "_"; then "@", a
// domain label, ".", and the rest.
const QRegularExpression& address_form() {
    static const QRegularExpression re(QStringLiteral("\\A[a-z+-_]+@[A-Za-z0-9-]+\\.[A-Za-z0-9.-]+\\z"));
    return re;
}

QString today(const Clock& clock) {
    const auto now = clock.now();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The date is that of the PC's own time zone, so around midnight it can differ from the UTC
    // date.
    return QDateTime::fromMSecsSinceEpoch(ms).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A write that gave no JSON reply did not happen as far as we know.
void require_reply(const std::optional<Json>& reply, const char* what) {
    if (!reply) throw std::runtime_error(std::string(what) + ": SQL 게이트웨이 응답 없음");
}

}  // namespace

// Gives the address in whichever form checkBox_39 selects: all of lineEdit_9, or the local part
// joined to the chosen domain. The check, the mailing and the sign-up all read it here, so they
// agree on the form. With nothing entered in the second form the result still holds "@", which em
// rejects by its pattern.
QString AccountArea::address_entered() const {
    const auto* whole = w<QCheckBox>("checkBox_39");
    if (whole && whole->isChecked()) return w<QLineEdit>("lineEdit_9") ? w<QLineEdit>("lineEdit_9")->text() : QString();
    const QString local = w<QLineEdit>("lineEdit_10") ? w<QLineEdit>("lineEdit_10")->text() : QString();
    const QString domain = w<QComboBox>("comboBox_12") ? w<QComboBox>("comboBox_12")->currentText() : QString();
    return local + QLatin1Char('@') + domain;
}

// Acceptance is worked out afresh from the widgets at each call and is not kept in a flag. It
// needs two equal, non-empty passwords, an ID found free by idvid and an address found free by em.
// The order in which the user fills them in does not matter.
bool AccountArea::registration_accepted() const {
    const auto text = [this](const char* name) {
        const auto* edit = w<QLineEdit>(name);
        return edit ? edit->text() : QString();
    };
    const auto label = [this](const char* name) {
        const auto* l = w<QLabel>(name);
        return l ? l->text() : QString();
    };
    // An empty password would match its empty repetition.
    return !text("lineEdit_12").isEmpty() && text("lineEdit_12") == text("lineEdit_8") &&
           label("label_36") == u(kIdFree) && label("label_38") == u(kAddressFree);
}

namespace {

void show_widgets(const AccountArea& w, std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names)
        if (auto* widget = w.w<QWidget>(QString::fromUtf8(name))) widget->setVisible(visible);
}

// pushButton_6 starts pin, so hiding it keeps a code from being requested before the entries pass.
void apply_acceptance(const AccountArea& w, bool accepted) { show_widgets(w, {"pushButton_6", "label_103"}, accepted); }

// Empties the entry as well as hiding it, so digits typed for an earlier code do not reappear. The
// issued code itself stays in code_.
void hide_code_entry(const AccountArea& w) {
    show_widgets(w, {"label_102", "label_104", "pushButton_12", "lineEdit_16"}, false);
    if (auto* edit = w.w<QLineEdit>("lineEdit_16")) edit->clear();
}

void colour(const AccountArea& w, std::initializer_list<const char*> names, const QString& style) {
    for (const char* name : names)
        if (auto* widget = w.w<QWidget>(QString::fromUtf8(name))) widget->setStyleSheet(style);
}

void set_label(const AccountArea& w, const char* name, const QString& text) {
    if (auto* label = w.w<QLabel>(QString::fromUtf8(name))) {
        // Plain format shows the text literally, so markup in it has no effect. Messages that need
        // a line break by tag, as in pwch, are set on the label directly.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

}  // namespace

// Wires the sign-up page and sets its starting look. It should run once for a form: a second call
// would connect the combo box again, and em would then run twice for each change of domain.
void AccountArea::setup_registration_ui() {
    try {
        wire<QPushButton>(QStringLiteral("pushButton_6"), &QAbstractButton::clicked, [this] { pin(); });
        wire<QPushButton>(QStringLiteral("pushButton_12"), &QAbstractButton::clicked, [this] { newlog(); });
        wire<QLineEdit>(QStringLiteral("lineEdit_8"), &QLineEdit::textChanged, [this] { pwvpw(); });
        wire<QLineEdit>(QStringLiteral("lineEdit_12"), &QLineEdit::textChanged, [this] { pwvre(); });
        wire<QLineEdit>(QStringLiteral("lineEdit_7"), &QLineEdit::editingFinished, [this] { idvid(); });
        for (const char* name : {"lineEdit_9", "lineEdit_10"}) {
            // Enter emits both of these signals. Once em has recorded a verdict for the address,
            // the comparison in address_left keeps the second signal from repeating the look-ups.
            wire<QLineEdit>(QString::fromUtf8(name), &QLineEdit::editingFinished, [this] { address_left(); });
            wire<QLineEdit>(QString::fromUtf8(name), &QLineEdit::returnPressed, [this] { address_left(); });
            // An address edited after its check must pass it again.
            wire<QLineEdit>(QString::fromUtf8(name), &QLineEdit::textEdited, [this] { invalidate_address(); });
        }
        if (auto* domains = w<QComboBox>("comboBox_12")) {
            domains->clear();
            // A list such as "a.com,, b.com" gives the two entries a.com and b.com.
            for (const QString& d : session().MAIL_DOMAINS.split(QLatin1Char(','), Qt::SkipEmptyParts))
                domains->addItem(d.trimmed());
            // Connected after the list is filled; otherwise clearing it and adding the first entry
            // would already start em and its look-ups.
            connect(domains, &QComboBox::currentTextChanged, this, [this] { em(); });
        }
        // Fits an unticked checkBox_39, where the address is made of a local part and a domain
        // from the list.
        if (auto* edit = w<QLineEdit>("lineEdit_9")) edit->hide();
        wire<QCheckBox>(QStringLiteral("checkBox_39"), &QCheckBox::stateChanged, [this] {
            toggle_email_domain_input();
            // Needed here because clearing an edit from code does not emit textEdited, so the
            // connections above would not withdraw the old verdict.
            invalidate_address();
        });
        show_widgets(
            *this,
            {"label_102", "label_104", "lineEdit_16", "pushButton_12", "pushButton_6", "label_103", "lineEdit_17"},
            false);
        // Passwords typed on the password-change page go when the member leaves it.
        if (auto* pages = w<QStackedWidget>("stackedWidget"))
            connect(pages, &QStackedWidget::currentChanged, this,
                    [this, last = pages->currentIndex()](int now) mutable {
                        // The signal brings only the new page, so the lambda carries the previous
                        // one along. Going from 8 to 0 clears the fields; going from 0 to 8, or
                        // between two other pages, does not.
                        if (last == kPasswordChangePage && now != kPasswordChangePage) clear_password_change();
                        last = now;
                    });
    } catch (const std::exception& e) {
        log::error(std::string("회원가입 UI 설정 오류: ") + e.what());
    }
}

// Runs em unless the address shown already has a verdict. em leaves checked_address_ empty when
// the server gave no usable answer, so leaving the field again then repeats the check for the same
// text.
void AccountArea::address_left() {
    // Enter and then a click elsewhere end the editing twice; checking again
    // would hide the send-code button under the press that moved the focus.
    if (!checked_address_.isEmpty() && address_entered() == checked_address_) return;
    em();
}

// Withdraws the verdict on the address. Replacing the text of label_38 is what makes
// registration_accepted false; hiding the button alone would not. A code already mailed is kept,
// and newlog compares its address with the one entered at that time.
void AccountArea::invalidate_address() {
    checked_address_.clear();
    show_widgets(*this, {"pushButton_6", "label_103"}, false);
    hide_code_entry(*this);
    if (auto* label = w<QLabel>("label_38")) label->setText(QStringLiteral("입력 후 Tab 또는 엔터를 눌러주세요"));
}

void AccountArea::toggle_email_domain_input() {
    const auto* box = w<QCheckBox>("checkBox_39");
    const bool whole = box && box->isChecked();
    show_widgets(*this, {"comboBox_12", "lineEdit_10", "label_159"}, !whole);
    show_widgets(*this, {"lineEdit_9"}, whole);
    // Both fields are emptied, so switching back does not bring up an address typed earlier in the
    // other form.
    for (const char* name : {"lineEdit_9", "lineEdit_10"})
        if (auto* edit = w<QLineEdit>(QString::fromUtf8(name))) edit->clear();
}

// Asks the server whether the ID is taken and puts the answer in label_36. Each branch has to
// write that label: one that left it alone could keep kIdFree showing from an earlier ID, and the
// sign-up would be accepted on it.
void AccountArea::idvid() {
    hide_code_entry(*this);
    auto* edit = w<QLineEdit>("lineEdit_7");
    const QString id = edit ? edit->text() : QString();
    const auto rows = query(sql::kIdTaken, Json::array({id.toStdString()}));
    if (!rows || !rows->is_array()) {
        set_label(*this, "label_36", u(kServerDown));
    } else if (!rows->empty()) {
        set_label(*this, "label_36", QStringLiteral("중복된 ID 입니다."));
        if (edit) edit->setStyleSheet(kRejected);
    } else if (id.isEmpty()) {
        set_label(*this, "label_36", QStringLiteral("ID를 입력해 주세요."));
    } else {
        set_label(*this, "label_36", u(kIdFree));
        if (edit) edit->setStyleSheet(kAccepted);
    }
    // Any of the checks may be the last one to pass, so each ends by deciding afresh whether a
    // code can be requested.
    apply_acceptance(*this, registration_accepted());
}

// Runs when the first password changes: the repetition belonged to the old text, so it is emptied.
// With "ab" in both fields, typing "c" clears lineEdit_8, which starts pwvpw; that compares "abc"
// with an empty text, reports the difference and hides the send-code button. If the repetition was
// empty already, no signal follows and no message appears.
void AccountArea::pwvre() {
    colour(*this, {"lineEdit_12", "lineEdit_8"}, QString());
    if (auto* label = w<QLabel>("label_30")) label->clear();
    if (auto* again = w<QLineEdit>("lineEdit_8")) again->clear();
}

void AccountArea::pwvpw() {
    const QString first = w<QLineEdit>("lineEdit_12") ? w<QLineEdit>("lineEdit_12")->text() : QString();
    const QString second = w<QLineEdit>("lineEdit_8") ? w<QLineEdit>("lineEdit_8")->text() : QString();
    auto* label = w<QLabel>("label_30");
    // Difference is tested first, so the next branch is reached only when both are empty. Two
    // empty passwords are equal but must not be marked as accepted, the same rule that
    // registration_accepted keeps.
    if (first != second) {
        if (label) label->setText(QStringLiteral("<<<< 입력하신 비밀번호가 다릅니다."));
        colour(*this, {"lineEdit_8"}, kRejected);
        colour(*this, {"lineEdit_12"}, QString());
    } else if (first.isEmpty()) {
        if (label) label->setText(QStringLiteral("<<<< 비밀번호를 입력해 주세요."));
        colour(*this, {"lineEdit_12", "lineEdit_8"}, QString());
    } else {
        colour(*this, {"lineEdit_12", "lineEdit_8"}, kAccepted);
        if (label) label->clear();
    }
    apply_acceptance(*this, registration_accepted());
}

// Checks the address in steps, each run only if the one before passed: its form on the PC, the MX
// record of its domain, then the server's member list. A final verdict is noted in
// checked_address_, so address_left does not repeat it. The address is read once, so all the steps
// and the note concern the same text.
void AccountArea::em() {
    const QString address = address_entered();
    checked_address_.clear();
    // Sending stays unavailable until this address has passed; a verdict on an earlier address
    // must not carry over.
    show_widgets(*this, {"pushButton_6"}, false);
    hide_code_entry(*this);
    if (!address_form().match(address).hasMatch()) {
        set_label(*this, "label_38", QStringLiteral("이메일 형태가 맞지 않습니다."));
        colour(*this, {"lineEdit_9", "lineEdit_10"}, kRejected);
        checked_address_ = address;
        return;
    }
    const QString domain = address.mid(address.lastIndexOf(QLatin1Char('@')) + 1);
    // The look-up can block for up to five seconds. Override cursors stack, so the restore has to
    // come before the returns below, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mx = machine_.mx->has_mx(domain);
    QApplication::restoreOverrideCursor();
    if (!mx) {
        set_label(*this, "label_38", QStringLiteral("유효한 이메일이 아닙니다."));
        colour(*this, {"lineEdit_9", "lineEdit_10"}, kAddressUnusable);
        checked_address_ = address;
        return;
    }
    const auto rows = query(sql::kEmailTaken, Json::array({address.toStdString()}));
    // No verdict was reached, so checked_address_ stays empty and the same address can be tried
    // again.
    if (!rows || !rows->is_array()) {
        set_label(*this, "label_38", u(kServerDown));
        show_widgets(*this, {"label_103"}, false);
        return;
    }
    if (!rows->empty()) {
        colour(*this, {"lineEdit_9", "lineEdit_10"}, kAddressUnusable);
        set_label(*this, "label_38", QStringLiteral("사용중인 이메일입니다."));
        show_widgets(*this, {"label_103"}, false);
        checked_address_ = address;
        return;
    }
    colour(*this, {"lineEdit_9", "lineEdit_10"}, kAccepted);
    set_label(*this, "label_38", u(kAddressFree));
    checked_address_ = address;
    // Shows the send-code button only if the ID and the passwords have passed already; otherwise
    // the check that passes last will show it.
    apply_acceptance(*this, registration_accepted());
}

// Mails a fresh code to the accepted address and opens the code entry. Acceptance is tested again
// at the press, so the visible button alone is not relied on. Pressing again draws another code,
// and the earlier one stops working.
void AccountArea::pin() {
    if (!registration_accepted()) return;
    form().setCursor(Qt::WaitCursor);
    show_widgets(*this, {"label_102", "label_104", "pushButton_12", "lineEdit_16"}, true);
    const QString code = new_signup_code();
    const QString address = address_entered();
    const SessionState& s = session();
    const QString pad8(8, QLatin1Char(' '));
    const QStringList lines = {
        QString(),
        pad8 + QStringLiteral("토비토비노트 회원가입을 위한 가입코드입니다. "),
        pad8 + QStringLiteral("아래의 코드번호를 토비토비노트 회원가입 코드 입력란에 입력해 주세요."),
        QString(24, QLatin1Char(' ')),
        pad8 + QStringLiteral("코드번호 : ") + code + QStringLiteral("  입니다."),
        pad8 + QStringLiteral("- 토비토비노트 공식 홈 : ") + s.SITE_URL + QStringLiteral("/"),
        pad8 + QStringLiteral("- 토비토비노트 블로그 : ") + s.BLOG_URL + QStringLiteral("/"),
        pad8 + QStringLiteral("- 토비토비노트 카페 : ") + s.COMMUNITY_URL,
        QString(),
        pad8 + QStringLiteral("- 토비토비노트 문의 : ") + s.SUPPORT_EMAIL,
        QString(4, QLatin1Char(' ')),
    };
    // The mail goes out in the background, so the ten minutes of the code run from this hand-over
    // and not from the arrival of the mail.
    machine_.mailer->send(address, QStringLiteral("토비토비노트 회원가입 코드발급"), lines.join(QLatin1Char('\n')));
    form().setCursor(Qt::ArrowCursor);
    // The code is good for the address it went to, and only for that one.
    code_.issue(code, address, seams().clock->now());
}

// Turns a typed code into a member. The code, the entries and the address are checked before the
// server is asked for anything. After that the order matters: the PC's count can still refuse the
// sign-up, the member must be inserted before its number can be looked up, and the points need
// that number.
void AccountArea::newlog() {
    const auto text = [this](const char* name) {
        const auto* edit = w<QLineEdit>(name);
        return edit ? edit->text() : QString();
    };
    // Each try says only what it found.
    set_label(*this, "label_41", QString());
    // A wrong code counts as a try, so check must be called only once for each press. An accepted
    // code is not used up by it: after correcting another entry, the user can press again with the
    // same code.
    switch (code_.check(text("lineEdit_16"), seams().clock->now())) {
        case SignupCode::Verdict::accepted:
            break;
        // A press with no code issued gets the same message as a wrong code.
        case SignupCode::Verdict::none:
        case SignupCode::Verdict::wrong:
            set_label(*this, "label_41", QStringLiteral("코드가 일치하지 않습니다."));
            return;
        case SignupCode::Verdict::expired:
            set_label(*this, "label_41",
                      QStringLiteral("코드의 입력 시간(10분)이 지났습니다. 코드를 다시 받아주세요."));
            return;
        case SignupCode::Verdict::used_up:
            set_label(*this, "label_41",
                      QStringLiteral("코드를 %1번 잘못 입력하여 더는 쓸 수 없습니다. 코드를 다시 받아주세요.")
                          .arg(SignupCode::kWrongTries));
            return;
    }
    // The entries can change between the mailing of the code and this press, so an accepted code
    // does not stand in for them.
    if (!registration_accepted()) {
        set_label(*this, "label_41", QStringLiteral("회원정보를 확인해 주세요."));
        return;
    }
    const QString address = address_entered();
    // The code shows access only to the mailbox it was sent to. A different address, even one that
    // passed its own check, needs its own code.
    if (address != code_.address()) {
        set_label(*this, "label_41", QStringLiteral("코드를 받은 이메일 주소가 아닙니다. 코드를 다시 받아주세요."));
        return;
    }
    try {
        const std::string id = text("lineEdit_7").toStdString();
        const std::string pw = text("lineEdit_12").toStdString();
        const std::string email = address.toStdString();
        const std::string day = today(*seams().clock).toStdString();
        const std::optional<QString> mac = machine_.mac->mac();
        // Empty means that the PC has no row yet or no address was found; a value means that a row
        // exists, with an unreadable number taken as 0. This later decides between updating a row
        // and inserting one.
        std::optional<long long> count;
        if (mac) {
            const auto pc = query(sql::kSignupsOfPc, Json::array({mac->toStdString()}));
            if (!pc || !pc->is_array()) throw std::runtime_error("가입 PC 조회: SQL 게이트웨이 응답 없음");
            if (!pc->empty()) count = whole_number_of((*pc)[0], "횟수").value_or(0);
        }
        // With 2 stored, the sign-up goes ahead and stores 3; the next one on this PC finds 3 and
        // stops here, before any member is written. A PC without a usable address has no count and
        // passes.
        if (count && *count >= 3) {
            seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                               QStringLiteral("이 pc는 이미 토비토비노트에 가입 이력이 있습니다.<br> 토비토비노트는 "
                                              "동일 PC에서 가입 횟수의 제한이 있습니다."));
            return;
        }
        require_reply(mysqll_any(sql::kInsertMember, Json::array({id, pw, email, day})), "회원 추가");
        const auto number = query(sql::kNewMemberNumber, Json::array({id, pw, email}));
        if (!number || !number->is_array()) throw std::runtime_error("회원고유번호 조회: SQL 게이트웨이 응답 없음");
        // The empty list is tested before its first row is touched. A row without a usable number
        // ends in the same error as no row at all.
        const auto member = number->empty() ? std::nullopt : whole_number_of((*number)[0], "회원고유번호");
        if (!member) throw std::runtime_error("새 회원의 회원고유번호가 없습니다");
        require_reply(mysqll_any(sql::kInsertWelcomePoints, Json::array({id, *member, day, 1024, "가입 축하 포인트"})),
                      "가입 축하 포인트");
        // count is set only when mac is, so mac can be dereferenced in this branch. The other
        // branch also serves a PC without an address and then sends an empty Json value in its
        // place.
        if (count)
            require_reply(mysqll_any(sql::kCountPcSignup, Json::array({*count + 1, day, mac->toStdString()})),
                          "가입 PC 횟수");
        else
            require_reply(mysqll_any(sql::kInsertPc, Json::array({mac ? Json(mac->toStdString()) : Json(), day})),
                          "가입 PC 추가");
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("경고"),
                           QStringLiteral("토비토비노트에 가입되었습니다.<br> 이제 워드는 토비토비에게 맡기고 더 "
                                          "중요한 일에 집중하세요."));
        set_page(7);
        // Besides clearing the page, this forgets the code, so it cannot be used for a second
        // sign-up.
        _reset_login_ui();
    } catch (const std::exception& e) {
        // The details go to the log, and the page shows one general message. The entries stay in
        // place.
        log::error(std::string("Login Error2: ") + e.what());
        set_label(*this, "label_41",
                  QStringLiteral("가입 처리 중 서버 오류가 발생했습니다. 잠시 후 다시 시도해 주세요."));
    }
}

// Replaces a forgotten password by a temporary one: finds the member by ID and e-mail, stores the
// new password on the server and hands the mail over. The outcome of the mail is not known when
// this returns; password_mail_reported completes the message later.
void AccountArea::pwck() {
    auto* browser = w<QTextBrowser>("textBrowser_5");
    const auto say = [browser](const QString& text) {
        if (browser) browser->setPlainText(text);
    };
    say(QString());
    form().setCursor(Qt::WaitCursor);
    say(QStringLiteral("   "));
    const QString id = w<QLineEdit>("lineEdit_26") ? w<QLineEdit>("lineEdit_26")->text() : QString();
    const QString email = w<QLineEdit>("lineEdit_25") ? w<QLineEdit>("lineEdit_25")->text() : QString();
    try {
        const auto rows = query(sql::kMemberForReset, Json::array({id.toStdString(), email.toStdString()}));
        if (!rows || !rows->is_array()) throw std::runtime_error("SQL 게이트웨이 응답 없음");
        const auto member = rows->empty() ? std::nullopt : whole_number_of((*rows)[0], "회원고유번호");
        if (!member) {
            say(QStringLiteral("일치하는 정보가 없습니다."));
            form().setCursor(Qt::ArrowCursor);
            return;
        }
        say(QStringLiteral("임시 비밀번호를 메일로 보내드리는 중입니다. "));
        const QString temp = new_temporary_password();
        // Only a password the server has taken is mailed.
        require_reply(mysqll_any(sql::kStorePassword, Json::array({temp.toStdString(), id.toStdString(), *member})),
                      "임시 비밀번호 저장");
        // Set before the mail is handed over, so a report that comes back at once is not ignored.
        password_mail_pending_ = true;
        // The mail goes to the address in the member's row, not to the text typed on the page.
        machine_.mailer->send_temporary_password(text_of((*rows)[0], "email"), temp);
    } catch (const std::exception& e) {
        log::error(std::string("비밀번호 찾기 오류: ") + e.what());
        say(u(kServerDown));
    }
    form().setCursor(Qt::ArrowCursor);
}

// Finishes what pwck began. The flag lets through one report for a pending password mail, so
// reports that arrive with none pending do not change this page.
void AccountArea::password_mail_reported(bool sent) {
    if (!password_mail_pending_) return;
    password_mail_pending_ = false;
    auto* browser = w<QTextBrowser>("textBrowser_5");
    // After a failure the ID and the e-mail stay in their fields, so the user can try again
    // without retyping; they are emptied only after success.
    if (!sent) {
        if (browser)
            browser->setPlainText(
                QStringLiteral("임시 비밀번호 메일을 보내지 못했습니다. 잠시 후 다시 시도해 주세요."));
        return;
    }
    if (browser)
        browser->setPlainText(
            QStringLiteral("임시 비밀번호를 메일로 보내드렸습니다.\n로그인 후 비밀번호를 변경해주세요."));
    for (const char* name : {"lineEdit_26", "lineEdit_25"})
        if (auto* edit = w<QLineEdit>(QString::fromUtf8(name))) edit->clear();
}

// Empties the password fields and messages, both after a successful change and when the page is
// left. label_59 and lineEdit_21 keep their text and lose only their colour, so the ID that pwch
// reads from label_59 is still there next time.
void AccountArea::clear_password_change() {
    for (const char* name : {"lineEdit_22", "lineEdit_24", "lineEdit_23"})
        if (auto* edit = w<QLineEdit>(QString::fromUtf8(name))) edit->clear();
    for (const char* name : {"label_72", "label_81"})
        if (auto* label = w<QLabel>(QString::fromUtf8(name))) label->clear();
    colour(*this, {"label_59", "lineEdit_22", "lineEdit_24", "lineEdit_23", "lineEdit_21"}, QString());
}

// Changes the password of the member whose ID stands in label_59. The server has to find the
// member from the entries first, and only then is the new password looked at, so wrong member
// details are reported ahead of a faulty new password.
void AccountArea::pwch() {
    colour(*this, {"label_59", "lineEdit_22", "lineEdit_23", "lineEdit_21"}, QString());
    // Each try says only what it found.
    for (const char* name : {"label_72", "label_81"})
        if (auto* label = w<QLabel>(QString::fromUtf8(name))) label->clear();
    const auto text = [this](const char* name) {
        const auto* edit = w<QLineEdit>(name);
        return edit ? edit->text() : QString();
    };
    const QString id = w<QLabel>("label_59") ? w<QLabel>("label_59")->text() : QString();
    const QString fresh = text("lineEdit_24");
    try {
        const auto rows = query(sql::kMemberForChange, Json::array({id.toStdString(), text("lineEdit_22").toStdString(),
                                                                    text("lineEdit_21").toStdString()}));
        if (!rows || !rows->is_array()) throw std::runtime_error("SQL 게이트웨이 응답 없음");
        const auto member = rows->empty() ? std::nullopt : whole_number_of((*rows)[0], "회원고유번호");
        if (!member) {
            colour(*this, {"label_59", "lineEdit_22", "lineEdit_21"}, kToCorrect);
            if (auto* label = w<QLabel>("label_72"))
                label->setText(QStringLiteral("회원정보가 없습니다.<br> 입력 정보를 확인해주세요. "));
            return;
        }
        // Compared before the test for empty: a filled field beside an empty one is reported as a
        // difference, and the test below is left with the case of both being empty.
        if (fresh != text("lineEdit_23")) {
            colour(*this, {"lineEdit_23"}, kToCorrect);
            if (auto* label = w<QLabel>("label_81")) label->setText(QStringLiteral("비밀번호가 다릅니다."));
            return;
        }
        if (fresh.isEmpty()) {
            colour(*this, {"lineEdit_24"}, kToCorrect);
            seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("공란"),
                               QStringLiteral("새 비밀번호를 입력해 주세요."));
            return;
        }
        require_reply(mysqll_any(sql::kStorePassword, Json::array({fresh.toStdString(), id.toStdString(), *member})),
                      "비밀번호 변경");
        SessionState& s = session();
        // The session follows only if the changed member is the one signed in; both id and number
        // must match. Otherwise the session would hold a password belonging to somebody else.
        if (s.id == id && s.고유번호 == *member) s.pw = fresh;
        // Emptied before the message box, so the passwords are gone from the page while it is
        // shown. Leaving page 8 afterwards clears the fields once more, which changes nothing.
        clear_password_change();
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("변경완료"),
                           QStringLiteral("정보가 변경되었습니다. "));
        set_page(0);
    } catch (const std::exception& e) {
        // The typed entries are kept after an error, so the change can be tried again as it
        // stands.
        log::error(std::string("비밀번호 변경 오류: ") + e.what());
        if (auto* label = w<QLabel>("label_72")) label->setText(u(kServerDown));
    }
}

}  // namespace tovi::app
