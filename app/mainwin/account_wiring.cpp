// The post-login wiring: what makes the rest of the window live once a
// member has signed in. Runs once per process.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>

#include "app/mainwin/account_area.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// Each value picks the signal and the Qt base class that connect_wiring_group looks a control up
// by: a button, a menu action or a table. A new value needs its own case in that switch, or its
// rows connect nothing.
enum class On { clicked, triggered, cell_changed };

using Act = void (*)(WindowClass&);

// One row of kWiring ties a control, found by object name, to the call it makes. Rows are
// connected group by group from loginseting, so a row with a letter that loginseting does not pass
// stays dead.
struct Wiring {
    char group;  // 'A' account, points, upload; 'B' links; 'C' page controls; 'D' page buttons; 'E' menu
    const char* name;
    // Has to fit the class of the named object: findChild matches on type as well as name, so a
    // menu action listed with clicked would not be found as a button.
    On signal;
    // A plain function pointer, so a row's lambda cannot capture anything. The window comes in as
    // the argument, which lets the table be a constant shared by the whole process.
    Act act;
};

// Returns a reference, not a copy. A row that calls s() in its lambda therefore sees the id,
// number or address held at the moment of the click, even if it was changed after the wiring.
SessionState& s() { return session(); }
void open(WindowClass& w, const QString& url) { w.open_url(url); }

// Member values are read from the session when the control fires.
const Wiring kWiring[] = {
    {'A', "commandLinkButton_36", On::clicked, [](WindowClass& w) { w.errr(0); }},
    {'A', "commandLinkButton_64", On::clicked, [](WindowClass& w) { w.poin_re(1, 1); }},
    {'A', "commandLinkButton_65", On::clicked, [](WindowClass& w) { w.poin_re(1, 1); }},
    {'A', "commandLinkButton_66", On::clicked, [](WindowClass& w) { w.poin_re(1, 1); }},
    {'A', "commandLinkButton_67", On::clicked, [](WindowClass& w) { w.poin_re(1, 1); }},
    {'A', "commandLinkButton_68", On::clicked, [](WindowClass& w) { w.poin_re(1, 1); }},
    {'A', "tableWidget", On::cell_changed, [](WindowClass& w) { w.tablere(s().id, s().고유번호, 0, 1); }},
    {'A', "commandLinkButton_44", On::clicked, [](WindowClass& w) { w.nexf(s().id, s().고유번호); }},
    {'A', "pushButton_2", On::clicked, [](WindowClass& w) { w.pdfup1(s().id, s().고유번호, s().루미셈); }},
    {'A', "commandLinkButton_8", On::clicked,
     [](WindowClass& w) { w.show_payment_options(QStringLiteral("profile")); }},
    {'A', "commandLinkButton_71", On::clicked, [](WindowClass& w) { w.fnc_changed(QStringLiteral("pdfid"), 1, 0); }},

    {'B', "commandLinkButton_69", On::clicked, [](WindowClass& w) { open(w, s().BLOG_URL + QStringLiteral("/81")); }},
    {'B', "commandLinkButton_72", On::clicked, [](WindowClass& w) { w.run_system_test(); }},
    {'B', "commandLinkButton_10", On::clicked,
     [](WindowClass& w) { open(w, s().SITE_URL + QStringLiteral("/document")); }},
    {'B', "commandLinkButton_49", On::clicked, [](WindowClass& w) { open(w, s().DOC_URL_MACRO_EXPL); }},
    {'B', "commandLinkButton_63", On::clicked, [](WindowClass& w) { open(w, s().DOC_URL_MACRO); }},
    {'B', "commandLinkButton_54", On::clicked, [](WindowClass& w) { open(w, s().DOC_URL_MACRO_DOC); }},
    {'B', "commandLinkButton_28", On::clicked, [](WindowClass& w) { open(w, s().COMMUNITY_URL); }},
    {'B', "commandLinkButton_30", On::clicked,
     [](WindowClass& w) {
         // Only the name is encoded, because toPercentEncoding would also turn the slashes around
         // it into %2F. The letters "hwp" and the hyphen stay as they are, and each Korean
         // syllable becomes its UTF-8 bytes, 한 giving %ED%95%9C. The result is pure ASCII, so
         // fromLatin1 loses nothing.
         open(w, s().SITE_URL + QStringLiteral("/document/") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("hwp한글-작업"))) +
                     QStringLiteral("/"));
     }},
    {'B', "main1", On::clicked, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'B', "main3", On::clicked, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'B', "main4", On::clicked, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'B', "main6", On::clicked, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'B', "main7", On::clicked, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'B', "commandLinkButton_13", On::clicked, [](WindowClass& w) { open(w, s().SITE_URL + QStringLiteral("/")); }},

    {'C', "pushButton_15", On::clicked, [](WindowClass& w) { w.dirse(); }},
    {'C', "commandLinkButton_48", On::clicked, [](WindowClass& w) { w.seth_ch(); }},
    {'C', "pushButton_8", On::clicked, [](WindowClass& w) { w.h단선택(QStringLiteral("1"), 1); }},
    {'C', "pushButton_9", On::clicked, [](WindowClass& w) { w.h단선택(QStringLiteral("2"), 1); }},
    {'C', "pushButton_10", On::clicked, [](WindowClass& w) { w.h단선택(QStringLiteral("3"), 1); }},
    {'C', "pushButton_11", On::clicked, [](WindowClass& w) { w.h단선택(QStringLiteral("4"), 1); }},
    {'C', "pushButton_7", On::clicked, [](WindowClass& w) { w.hwps(); }},
    {'C', "commandLinkButton_40", On::clicked, [](WindowClass& w) { w.prref(); }},
    {'C', "commandLinkButton_42", On::clicked, [](WindowClass& w) { w.prre(); }},
    {'C', "commandLinkButton_43", On::clicked, [](WindowClass& w) { w.nex(); }},

    {'D', "commandLinkButton_51", On::clicked, [](WindowClass& w) { w.workingg(0); }},
    {'D', "commandLinkButton_52", On::clicked, [](WindowClass& w) { w.workingg(0); }},
    {'D', "commandLinkButton_53", On::clicked, [](WindowClass& w) { w.workingg(0); }},
    {'D', "commandLinkButton_57", On::clicked, [](WindowClass& w) { w.workingg(0); }},
    {'D', "commandLinkButton_60", On::clicked, [](WindowClass& w) { w.workingg(0); }},
    {'D', "commandLinkButton_6", On::clicked, [](WindowClass& w) { w.firstwo(); }},
    {'D', "commandLinkButton_58", On::clicked, [](WindowClass& w) { w.firstwo(); }},
    {'D', "commandLinkButton_11", On::clicked, [](WindowClass& w) { w.firstwo(); }},
    {'D', "commandLinkButton_19", On::clicked, [](WindowClass& w) { w.firstwo(); }},
    {'D', "commandLinkButton_17", On::clicked, [](WindowClass& w) { w.firstwo(); }},
    {'D', "commandLinkButton_12", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "commandLinkButton_5", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "commandLinkButton_59", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "commandLinkButton_21", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "commandLinkButton_22", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "commandLinkButton_46", On::clicked, [](WindowClass& w) { w.hwwin(); }},
    {'D', "pushButton_25", On::clicked, [](WindowClass& w) { w.pwch(); }},

    {'E', "home", On::triggered, [](WindowClass& w) { w.smart_navigate(0, 0); }},
    {'E', "pdf", On::triggered, [](WindowClass& w) { w.smart_navigate(1, 0, [&w] { w.firstwo(); }); }},
    {'E', "hwp", On::triggered, [](WindowClass& w) { w.smart_navigate(2, 0, [&w] { w.hwwin(); }); }},
    {'E', "end", On::triggered, [](WindowClass& w) { w.close(); }},
    {'E', "actionxhql", On::triggered, [](WindowClass& w) { w.openfolder(QStringLiteral("h")); }},
    {'E', "actionsad", On::triggered, [](WindowClass& w) { w.openfolder(QStringLiteral("p")); }},
    {'E', "test", On::triggered, [](WindowClass& w) { w.run_system_test(); }},
    {'E', "actions", On::triggered, [](WindowClass& w) { w.smart_navigate(3); }},
    {'E', "updata", On::triggered, [](WindowClass& w) { w.verck(&w, s().루미셈, 1); }},
    {'E', "action_2", On::triggered, [](WindowClass& w) { w.show_payment_options(QStringLiteral("usage")); }},
    {'E', "actionvhdls", On::triggered, [](WindowClass& w) { w.show_payment_options(QStringLiteral("purchase")); }},
    {'E', "actiondwq", On::triggered, [](WindowClass& w) { w.show_payment_options(QStringLiteral("purchase")); }},
    {'E', "actionxhqlt", On::triggered, [](WindowClass& w) { w.show_payment_options(QStringLiteral("member")); }},
    {'E', "actiondjq", On::triggered, [](WindowClass& w) { w.goto_pdf_and_highlight_checkbox(); }},
    {'E', "actionhwp", On::triggered, [](WindowClass& w) { w.goto_hwp_tab4_and_highlight(); }},
    {'E', "actionhwpa", On::triggered, [](WindowClass& w) { w.goto_hwp_tab5_and_highlight(); }},
    {'E', "actiongk", On::triggered, [](WindowClass& w) { w.goto_hwp_tab3_and_highlight(); }},
    {'E', "actionsd", On::triggered, [](WindowClass& w) { w.select_and_save_tovi_folder(); }},
    {'E', "actionqlalfqjsgh", On::triggered, [](WindowClass& w) { w.smart_navigate(8, 0); }},
    {'E', "actionan", On::triggered, [](WindowClass& w) { w.smart_navigate(std::nullopt, 0, [&w] { w.errr(0); }); }},
    {'E', "actionh", On::triggered, [](WindowClass& w) { open(w, s().SITE_URL); }},
    {'E', "actionh_2", On::triggered, [](WindowClass& w) { open(w, s().BLOG_URL); }},
    {'E', "actionh_3", On::triggered, [](WindowClass& w) { open(w, s().COMMUNITY_URL); }},
    {'E', "actionasd", On::triggered, [](WindowClass& w) { open(w, s().BLOG_URL + QStringLiteral("/55")); }},
    {'E', "actionxhql_2", On::triggered, [](WindowClass& w) { open(w, s().BLOG_URL + QStringLiteral("/163")); }},
    {'E', "actionds", On::triggered, [](WindowClass& w) { w.open_tovitovi_scan(); }},
    {'E', "actiontds", On::triggered, [](WindowClass& w) { open(w, s().BLOG_URL + QStringLiteral("/138")); }},
    {'E', "actionfw", On::triggered, [](WindowClass& w) { open(w, s().BLOG_URL + QStringLiteral("/166")); }},
    {'E', "actiondf", On::triggered, [](WindowClass& w) { w.smart_navigate(std::nullopt, 1); }},
    {'E', "actionti", On::triggered, [](WindowClass& w) { w.smart_navigate(std::nullopt, 2); }},
    {'E', "actiondsa", On::triggered, [](WindowClass& w) { w.smart_navigate(0, 0); }},
};

}  // namespace

// Walks the whole table and connects the rows whose letter matches; for 'A' that is ten clicked
// rows and the one cell_changed row. An unknown letter connects nothing. There is no check for
// earlier connections, so a second call with the same letter would make each of its controls act
// twice; the guard in loginseting prevents that.
void WindowClass::connect_wiring_group(char group) {
    for (const Wiring& entry : kWiring) {
        if (entry.group != group) continue;
        const QString name = QString::fromUtf8(entry.name);
        // Copied so that the slot holds the pointer by value, since it runs long after this loop
        // has ended.
        const Act act = entry.act;
        switch (entry.signal) {
            case On::clicked:
                // The slot takes no parameters, so Qt drops the checked flag that clicked carries.
                // The same holds for triggered below.
                wire<QAbstractButton>(name, &QAbstractButton::clicked, [this, act] { act(*this); });
                break;
            case On::triggered:
                wire<QAction>(name, &QAction::triggered, [this, act] { act(*this); });
                break;
            case On::cell_changed:
                // The row and column of cellChanged are dropped, so the action is not told which
                // cell changed. The signal also comes when code changes an item, not just on a
                // user's edit: filling the table after this point runs the action unless signals
                // are blocked.
                wire<QTableWidget>(name, &QTableWidget::cellChanged, [this, act] { act(*this); });
                break;
        }
    }
}

// Needs a session already filled by the sign-in, as the id and 고유번호 are read here. Loading and
// refreshing come first, and the groups are then connected in the order A to E with the setup of
// single controls between them. Keep new connections behind the guard, or they would be doubled by
// a repeated sign-in.
void WindowClass::loginseting() {
    // A second sign-in in one process would connect every control twice.
    if (account_wired_) return;
    // Set before the work starts, so a call that arrives while the steps below are running returns
    // at once. It also stays set if one of them throws.
    account_wired_ = true;
    // A reference to the shared session, so later steps see whatever the calls in between have
    // changed in it.
    SessionState& st = session();

    load_user_mode();
    update_button_texts();
    // More than two tabs means that indexes 1 and 2 both exist. A form with fewer tabs is left as
    // it is.
    if (auto* tabs = w<QTabWidget>("tabWidget"); tabs && tabs->count() > 2) {
        tabs->setTabVisible(1, true);
        tabs->setTabVisible(2, true);
    }
    // Notices are optional: no result, a value that is not an array, or an empty array all skip
    // info. An exception from the query or from info is logged and the wiring goes on, since
    // otherwise the controls below would stay unconnected.
    try {
        const auto rows = query(sql::kNotices);
        if (rows && rows->is_array() && !rows->empty()) info(*rows);
    } catch (const std::exception& e) {
        log::error(std::string("공지사항 재로드 오류: ") + e.what());
    }
    hwsq();
    poin_re(1, 1);
    알림();
    // Connected after the refresh calls above, so a cell that they change in tableWidget does not
    // set off tablere.
    connect_wiring_group('A');
    but_en();
    if (auto* report = w<QPushButton>("pushButton_27")) {
        // The null receiver and slot remove all connections of this button's clicked signal,
        // whoever made them. The handler's name has the form that Qt's connectSlotsByName connects
        // by itself, and with both connections one click would run it twice. Connect anything
        // further to this signal after this line.
        disconnect(report, &QAbstractButton::clicked, nullptr, nullptr);
        connect(report, &QAbstractButton::clicked, this, [this] { on_pushButton_27_clicked(); });
    }
    connect_wiring_group('B');

    if (auto* browser = w<QTextBrowser>("textBrowser_3")) {
        browser->setAcceptRichText(true);
        // Links go through the browser seam, which opens web addresses only.
        browser->setOpenLinks(false);
        browser->setOpenExternalLinks(false);
        // With both link settings off, the browser does not follow a link but only emits
        // anchorClicked, so without this connection a click would do nothing.
        connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { open_url(url.toString()); });
    }
    if (auto* label = w<QLabel>("label_37"))
        label->setText(QStringLiteral("업로드 되면 작업양 만큼 포인트가 줄어듭니다."));
    if (auto* button = w<QPushButton>("pushButton_15")) button->setIcon(ui_icon(QStringLiteral("ui_img/파업전.png")));
    if (auto* table = w<QWidget>("tableWidget_5")) table->hide();
    // These three run once directly because valueChanged comes only when a slider moves; the
    // starting positions would otherwise have no effect until the first drag.
    fontzz();
    dpich();
    rowcont();
    // The validator limits typing to whole numbers in the int range, minus sign included. It does
    // not rule out an empty field, and setText from code bypasses it, so readers of these fields
    // still have to handle both. Each edit is the parent of its validator and deletes it.
    for (const char* name : {"lineEdit_5", "lineEdit_6"})
        if (auto* edit = w<QLineEdit>(QString::fromUtf8(name))) edit->setValidator(new QIntValidator(edit));

    wire<QSlider>(QStringLiteral("horizontalSlider_2"), &QSlider::valueChanged, [this] { fontzz(); });
    wire<QSlider>(QStringLiteral("horizontalSlider"), &QSlider::valueChanged, [this] { dpich(); });
    wire<QSlider>(QStringLiteral("horizontalSlider_3"), &QSlider::valueChanged, [this] { rowcont(); });
    connect_wiring_group('C');
    // account_ is used without a test, so it has to be set before the sign-in reaches this point.
    account_->apply_option_visibility();
    account_->connect_option_handlers();
    connect_wiring_group('D');
    if (auto* label = w<QLabel>("label_59")) {
        // Set before the text, because a label's default format detects markup: an id such as
        // <b>kim</b> would be shown in bold instead of as written.
        label->setTextFormat(Qt::PlainText);
        label->setText(st.id);
    }
    // Worked out once and captured by value, unlike the session values in kWiring. A 고유번호 of 12
    // sends both buttons to page 0, while 0 or a negative number sends them to page 7, and a later
    // change of the number does not alter that.
    const int home = st.고유번호 > 0 ? 0 : 7;
    for (const char* name : {"commandLinkButton_27", "commandLinkButton_23"})
        wire<QAbstractButton>(QString::fromUtf8(name), &QAbstractButton::clicked, [this, home] { set_page(home); });
    wire<QAbstractButton>(QStringLiteral("commandLinkButton_39"), &QAbstractButton::clicked, [this] { dirfind(); });
    // The same call that commandLinkButton_71 makes, run once here without waiting for a click.
    fnc_changed(QStringLiteral("pdfid"), 1, 0);
    // The menu comes last, when the pages and controls that its actions lead to have been set up.
    connect_wiring_group('E');
}

}  // namespace tovi::app
