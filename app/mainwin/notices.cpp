// Notices, the event banner, the notification box, the reduced window of
// partner members and the conversion page.
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>

#include "app/mainwin/banner.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/row_values.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// info() compares session().루미셈 with this exact text, so the spelling must match the stored value
// character for character.
constexpr const char* kPartnerClass = "루미셈정회원";

}  // namespace

// The table is read by position: rows 0 to 2 hold notice texts, row 7 the 할인률, row 8 the banner
// link, and row 8 or 9 the banner picture. Inserting or reordering rows in it shifts all of these.
void WindowClass::info(const Json& rows) {
    SessionState& s = session();
    if (s.루미셈 == QString::fromUtf8(kPartnerClass)) return;
    auto* banner = w<QPushButton>("info_2");
    const struct {
        std::size_t position;
        const char* widget;
    } texts[] = {{1, "textBrowser"}, {0, "textBrowser_4"}, {2, "textBrowser_3"}};

    // With no rows the three texts and the banner are cleared away, but s.할인률 keeps the value it
    // had.
    if (!rows.is_array() || rows.empty()) {
        for (const auto& t : texts)
            if (auto* browser = w<QTextBrowser>(t.widget)) browser->clear();
        if (banner) banner->hide();
        return;
    }
    // Each position that exists is applied, so a short table still shows its notices.
    const std::size_t n = rows.size();
    if (n > 7) s.할인률 = number_of(rows[7], "할인률");
    const QString link = n > 8 ? text_of(rows[8], "링크") : QString();
    // A signed-in member in lite mode gets the picture of row 9, everyone else that of row 8; the
    // link comes from row 8 for both. With 9 rows, a lite member therefore has a link but an empty
    // picture text.
    const std::size_t picture_row = s.signed_in() && s.is_lite_mode ? 9 : 8;
    const QString picture = n > picture_row ? text_of(rows[picture_row], "이미지주소") : QString();
    for (const auto& t : texts)
        if (auto* browser = w<QTextBrowser>(t.widget); browser && t.position < n)
            browser->setPlainText(text_of(rows[t.position], "공지"));
    // A short table is logged, not refused. With picture_row 9, a table of 9 rows is reported and
    // 10 rows are enough.
    if (n <= std::max<std::size_t>(picture_row, 8))
        log::error("공지 데이터 로딩 실패 : 공지 행이 " + std::to_string(n) + "개뿐입니다");

    if (!banner) return;
    try {
        // An empty picture text leaves the banner's present picture alone; whether the banner
        // stays is then decided by the link below.
        if (!picture.isEmpty()) {
            // The inner try keeps a failed download from skipping the link step, so the click
            // target is still renewed while the banner is hidden.
            try {
                show_banner(banner, fetch_banner(clients_, picture));
            } catch (const std::exception& img_error) {
                log::error(std::string("이미지 로딩 오류: ") + img_error.what());
                banner->hide();
            }
        }
        if (!link.isEmpty()) {
            // info() can run again with new rows. Without this disconnect each run would add a
            // handler, and one click would open the old links as well as the new one. It drops
            // every clicked connection of the banner, including those made elsewhere.
            disconnect(banner, &QAbstractButton::clicked, nullptr, nullptr);
            connect(banner, &QAbstractButton::clicked, this, [this, link] { open_url(link); });
        } else {
            banner->hide();
        }
    } catch (const std::exception& e) {
        log::error(std::string("info_2 설정 오류: ") + e.what());
        banner->hide();
    }
}

// Fetches the notices anew but renews only the picture; the texts, the 할인률 and the click target
// stay as info() left them.
void WindowClass::update_event_image() {
    auto* banner = w<QPushButton>("info_2");
    try {
        const auto rows = query(sql::kNotices);
        // A missing reply throws, so the outer catch logs it and hides the banner, whereas an
        // empty table returns and leaves the banner as it is.
        if (!rows) throw std::runtime_error("SQL 게이트웨이 응답 없음");
        if (!rows->is_array() || rows->empty()) return;
        const std::size_t row = session().is_lite_mode ? 9 : 8;
        if (rows->size() <= row) throw std::runtime_error("공지 " + std::to_string(row + 1) + "번째 행이 없습니다");
        const QString picture = text_of((*rows)[row], "이미지주소");
        if (!banner) return;
        if (picture.isEmpty()) {
            banner->hide();
            return;
        }
        try {
            show_banner(banner, fetch_banner(clients_, picture));
        } catch (const std::exception& img_error) {
            log::error(std::string("이벤트 이미지 로딩 오류: ") + img_error.what());
            banner->hide();
        }
    } catch (const std::exception& e) {
        log::error(std::string("이벤트 이미지 업데이트 오류: ") + e.what());
        if (banner) banner->hide();
    }
}

// Shows one notification per call, the first row of the reply. The answer comes back as the label
// of the chosen button, so the labels here and the comparisons below must stay identical.
void WindowClass::알림() {
    try {
        const SessionState& s = session();
        const auto rows = query(sql::kUnreadNotifications, Json::array({s.id.toStdString()}));
        if (!rows || !rows->is_array() || rows->empty()) return;
        const Json& row = (*rows)[0];
        const QString link = text_of(row, "링크");
        std::vector<BoxButton> buttons{{QStringLiteral("확인"), ButtonRole::accept},
                                       {QStringLiteral("다음에 다시 보기"), ButtonRole::reject}};
        // The details button is added only when there is a link to open.
        if (!link.isEmpty()) buttons.push_back({QStringLiteral("자세한 내용보기"), ButtonRole::action});
        const QString answer = seams().boxes->ask(this, BoxIcon::information, QStringLiteral("알림"),
                                                  jobs::rich_keeping_breaks(text_of(row, "알림")), buttons);
        // Any other answer, "다음에 다시 보기" included, returns before the confirming statement is sent.
        if (answer != QStringLiteral("확인") && answer != QStringLiteral("자세한 내용보기")) return;
        mysqll_any(sql::kConfirmNotification, Json::array({row.contains("idd") ? row["idd"] : Json()}));
        if (answer == QStringLiteral("자세한 내용보기")) open_url(link);
    } catch (const std::exception& e) {
        log::error(std::string("알림 처리 중 오류 발생: ") + e.what());
    }
}

// Strips the window down to the reduced set of controls. The names include info_2 and
// textBrowser_3, which info() fills; its early return for kPartnerClass keeps it from working on
// them for such members.
void WindowClass::fnaltpahide() {
    for (const char* name : {"commandLinkButton_36",
                             "commandLinkButton_8",
                             "groupBox_9",
                             "groupBox_17",
                             "commandLinkButton",
                             "label_45",
                             "label_34",
                             "label_126",
                             "commandLinkButton_2",
                             "info_2",
                             "commandLinkButton_30",
                             "commandLinkButton_10",
                             "commandLinkButton_13",
                             "commandLinkButton_28",
                             "commandLinkButton_16",
                             "textBrowser_3",
                             "commandLinkButton_62",
                             "commandLinkButton_54",
                             "commandLinkButton_49",
                             "commandLinkButton_63"})
        if (auto* widget = w<QWidget>(name)) widget->hide();
    menuBar()->hide();
    if (auto* label = w<QLabel>("label_61")) {
        label->setText(QStringLiteral(" - 루미셈 전용 토비토비노트 심플&속도업 버전 - "));
        label->show();
    }
    if (auto* label = w<QLabel>("label_6")) {
        // Plain text keeps an id that contains markup, such as "<b>", from being rendered as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        label->setText(session().id + QStringLiteral("님은 루미셈 정회원입니다."));
    }
}

void WindowClass::hwwin() {
    set_page(2);
    // The page changes in any case, but fnc_changed() is left out while the session's thread is
    // running.
    if (!session().thread.running()) fnc_changed(QStringLiteral("pdfid"), 1, 0);
}

}  // namespace tovi::app
