// Lite mode and normal mode: the stored choice, texts, icons, colours and
// the tabs lite mode hides.
#include <QAction>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "app/mainwin/gateway.h"
#include "app/mainwin/load_steps.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/styles.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// The wording and icon of one mode. The two tables below fill it by position, so a new or moved
// field must be changed in both at the same place. The strings are UTF-8 and reach Qt through u()
// or fromUtf8.
struct ModeTexts {
    const char* name;
    const char* product;
    const char* icon;
    // Text of commandLinkButton_72, while upload and convert label pushButton_2 and pushButton_7,
    // and mode_line goes to label_123.
    const char* self_test;
    const char* upload;
    const char* convert;
    const char* mode_line;
    const char* first_tab;
};

constexpr ModeTexts kLite{"Lite 모드",
                          "토비토비노트_lite",
                          "ui_img/토비토비노트_lite.png",
                          "토비토비노트lite 작동 테스트",
                          "파일 업로드 (Lite 모드)",
                          "선택된 한글 작업 (Lite 모드)",
                          "현재 모드는 수식이 미지원되는 토비토비노트 lite 모드입니다.",
                          "토비토비노트 lite 모드"};
constexpr ModeTexts kNormal{"일반 모드",
                            "토비토비노트",
                            "ui_img/xhql.ico",
                            "토비토비노트 작동 테스트",
                            "파일 업로드 (일반 모드)",
                            "선택된 한글 작업 (일반 모드)",
                            "현재 모드는 수식까지 지원되는 토비토비노트 일반 모드입니다.",
                            "토비토비노트 일반모드"};

// Both tables are constants of static lifetime, so the returned reference stays valid.
const ModeTexts& texts(bool lite) { return lite ? kLite : kNormal; }

// The switch offers the other mode.
QString switch_text(bool lite) { return QString::fromUtf8(texts(!lite).name) + QStringLiteral("로 전환"); }

QString u(const char* s) { return QString::fromUtf8(s); }

// The title after a mode switch or a loaded mode carries no argument 1.
QString mode_title() {
    // The two-argument arg() replaces both places in one pass, so a percent sign inside the
    // version is not expanded again. Version 1.0 in lite mode gives a title ending in "V1.0 - Lite
    // 모드".
    return QStringLiteral("◆◆토비토비노트 통합 V%1 - %2").arg(session().버전, u(texts(session().is_lite_mode).name));
}

}  // namespace

// Call this once per window: each call adds another connection, and with two of them a single
// click would switch the mode twice and end where it began.
void WindowClass::setup_mode_toggle() {
    try {
        if (auto* action = w<QAction>("actionada")) {
            connect(action, &QAction::triggered, this, [this] { toggle_application_mode(); });
            // The action names the mode a click leads to, so in lite mode it reads "일반 모드로 전환".
            action->setText(switch_text(session().is_lite_mode));
        }
        update_tab_settings();
    } catch (const std::exception& e) {
        log::error(std::string("모드 전환 메뉴 설정 오류: ") + e.what());
    }
}

void WindowClass::toggle_application_mode() {
    // The flip comes first because the title, button and tab updates below read the mode from the
    // session. The returned value is the mode now in force, which the closing message names.
    const bool lite = toggle_mode();
    setWindowTitle(mode_title());
    set_window_icon_for_mode();
    if (auto* action = w<QAction>("actionada")) action->setText(switch_text(lite));
    update_button_texts();
    update_tab_settings();
    update_event_image();
    const SessionState& s = session();
    if (s.signed_in()) {
        // The table refresh has its own try so that a failure there still lets the new mode be
        // stored and the message appear.
        try {
            tablere(s.id, s.고유번호, 0, 0);
        } catch (const std::exception& e) {
            log::error(std::string("테이블 새로고침 중 오류: ") + e.what());
        }
    }
    // Stored before the message box, so saving does not wait for the user's answer.
    save_user_mode();
    seams().boxes->ask(this, BoxIcon::information, QStringLiteral("모드 전환"),
                       u(texts(lite).name) + QStringLiteral("로 전환되었습니다.\n"));
}

void WindowClass::update_button_texts() {
    const bool lite = session().is_lite_mode;
    const ModeTexts& t = texts(lite);
    const QIcon icon = ui_icon(QString::fromUtf8(t.icon));
    // These buttons are looked up by their common base class because setText and setIcon are all
    // that is needed. A name that is not found is skipped, so a form lacking one of them still
    // works.
    for (const char* name : {"commandLinkButton_38", "main1", "main3", "main4", "main6", "main7"}) {
        if (auto* button = w<QAbstractButton>(name)) {
            button->setText(u(t.product));
            button->setIcon(icon);
        }
    }
    if (auto* button = w<QAbstractButton>("commandLinkButton_72")) button->setText(u(t.self_test));
    if (auto* button = w<QPushButton>("pushButton_2")) {
        button->setText(u(t.upload));
        button->setStyleSheet(styles::mode_button(lite));
    }
    if (auto* button = w<QPushButton>("pushButton_7")) {
        button->setText(u(t.convert));
        button->setStyleSheet(styles::mode_button(lite));
    }
    if (auto* label = w<QLabel>("label_123")) {
        label->setText(u(t.mode_line));
        label->setStyleSheet(styles::mode_label(lite));
    }
}

void WindowClass::update_tab_settings() {
    try {
        const bool lite = session().is_lite_mode;
        if (auto* tabs = w<QTabWidget>("tabWidget"); tabs && tabs->count() > 0) {
            tabs->setStyleSheet(styles::main_tabs(lite));
            tabs->setTabText(0, u(texts(lite).first_tab));
        }
        auto* options = w<QTabWidget>("tabWidget_2");
        if (options) options->setStyleSheet(styles::option_tabs());
        // Indices 2 and 3 are both touched, so at least four tabs are required; with three,
        // neither is changed. Hiding a tab keeps its index, so the fixed positions used by the
        // navigation jumps do not shift.
        if (options && options->count() > 3) {
            options->setTabVisible(2, !lite);
            options->setTabVisible(3, !lite);
        }
        if (auto* action = w<QAction>("actionhwpa")) action->setVisible(!lite);
    } catch (const std::exception& e) {
        log::error(std::string("탭 설정 업데이트 중 오류: ") + e.what());
    }
}

// Failures are logged and not passed on: the mode in the session stays switched even when it could
// not be stored.
void WindowClass::save_user_mode() {
    const SessionState& s = session();
    if (!s.signed_in()) {
        log::info("로그인 정보 없음 - 모드 저장 불가");
        return;
    }
    try {
        // The array order, mode then id then 고유번호, has to match the placeholders of the statement.
        // load_user_mode compares with these same two words, so both places must change together.
        mysqll_any(sql::kStoreMemberMode,
                   Json::array({s.is_lite_mode ? "lite" : "normal", s.id.toStdString(), s.고유번호}));
    } catch (const std::exception& e) {
        log::error(std::string("사용자 모드 저장 오류: ") + e.what());
    }
}

void WindowClass::load_user_mode() {
    SessionState& s = session();
    if (!s.signed_in()) {
        log::warning("로그인 정보 없음 - 모드 로드 불가");
        return;
    }
    try {
        const auto rows = query(sql::kMemberMode, Json::array({s.id.toStdString(), s.고유번호}));
        // No answer at all is an error and leaves mode and window as they are. An answer without
        // rows is normal and keeps the current mode.
        if (!rows) throw std::runtime_error("SQL 게이트웨이 응답 없음");
        if (!rows->empty() && (*rows)[0].is_object()) {
            // A missing key gives a JSON null, which equals neither word, so the session keeps its
            // mode. The same holds for an unknown word.
            const Json& mode = (*rows)[0].value("모드", Json());
            if (mode == "lite") s.is_lite_mode = true;
            if (mode == "normal") s.is_lite_mode = false;
        }
        // Runs even when no row changed the mode, so the window matches the session either way.
        update_ui_for_loaded_mode();
    } catch (const std::exception& e) {
        log::error(std::string("사용자 모드 로드 오류: ") + e.what());
    }
}

// The display part of a mode switch, without storing or a message, since the mode has just been
// read from storage.
void WindowClass::update_ui_for_loaded_mode() {
    try {
        setWindowTitle(mode_title());
        if (auto* action = w<QAction>("actionada")) action->setText(switch_text(session().is_lite_mode));
        update_button_texts();
        update_tab_settings();
    } catch (const std::exception& e) {
        log::error(std::string("로드된 모드 UI 업데이트 오류: ") + e.what());
    }
}

}  // namespace tovi::app
