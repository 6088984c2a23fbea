// Tab 2 of the main window: the macro settings form, the drop lists and the
// start of a macro run with its reports.
#include "app/mainwin/macro_tab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <chrono>
#include <ctime>

#include "app/macro/MacroProcessThread.h"
#include "app/macro/user_values.h"
#include "app/mainwin/file_drop_list.h"
#include "app/mainwin/macro_settings.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/outline_settings.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/user_values.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

const QString kSettingsValue = QStringLiteral("토비토비매크로");
const QString kPartnerClass = QStringLiteral("루미셈정회원");

// The local date with zero-padded month and day, so that comparing two such texts compares the
// dates: month "03" sorts before "10", where a bare "3" would sort after it.
QString today(const Clock& clock) {
    const std::time_t t = std::chrono::system_clock::to_time_t(clock.now());
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return QString::fromLatin1(text);
}

// Macros are for members whose membership runs until today or later and
// for partner accounts; decided from the member's values, not from the
// wording of the member line.
bool may_use_macros(const SessionState& s, const Clock& clock) {
    // A comparison of texts, right only while 할인종료 has the same year-month-day layout as today().
    // An empty end date sorts before every date and so gives no access.
    return s.루미셈 == kPartnerClass || s.할인종료 >= today(clock);
}

// A missing list reads as an empty one, which start_macro_process answers with its request to add
// files.
QStringList paths_of(const QListWidget* list) {
    QStringList out;
    if (!list) return out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

MacroTab::MacroTab(QWidget& form, Clients clients, Seams seams, SessionState& session, MacroLinks links,
                   QObject* parent)
    : WindowArea(form, std::move(clients), std::move(seams), session, parent), links_(std::move(links)) {}

// The outline window is created without a parent, so no other widget deletes it. If it was closed
// earlier the QPointer is already null and the delete does nothing.
MacroTab::~MacroTab() { delete outline_settings_widget; }

void MacroTab::set_macro_buttons(bool enabled, const QString& text) {
    for (const char* name : {"commandLinkButton_7", "commandLinkButton_31"})
        if (auto* b = w<QAbstractButton>(name)) {
            b->setEnabled(enabled);
            b->setText(text);
        }
}

// The tab settings are applied at every change of tab, and an exception there is logged so that
// the macro tab is still prepared. The remaining work is for index 2 alone: the buttons and the
// form are refreshed at each visit, the signals connected only at the first.
void MacroTab::on_tab_changed(int index) {
    try {
        if (links_.update_tab_settings) links_.update_tab_settings();
    } catch (const std::exception& e) {
        log::error(std::string("탭 변경 처리 오류: ") + e.what());
    }
    if (index != 2) return;
    auto* stack = w<QStackedWidget>("stackedWidget_2");
    if (stack) stack->setCurrentIndex(0);
    const SessionState& s = session();
    if (may_use_macros(s, *seams().clock)) {
        // A second run beside a running one would share its documents and
        // the clipboard, so the buttons stay as they are until it has ended.
        if (s.macro_thread.running())
            set_macro_buttons(false, QStringLiteral("작업 중"));
        else
            set_macro_buttons(true, QStringLiteral("작업시작"));
        // Runs at each visit and not just the first, so the form always starts from the stored
        // record.
        load_macro_settings();
        if (s.루미셈 == kPartnerClass)
            if (auto* title = w<QLabel>("label_148")) title->setText(QStringLiteral("토비토비 매크로"));
    } else {
        set_macro_buttons(false, QStringLiteral("토비토비멤버 전용 기능입니다."));
    }
    // Connecting again at every visit would add a further slot each time, and one click would then
    // run its action several times over.
    if (macro_tab_wired_) return;
    macro_tab_wired_ = true;
    // Builds a slot for one page number. The stack is looked up at the click, so no pointer to it
    // is held between visits.
    const auto to_page = [this](int page) {
        return [this, page] {
            if (auto* st = w<QStackedWidget>("stackedWidget_2")) st->setCurrentIndex(page);
        };
    };
    wire<QAbstractButton>("commandLinkButton_45", &QAbstractButton::clicked, to_page(2));
    wire<QAbstractButton>("commandLinkButton_37", &QAbstractButton::clicked, to_page(1));
    wire<QAbstractButton>("commandLinkButton_29", &QAbstractButton::clicked, to_page(0));
    wire<QAbstractButton>("commandLinkButton_34", &QAbstractButton::clicked, to_page(0));
    for (const char* name : {"listWidget_2", "listWidget_3", "listWidget_4"})
        if (auto* list = w<QListWidget>(name))
            FileDropListWidget::take_place_of(list, seams().boxes)->setAcceptDrops(true);
    wire<QAbstractButton>("pushButton_22", &QAbstractButton::clicked, [this] { clear_hwp_lists(); });
    wire<QAbstractButton>("pushButton_23", &QAbstractButton::clicked, [this] { clear_hwp_list2(); });
    wire<QAbstractButton>("pushButton_21", &QAbstractButton::clicked, [this] { open_outline_number_settings(); });
}

// The order matters: the fonts go into comboBox_10 before method_load, which can only select a
// stored font that is among the items, and the signals are connected after the first filling. The
// visibility comes last, since method_save, which otherwise applies it, returns early during the
// filling.
void MacroTab::load_macro_settings() {
    auto* stack = w<QStackedWidget>("stackedWidget_2");
    if (stack) {
        stack->setCurrentIndex(3);
        // Lets page 3 be painted before the font work blocks the thread; without it the change
        // would not be seen, because page 0 is back before this method returns.
        QCoreApplication::processEvents();
    }
    // Nothing of the filling below is a member's edit.
    macro_form_loading_ = true;
    try {
        QStringList fonts = get_hwp_available_fonts();
        // The fallback list comes straight from Qt, so it is sorted and freed of duplicates here,
        // although the cached list already is.
        if (fonts.isEmpty()) fonts = QFontDatabase().families();
        fonts.sort();
        fonts.removeDuplicates();
        if (auto* combo = w<QComboBox>("comboBox_10")) {
            combo->clear();
            combo->addItems(fonts);
            // Only a starting choice: a font in the stored record replaces it in method_load.
            // Without this font the first item is taken.
            const int at = combo->findText(QStringLiteral("함초롬바탕"), Qt::MatchExactly);
            combo->setCurrentIndex(at >= 0 ? at : 0);
        }
    } catch (const std::exception& e) {
        log::error(std::string("comboBox_10 폰트 불러오기 오류: ") + e.what());
    }
    if (stack) stack->setCurrentIndex(0);
    // Drops the colour of the earlier visit; if the record holds none, the next save would
    // otherwise write the old one back.
    selected_color_20.reset();
    method_load();
    // Reached even after a bad record, because method_load logs its exceptions and does not pass
    // them on. A flag left set would turn every later method_save into nothing.
    macro_form_loading_ = false;

    if (!macro_form_wired_) {
        macro_form_wired_ = true;
        for (const char* name : {"comboBox_10", "comboBox", "comboBox_7", "comboBox_8", "comboBox_9", "comboBox_11",
                                 "comboBox_2", "comboBox_6"})
            wire<QComboBox>(name, qOverload<int>(&QComboBox::currentIndexChanged), [this] { method_save(); });
        for (const char* name : {"lineEdit", "lineEdit_2"})
            wire<QLineEdit>(name, &QLineEdit::textChanged, [this] { method_save(); });
        // clicked comes from the user and not from setChecked, so boxes ticked by code save
        // nothing by themselves. The combo box and line edit signals above do fire on changes by
        // code, which is why the loading flag is needed.
        for (const char* name : {"checkBox_31", "checkBox_37", "checkBox_30", "checkBox_38", "checkBox_28",
                                 "checkBox_29", "checkBox_32", "checkBox_33", "checkBox_35"})
            wire<QAbstractButton>(name, &QAbstractButton::clicked, [this] { method_save(); });
        // These two boxes are left out of the list above because their handlers save themselves,
        // after ticking the matching save box.
        wire<QAbstractButton>("checkBox_34", &QAbstractButton::clicked, [this] { method_end1(); });
        wire<QAbstractButton>("checkBox_36", &QAbstractButton::clicked, [this] { method_end2(); });
        wire<QAbstractButton>("pushButton_20", &QAbstractButton::clicked, [this] { select_color_for_pushButton_20(); });
    }
    method();
}

// Prefers the families that support Korean and falls back to all of them if there are none. The
// result is kept for the life of the tab, and so is the empty list after a failure: the search is
// not tried again, and load_macro_settings then uses the plain family list.
QStringList MacroTab::get_hwp_available_fonts() {
    if (cached_hwp_fonts) return *cached_hwp_fonts;
    try {
        const QFontDatabase database;
        const QStringList all = database.families();
        QStringList korean;
        for (const QString& family : all)
            if (database.writingSystems(family).contains(QFontDatabase::Korean)) korean << family;
        QStringList fonts = korean.isEmpty() ? all : korean;
        fonts.sort();
        fonts.removeDuplicates();
        cached_hwp_fonts = fonts;
    } catch (const std::exception& e) {
        log::error(std::string("폰트 목록 가져오기 오류: ") + e.what());
        cached_hwp_fonts = QStringList();
    }
    return *cached_hwp_fonts;
}

// In a main window the controls are looked up under the central widget; a plain widget, or a main
// window without a central one, serves as the form itself.
QWidget& MacroTab::settings_form() const {
    auto* window = qobject_cast<QMainWindow*>(&form());
    QWidget* central = window ? window->centralWidget() : nullptr;
    return central ? *central : form();
}

void MacroTab::method() { apply_macro_visibility(settings_form()); }

// Does nothing while the form is being filled. The text is complete before anything is written, so
// an exception while building it leaves the stored record as it was. Since the text follows the
// rules and not what is on screen, unticking checkBox_31 drops comboBox_10 and comboBox from the
// record in this same save, before method() hides them.
void MacroTab::method_save() {
    if (macro_form_loading_) return;
    QString text;
    try {
        text = macro_settings_text(settings_form(), selected_color_20);
    } catch (const std::exception& e) {
        log::error(std::string("method_save 레지스트리 저장 오류: ") + e.what());
        return;
    }
    write_user_value(*seams().boxes, &form(), BoxIcon::none, kSettingsValue, text);
    method();
}

void MacroTab::method_load() {
    try {
        const std::optional<QString> stored = macro::load_folder_from_registry(kSettingsValue);
        // Having no record is not an error. Ticking the boxes here emits no clicked signal, so the
        // defaults are shown but not stored until the user changes something.
        if (!stored) {
            // The form shows what a run without a record does.
            if (macro::saves_by_default(hwp::default_factory()))
                for (const char* name : {"checkBox_33", "checkBox_35"})
                    if (auto* save = w<QAbstractButton>(name)) save->setChecked(true);
            return;
        }
        fill_macro_form(settings_form(), *stored, selected_color_20);
    } catch (const std::exception& e) {
        log::error(std::string("method_load 레지스트리 불러오기 오류: ") + e.what());
    }
}

// Ticking checkBox_34 (해설종료) also ticks checkBox_33 (해설저장), so choosing to close brings saving
// with it. That tick emits no clicked signal, so the single save at the end records both boxes
// together.
void MacroTab::method_end1() {
    auto* close = w<QAbstractButton>("checkBox_34");
    if (close && close->isChecked())
        if (auto* save = w<QAbstractButton>("checkBox_33")) save->setChecked(true);
    method_save();
}

// The same pairing for documents: checkBox_36 (문서종료) brings checkBox_35 (문서저장) with it.
void MacroTab::method_end2() {
    auto* close = w<QAbstractButton>("checkBox_36");
    if (close && close->isChecked())
        if (auto* save = w<QAbstractButton>("checkBox_35")) save->setChecked(true);
    method_save();
}

QString MacroTab::get_text_color(const QString& colour) { return text_color_for(colour); }

void MacroTab::select_color_for_pushButton_20() {
    const std::optional<QColor> chosen = seams().colours->pick(nullptr, QColor(), QString());
    // Without a choice, the earlier colour, the button's style and the record all stay as they
    // are.
    if (!chosen) return;
    // Set before method_save, which reads the colour from this field and not from the button.
    selected_color_20 = std::array<int, 3>{chosen->red(), chosen->green(), chosen->blue()};
    if (auto* button = w<QWidget>("pushButton_20")) button->setStyleSheet(colour_style(*selected_color_20, true));
    method_save();
}

void MacroTab::clear_hwp_list2() {
    if (auto* list = w<QListWidget>("listWidget_2")) list->clear();
}

void MacroTab::clear_hwp_lists() {
    for (const char* name : {"listWidget_3", "listWidget_4"})
        if (auto* list = w<QListWidget>(name)) list->clear();
}

void MacroTab::open_outline_number_settings() {
    // close() only schedules the deletion, so the pointer is still valid on the next line;
    // deleteLater also covers a window that refuses to close. The old window goes once control is
    // back in the event loop, while the new one already has its place in the pointer.
    if (outline_settings_widget) {
        outline_settings_widget->close();
        outline_settings_widget->deleteLater();
    }
    auto* window = new OutlineSettingsWidget(seams());
    window->setAttribute(Qt::WA_DeleteOnClose);
    outline_settings_widget = window;
    window->show();
}

// Reads the settings from the stored record and not from the form, which works because each edit
// is saved at once. If the record is absent or unreadable, the thread gets an empty text. Any kind
// other than "문서" needs both lists filled: the documents in listWidget_3 and the answers in
// listWidget_4.
void MacroTab::start_macro_process(const QString& kind) {
    raise_macro_counter();
    std::optional<QString> settings_text;
    try {
        settings_text = macro::load_folder_from_registry(kSettingsValue);
    } catch (const std::exception& e) {
        log::warning(std::string("매크로 설정을 읽지 못해 기본값으로 실행합니다: ") + e.what());
    }
    const bool document = kind == QStringLiteral("문서");
    const QStringList files = paths_of(w<QListWidget>(document ? "listWidget_2" : "listWidget_3"));
    const QStringList answers = document ? QStringList() : paths_of(w<QListWidget>("listWidget_4"));
    if (files.isEmpty() || (!document && answers.isEmpty())) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("안내"),
                           QStringLiteral("처리할 hwp 파일을 추가해주세요."));
        return;
    }
    // A document run passes no list at all, which is distinct from an empty list of answers.
    const std::optional<QStringList> answer_files = document ? std::nullopt : std::optional<QStringList>(answers);
    macro::MacroProcessThread* thread =
        macro_thread_maker
            ? macro_thread_maker(kind, files, settings_text.value_or(QString()), answer_files)
            : new macro::MacroProcessThread(kind, files, settings_text.value_or(QString()), answer_files);

    QWidget& window = form();
    // Kept only if no flags are held yet; otherwise the flags with the on-top hint could be saved
    // as the normal ones and the window would stay on top for good.
    if (!macro_saved_flags_) macro_saved_flags_ = window.windowFlags();
    window.setWindowFlags(*macro_saved_flags_ | Qt::WindowStaysOnTopHint);
    // setWindowFlags hides the window, so it has to be shown again.
    window.show();

    using T = macro::MacroProcessThread;
    // The reports are emitted for the GUI thread to handle, and the queued connection makes these
    // slots run there, where widgets may be touched.
    connect(thread, &T::macro_end, this, held(this, &MacroTab::macro_process_finished), Qt::QueuedConnection);
    connect(thread, &T::macro_err, this, held(this, &MacroTab::macro_process_error), Qt::QueuedConnection);
    connect(thread, &T::macro_ing, this, held(this, &MacroTab::macro_process_ing), Qt::QueuedConnection);
    connect(thread, &T::macro_ing2, this, held(this, &MacroTab::macro_process_ing2), Qt::QueuedConnection);
    // The thread object is released only after finished, because destroying a QThread that still
    // runs ends the program. This handler has the tab as its context and is queued to the GUI
    // thread, so even a very short run cannot restore the buttons before the lines below have set
    // them to "작업 중".
    connect(thread, &QThread::finished, this, [this, thread] {
        after_waits(this, [this, thread] {
            thread->deleteLater();
            macro_thread_ended();
        });
    });
    thread->start();
    // on_tab_changed asks this handle whether a run is going on, and its second part lets a holder
    // of the session stop the thread.
    session().macro_thread = WorkerHandle{thread, [thread] { thread->stop(); }};
    set_macro_buttons(false, QStringLiteral("작업 중"));
}

// Puts back the flags kept at the start and empties the field, so the next run saves them afresh.
// Changing the flags hides the window, hence the show, activate and raise that follow. The buttons
// are restored even when no flags were held.
void MacroTab::macro_thread_ended() {
    if (macro_saved_flags_) {
        QWidget& window = form();
        window.setWindowFlags(*macro_saved_flags_);
        macro_saved_flags_.reset();
        window.show();
        window.activateWindow();
        window.raise();
        // The thread usually ends while its report's box is open; that box
        // stays in front of the window.
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->raise();
            box->activateWindow();
        }
    }
    set_macro_buttons(true, QStringLiteral("작업시작"));
}

void MacroTab::macro_process_ing(const QString& message) {
    if (auto* log_view = w<QTextBrowser>("textBrowser_9")) log_view->append(message);
}

// Writes to textBrowser_10, the view where errors of mode "해설" also go.
void MacroTab::macro_process_ing2(const QString& message) {
    if (auto* log_view = w<QTextBrowser>("textBrowser_10")) log_view->append(message);
}

// The views are cleared only after the box has been answered, so the progress lines can still be
// read behind it.
void MacroTab::macro_process_finished(const QString& title, const QString& message) {
    seams().boxes->ask(&form(), BoxIcon::information, title, box_value(message));
    for (const char* name : {"textBrowser_9", "textBrowser_10"})
        if (auto* log_view = w<QTextBrowser>(name)) log_view->clear();
}

// Unlike a finished run, an error leaves its message in the view after the box is closed. It
// replaces the progress lines of one view, textBrowser_9 for any mode but "해설", and does not touch
// the other. setPlainText shows the message literally, where append could take it for rich text.
void MacroTab::macro_process_error(const QString& title, const QString& message, const QString& mode) {
    seams().boxes->ask(&form(), BoxIcon::critical, title, box_value(message));
    if (auto* log_view = w<QTextBrowser>(mode == QStringLiteral("해설") ? "textBrowser_10" : "textBrowser_9"))
        log_view->setPlainText(message);
    log::error("매크로 처리 오류: " + message.toStdString());
}

}  // namespace tovi::app
