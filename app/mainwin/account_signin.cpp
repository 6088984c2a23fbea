// Sign-in three ways (remembered PC, partner named on the command line,
// typed), clearing the login pages, and logout.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>

#include "app/macro/user_values.h"
#include "app/mainwin/account_area.h"
#include "app/mainwin/account_options.h"
#include "app/mainwin/account_secrets.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/row_values.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "engine/services/core_state.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

constexpr const char* kPartnerClass = "루미셈정회원";

bool is_partner(const SessionState& s) { return s.루미셈 == QString::fromUtf8(kPartnerClass); }

void call(const std::function<void()>& link) {
    if (link) link();
}

// The first row of a reply when it is a member row.
const Json* first_member(const Json& rows) {
    // Null covers a reply that is no list, an empty list and a first row that is no object.
    // Callers that must tell a failed reply from "no such member" test is_array themselves.
    if (!rows.is_array() || rows.empty() || !rows[0].is_object()) return nullptr;
    return &rows[0];
}

}  // namespace

AccountArea::AccountArea(QWidget& form, Clients clients, Seams seams, AccountSeams machine, SessionState& session,
                         AccountLinks links, QObject* parent)
    : WindowArea(form, std::move(clients), std::move(seams), session, parent),
      machine_(std::move(machine)),
      links_(std::move(links)) {}

// The member number and id are checked before the session is touched, so an unusable row leaves
// the session as it was. The other columns are taken as they come. Setting signed_in_once_ makes
// later calls of loginb and process_auto_login_result return early.
bool AccountArea::take_member_row(const Json& row) {
    const auto number = whole_number_of(row, "회원고유번호");
    const QString id = text_of(row, "id");
    if (!number || *number <= 0 || id.isEmpty()) return false;
    SessionState& s = session();
    s.고유번호 = *number;
    s.id = id;
    s.pw = text_of(row, "pw");
    s.루미셈 = text_of(row, "루미셈");
    s.emm = text_of(row, "email");
    s.설정 = text_of(row, "설정");
    signed_in_once_ = true;
    return true;
}

void AccountArea::finish_member_folders() {
    SessionState& s = session();
    // One missing folder is enough to ask, so the folders must have been read into the session
    // before this runs.
    if (s.토비토비완료.isEmpty() || s.토비토비유틸.isEmpty()) call(links_.choose_folders);
}

void AccountArea::stop_loading() { call(links_.stop_loading); }

// Passes on the session as it stands, so it has to follow take_member_row and the reading of the
// folders; called earlier, it would hand the engine the previous values.
void AccountArea::push_member_into_engine() {
    const SessionState& s = session();
    core::set_user_info(s.고유번호, s.id.toStdString());
    core::set_lumisem(s.루미셈.toStdString());
    core::set_tovi_path(s.토비토비완료.toStdString());
    core::set_version(s.버전.toStdString());
}

void AccountArea::read_member_folders() {
    SessionState& s = session();
    try {
        // A missing value becomes an empty string, which finish_member_folders takes as a reason
        // to ask. If the first read throws, both folders keep their old values.
        s.토비토비완료 = macro::load_folder_from_registry(QStringLiteral("토비토비완료")).value_or(QString());
        s.토비토비유틸 = macro::load_folder_from_registry(QStringLiteral("토비토비유틸")).value_or(QString());
    } catch (const std::exception& e) {
        log::error(std::string("레지스트리에서 폴더 로드 실패: ") + e.what());
    }
}

// Handles the reply to the remembered-PC look-up. A usable member row signs in at once; otherwise
// page 7 is shown and the partner named in tns, if there is one, is tried. stop_loading comes
// before each return and before the throw below, so the loading display does not stay up on those
// paths.
void AccountArea::process_auto_login_result(const Json& rows) {
    SessionState& s = session();
    // A typed sign-in may have finished while this reply was under way; a late row must not
    // replace that member.
    if (signed_in_once_) {
        stop_loading();
        return;
    }
    const auto read_folders = [this] {
        read_member_folders();
        finish_member_folders();
    };
    const auto take_spacing_and_end = [&s](const Json& row) {
        // The spacing changes only when the column can be parsed, so a bad value keeps the table
        // already in the session. loginb falls back to signin_default_spacing instead.
        if (const auto table = options::parse_spacing(text_of(row, "띄어쓰기").toStdString())) s.띄 = *table;
        s.할인종료 = text_of(row, "할인종료일");
    };
    // Has to run after take_spacing_and_end, because loginset is given the spacing table and the
    // end date must be read before its empty case can be filled with kNoMembership.
    const auto apply_stored_options = [this, &s] {
        if (s.할인종료.isEmpty()) s.할인종료 = kNoMembership;
        if (!s.설정.isEmpty())
            loginset(s.설정, s.띄);
        else
            seth_ch();
    };

    const Json* row = first_member(rows);
    if (row && take_member_row(*row)) {
        read_folders();
        take_spacing_and_end(*row);
        s.자동결제 = text_of(*row, "자동결제");
        s.멤버자동연장 = whole_number_of(*row, "멤버자동연장").value_or(0);
        push_member_into_engine();
        // Partner members skip the version check. For the others a failed check is only logged,
        // and the sign-in goes on.
        if (!is_partner(s)) {
            try {
                if (links_.check_version) links_.check_version(s.루미셈);
            } catch (const std::exception& e) {
                log::error(std::string("업데이트 실패 Error: ") + e.what());
            }
        }
        apply_stored_options();
        if (is_partner(s))
            call(links_.reduce_window);
        else
            call(links_.open_window);
        call(links_.wire_after_sign_in);
        set_page(0);
        stop_loading();
        return;
    }
    if (!rows.is_array()) log::warning("자동 로그인 응답이 행 목록이 아닙니다");
    // Set before the partner query, so this page stays up when that query fails or finds nobody; a
    // partner sign-in moves on to page 0.
    set_page(7);
    if (!s.tns.isEmpty()) {
        const Json params = Json::array({s.tns.toStdString(), kPartnerClass});
        const auto partner = query(sql::kPartnerMember, params);
        // No reply at all is thrown to the caller, while an empty list just leaves the login page
        // showing.
        if (!partner) {
            stop_loading();
            throw std::runtime_error("SQL 게이트웨이 응답 없음");
        }
        const Json* prow = first_member(*partner);
        // This path always reduces the window and reads neither 자동결제 nor 멤버자동연장 from the row.
        if (prow && take_member_row(*prow)) {
            read_folders();
            take_spacing_and_end(*prow);
            push_member_into_engine();
            apply_stored_options();
            call(links_.wire_after_sign_in);
            call(links_.reduce_window);
            set_page(0);
        }
    }
    stop_loading();
}

// Links this PC's token to the signed-in member on the server, or blanks the member's token there.
// It takes id and number from the session, so take_member_row must have succeeded first.
// Forgetting leaves the token in the registry, and a later "remember" uses it again.
void AccountArea::remember_this_pc(bool remember) {
    const SessionState& s = session();
    const auto store = [this](const char* sql, const Json& params) { mysqll_any(sql, params); };
    if (!remember) {
        store(sql::kStoreToken, Json::array({"", s.id.toStdString(), s.고유번호}));
        return;
    }
    QString token;
    // The token is stored on the PC before the server hears of it. If reading or writing fails,
    // the method returns without a server write, so the server is not given a token that this PC
    // could not keep.
    try {
        token = read_login_token().value_or(QString());
        if (token.isEmpty()) {
            token = new_login_token();
            write_login_token(token);
        }
    } catch (const std::exception& e) {
        log::error(std::string("자동 로그인 토큰을 읽거나 저장할 수 없습니다: ") + e.what());
        return;
    }
    store(sql::kStoreToken, Json::array({token.toStdString(), s.id.toStdString(), s.고유번호}));
    // One token serves one member: others remembered on this PC are forgotten.
    store(sql::kClearTokenElsewhere, Json::array({"", token.toStdString(), s.고유번호}));
}

void AccountArea::loginb() {
    auto* status = w<QLabel>("label_4");
    const auto say = [status](const char* text) {
        if (status) status->setText(QString::fromUtf8(text));
    };
    SessionState& s = session();
    if (signed_in_once_) return;
    say("[로그인 정보 확인중...]");
    try {
        const QString id = w<QLineEdit>("login_2") ? w<QLineEdit>("login_2")->text() : QString();
        const QString pw = w<QLineEdit>("pw") ? w<QLineEdit>("pw")->text() : QString();
        const Json params = Json::array({id.toStdString(), pw.toStdString()});
        const auto rows = query(sql::kMemberBySignIn, params);
        // A registry failure is passed over here: the session keeps the folders it had, and
        // finish_member_folders asks if one of them is empty.
        try {
            s.토비토비완료 = macro::load_folder_from_registry(QStringLiteral("토비토비완료")).value_or(QString());
            s.토비토비유틸 = macro::load_folder_from_registry(QStringLiteral("토비토비유틸")).value_or(QString());
        } catch (const std::exception&) {
        }
        // No reply or a reply that is no list means server trouble, while an empty list means a
        // wrong id or password. The label is written before the throw because the handler at the
        // end only logs.
        if (!rows || !rows->is_array()) {
            say("[서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.]");
            throw std::runtime_error("SQL 게이트웨이 응답 없음");
        }
        const Json* row = first_member(*rows);
        if (!row) {
            say("[로그인 정보가 잘못되었습니다.]");
            return;
        }
        if (!take_member_row(*row)) {
            say("[서버와 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.]");
            throw std::runtime_error("회원 행에 회원고유번호 또는 id가 없습니다");
        }
        finish_member_folders();
        s.띄 =
            options::parse_spacing(text_of(*row, "띄어쓰기").toStdString()).value_or(options::signin_default_spacing());
        s.할인종료 = text_of(*row, "할인종료일");
        push_member_into_engine();
        s.자동결제 = text_of(*row, "자동결제");
        s.멤버자동연장 = whole_number_of(*row, "멤버자동연장").value_or(0);
        if (s.할인종료.isEmpty()) s.할인종료 = kNoMembership;
        if (!s.설정.isEmpty())
            loginset(s.설정, s.띄);
        else
            seth_ch();
        const auto* remember = w<QCheckBox>("checkBox");
        // A missing check box counts as unticked, which blanks the member's token on the server.
        remember_this_pc(remember && remember->isChecked());
        if (!is_partner(s)) {
            try {
                if (links_.check_version) links_.check_version(s.루미셈);
            } catch (const std::exception&) {
            }
        }
        if (is_partner(s))
            call(links_.reduce_window);
        else
            call(links_.open_window);
        call(links_.wire_after_sign_in);
        // Partner members never see the event banner.
        if (!is_partner(s)) call(links_.show_event_banner);
        set_page(0);
        call(links_.recommend_self_test);
        stop_loading();
    } catch (const std::exception& e) {
        log::error(std::string("Login Error: ") + e.what());
        log::error("Login id: " + s.id.toStdString() + ", " + s.버전.toStdString());
    }
}

void AccountArea::_reset_login_ui() {
    for (const char* name :
         {"label_102", "label_104", "lineEdit_16", "pushButton_12", "pushButton_6", "label_103", "lineEdit_17"})
        if (auto* widget = w<QWidget>(name)) widget->hide();
    for (const char* name : {"lineEdit_16", "login_2", "pw", "lineEdit_25", "lineEdit_26", "lineEdit_7", "lineEdit_10",
                             "lineEdit_9", "lineEdit_12", "lineEdit_8", "lineEdit_17"})
        if (auto* edit = w<QLineEdit>(name)) edit->clear();
    // The labels must be cleared after the edits. Once the sign-up page is wired, emptying
    // lineEdit_12 runs pwvre, which empties lineEdit_8; that runs pwvpw, which finds two empty
    // passwords and writes a request into label_30. Clearing the labels first would leave that
    // text on the page.
    for (const char* name : {"label_4", "label_36", "label_30", "label_41"})
        if (auto* label = w<QLabel>(name)) label->clear();
    if (auto* browser = w<QTextBrowser>("textBrowser_5")) browser->clear();
    for (const char* name : {"lineEdit_7", "lineEdit_9", "lineEdit_10", "lineEdit_12", "lineEdit_8"})
        if (auto* edit = w<QLineEdit>(name)) edit->setStyleSheet(QString());
    if (auto* label = w<QLabel>("label_38")) label->setText(QStringLiteral("입력 후 Tab 또는 엔터를 눌러주세요"));
    if (auto* box = w<QCheckBox>("checkBox")) box->setChecked(false);
    // Without these two resets, the earlier code could still be accepted, and address_left would
    // take the same address as already checked.
    code_.forget();
    checked_address_.clear();
}

// Ends the program. A std::exception from stopping a worker or from the server write is logged and
// passed over, so that the exit is still reached.
void AccountArea::logout() {
    SessionState& s = session();
    const struct {
        WorkerHandle* handle;
        const char* name;
    } held[] = {{&s.threadhwp, "hwp"}, {&s.thread, "working"}, {&s.threadup, "upload"}};
    for (const auto& h : held) {
        try {
            if (*h.handle) {
                // The worker is asked to stop before it is waited for. Each wait lasts at most
                // 2000 ms, so three busy workers hold the exit up for about six seconds.
                if (h.handle->stop) h.handle->stop();
                if (h.handle->thread) h.handle->thread->wait(2000);
            }
        } catch (const std::exception& e) {
            log::error(std::string("Error stopping thread '") + h.name + "': " + e.what());
        }
        // The handle never owns the thread: one still running is left alone.
        h.handle->clear();
    }
    // With nobody signed in there is no row to blank. The token in the registry is left alone; it
    // is the server's side of the link that is removed.
    if (!s.id.isEmpty() && s.고유번호 > 0) {
        try {
            if (!mysqll_any(sql::kStoreToken, Json::array({"", s.id.toStdString(), s.고유번호})))
                log::warning("Failed to clear MAC address for user '" + s.id.toStdString() + "' in DB.");
        } catch (const std::exception& e) {
            log::error(std::string("Error updating MAC address in DB during logout: ") + e.what());
        }
    }
    seams().exit->exit(0);
}

}  // namespace tovi::app
