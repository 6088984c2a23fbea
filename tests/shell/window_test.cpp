// Construction, titles, the lazy start, the temporary-folder clean-up and
// the close handling of the main window.
#include "app/mainwin/window.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <fstream>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/temp_cleanup.h"
#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

using tovi::app::session;
using tovi::app::WindowClass;

namespace {

class Window : public ::testing::Test {
protected:
    // The session is shared by the whole process, so a member left by an earlier test would change
    // what a new window shows.
    void SetUp() override { session().reset_member(); }
    void TearDown() override {
        session().reset_member();
        session().up.clear();
    }
    tovi::test::FakeSeams seams_;
    tovi::test::TempDir home_;
    // Declared after home_, whose path it needs. The fresh registry file also means that no
    // sign-in is remembered from the PC the tests run on.
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
};

TEST_F(Window, TitleNamesVersionModeAndArgumentOne) {
    // The value of up is appended as it is after the last dash, be it the word "up" or a name. The
    // lite flag changes the mode and nothing else.
    const struct {
        bool lite;
        const char* up;
        const char* title;
    } cases[] = {
        {false, "", "◆◆토비토비노트 통합 V26-2-25-3 - 일반 모드-"},
        {false, "up", "◆◆토비토비노트 통합 V26-2-25-3 - 일반 모드-up"},
        {false, "김토비", "◆◆토비토비노트 통합 V26-2-25-3 - 일반 모드-김토비"},
        {true, "", "◆◆토비토비노트 통합 V26-2-25-3 - Lite 모드-"},
    };
    for (const auto& c : cases) {
        // Both values are set before the window is built, because the title is composed during
        // construction.
        session().is_lite_mode = c.lite;
        session().up = QString::fromUtf8(c.up);
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
    }
}

TEST_F(Window, ConstructionShowsTheStartPageWithTheSignedInPartsHidden) {
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    EXPECT_EQ(window.w<QStackedWidget>("stackedWidget")->currentIndex(), 6);
    EXPECT_TRUE(window.menuBar()->isHidden());
    auto* tabs = window.w<QTabWidget>("tabWidget");
    // Pages 1 and 2 of the tabs belong to a signed-in member and must not be reachable yet.
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_NE(window.movie1, nullptr) << "the loading animation runs in label_66";
    EXPECT_TRUE(seams_.boxes->shown.empty());
}

TEST_F(Window, TheFormBringsNoDesignerPluginLibraries) {
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    // Linux lists here each library mapped into the process. It is read after the window is built,
    // since loading the form is what would pull the plugins in. The list covers the whole process,
    // so a library brought in earlier would be found as well.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // The form holds Qt's own widgets; Designer's web view and Quick widget plugins would bring these.
    for (const char* library : {"libQt5WebKit", "libQt5Quick"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
}

TEST_F(Window, PreSignInButtonsLeadToTheirPages) {
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    auto* stack = window.w<QStackedWidget>("stackedWidget");
    // Several buttons lead to the same page, 7, which is why the loop below goes back to page 0
    // before each click: otherwise a button that does nothing would pass after one that works.
    const struct {
        const char* button;
        int page;
    } cases[] = {{"commandLinkButton_4", 9},  {"commandLinkButton_3", 4},  {"commandLinkButton_33", 7},
                 {"commandLinkButton_20", 7}, {"commandLinkButton_23", 7}, {"commandLinkButton_27", 7}};
    for (const auto& c : cases) {
        stack->setCurrentIndex(0);
        window.w<QAbstractButton>(c.button)->click();
        EXPECT_EQ(stack->currentIndex(), c.page) << c.button;
    }
    // Set after the window was built, so the address must be read at the click. The first button
    // adds /document/ to it, the second opens it as it is.
    session().SITE_URL = "https://site.test";
    window.w<QAbstractButton>("commandLinkButton_47")->click();
    window.w<QAbstractButton>("commandLinkButton_32")->click();
    EXPECT_EQ(seams_.browser->opened, QStringList({"https://site.test/document/", "https://site.test"}));
}

TEST_F(Window, BrokenFormGivesTheBoxAndEachAnswerItsOutcome) {
    // The first call gives the loader, the second the bytes of the real form, kept for mending the
    // broken one.
    const QByteArray good = tovi::app::data_folder_form()();
    // A retry builds the window from the mended form and nothing exits. Cancelling, or closing the
    // box without an answer, exits with 0. Reporting shows a second box and then exits as well.
    const struct {
        const char* answer;
        bool rebuilt;
        std::vector<int> exits;
        int boxes;
    } cases[] = {
        {"다시 시도", true, {}, 1}, {"취소", false, {0}, 1}, {"", false, {0}, 1}, {"오류 신고", false, {0}, 2}};
    for (const auto& c : cases) {
        tovi::test::FakeSeams seams;
        QByteArray form = "<ui><broken";
        tovi::app::WindowSeams handed = seams.window();
        // The lambda holds form by reference, so a retry reads whatever it contains at that
        // moment.
        handed.form = [&form] { return form; };
        seams.boxes->answers = {QString::fromUtf8(c.answer)};
        // The form is mended before the answer comes back, so a retry can succeed.
        seams.boxes->hook = [&](const tovi::test::Box&) {
            // This runs while the WindowClass constructor is still waiting for the answer, so the
            // variable window cannot be used yet. The half-built window is looked up among the
            // top-level widgets instead.
            form = good;
            // The report mail goes nowhere: no server, no pause.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* building = qobject_cast<WindowClass*>(top))
                    building->make_email_worker = [](int pno, const QString& to, const QString& subject,
                                                     const QString& body, const std::optional<QString>& logpath,
                                                     const QStringList& files) {
                        return new tovi::app::EmailWorker(
                            tovi::app::MailSettings{}, [](std::chrono::milliseconds) {}, pno, to, subject, body,
                            logpath, files);
                    };
        };
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), handed);
        ASSERT_GE(seams.boxes->shown.size(), 1u);
        EXPECT_EQ(seams.boxes->shown[0].title, "메인화면 오류");
        EXPECT_EQ(seams.boxes->shown[0].buttons, QStringList({"다시 시도", "오류 신고", "취소"}));
        EXPECT_EQ(seams.boxes->shown.size(), static_cast<std::size_t>(c.boxes)) << c.answer;
        // The lookup gives null when the form was not built, which tells a rebuilt window from an
        // empty one.
        EXPECT_EQ(window.w<QStackedWidget>("stackedWidget") != nullptr, c.rebuilt) << c.answer;
        EXPECT_EQ(seams.exit->codes, c.exits) << c.answer;
    }
}

TEST_F(Window, LazyStartRunsOnceAcrossShows) {
    // Starts before the window is made, so that no line of the start-up escapes the count.
    tovi::log::Capture log;
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    window.show();
    // The lazy start is run by the event loop after the window is shown, so the loop needs time to
    // turn before the result is checked.
    tovi::test::spin(300);
    EXPECT_TRUE(window.lazy_initialized());
    window.hide();
    window.show();
    tovi::test::spin(300);
    // Both shows fall within the capture, so a count of one means the second did not load again.
    EXPECT_EQ(log.count("[load_initial_data_async] 초기 데이터 로딩 시작"), 1) << log.text();
    EXPECT_EQ(log.count("지연 초기화 완료"), 1);
    EXPECT_TRUE(window.w<QLabel>("label_61")->isHidden());
    // No remembered token on this PC: the login page.
    EXPECT_EQ(window.w<QStackedWidget>("stackedWidget")->currentIndex(), 7);
    // Without a token there is nothing to sign in with, so no worker may be created for it.
    EXPECT_EQ(window.sql_worker("auto_login"), nullptr);
}

TEST_F(Window, GatewayCallsGoToTheClientsHandedIn) {
    // Records each statement and answers with an empty table, so no server is needed.
    const auto gateway = std::make_shared<tovi::test::RecordingGateway>(tovi::Json::array());
    session().id = "demo";
    session().고유번호 = 1001;
    {
        WindowClass window(nullptr, nullptr, tovi::test::with_gateway(tovi::test::offline_clients(), gateway),
                           seams_.window());
        window.lazy_initialize();  // the start-up query runs on its own thread
        window.save_user_mode();   // a write
        window.load_user_mode();   // a query on the GUI thread
    }                              // waits for the query thread
    // Read only after the block above has destroyed the window: the query thread has ended by then
    // and can no longer add to the list.
    std::vector<std::string> statements;
    for (const auto& q : gateway->queries()) statements.push_back(q.sql);
    // The start-up query runs on its own thread and may be recorded before or after the other two,
    // so both lists are sorted. Comparing them whole still catches a missing, extra or repeated
    // statement.
    std::sort(statements.begin(), statements.end());
    std::vector<std::string> expected{tovi::app::sql::kNotices, tovi::app::sql::kStoreMemberMode,
                                      tovi::app::sql::kMemberMode};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(statements, expected);
}

TEST_F(Window, ClosingRightAfterTheStartWaitsForTheQueries) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    // The stall of one second makes sure that the query is still waiting when the window is
    // destroyed right after the start.
    s->mode({{"service", "gateway"}, {"mode", "stall"}, {"seconds", 1}});
    {
        WindowClass window(nullptr, nullptr, s.clients, seams_.window());
        window.lazy_initialize();
        // Without a worker under way the destruction would prove nothing.
        EXPECT_NE(window.sql_worker("notice"), nullptr);
    }  // destroyed while its query thread still waits for the gateway: no abort
    // Comes after the block, because the window's thread uses these clients until it has ended.
    tovi::test::leave_standins(s);
}

TEST_F(Window, OldTemporaryFoldersGoAtTheDayBoundary) {
    using namespace std::chrono;
    tovi::test::TempDir tmp;
    // Cut to whole seconds because utime stores no fractions. With a fraction left in, the folder
    // of exactly 86400 s would count as slightly older and be deleted. The same now goes to the
    // clean-up, so the run time of the test does not matter.
    const auto now = time_point_cast<seconds>(system_clock::now());
    // A folder goes when it is more than a day old: 86400 s is kept, 86401 s is not. The last one
    // is far older but lacks the name prefix, so it stays.
    const struct {
        const char* name;
        long age_s;
        bool kept;
    } cases[] = {{"tovitovinote_images_exact", 86400, true},
                 {"tovitovinote_images_older", 86401, false},
                 {"tovitovinote_images_new", 10, true},
                 {"other_folder_old", 999999, true}};
    for (const auto& c : cases) {
        const auto dir = tmp.path() / c.name;
        std::filesystem::create_directories(dir / "sub");
        std::ofstream(dir / "sub" / "page.png") << "x";
        const auto t = system_clock::to_time_t(now - seconds(c.age_s));
        utimbuf times{t, t};
        // Must follow the creation of the contents, since adding an entry to a folder sets its
        // modification time to the present.
        ASSERT_EQ(::utime(dir.c_str(), &times), 0);
    }
    tovi::log::Capture log;
    EXPECT_EQ(tovi::app::cleanup_old_temp_folders(QString::fromStdString(tmp.path().string()), now), 1);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(tmp.path() / c.name), c.kept) << c.name;
    EXPECT_TRUE(log.contains("기존 임시 폴더 정리: "));
    EXPECT_TRUE(log.contains("총 1개의 오래된 임시 폴더를 정리했습니다."));
}

// A worker that runs until released and ignores stop and quit.
class StubbornWorker : public QThread {
public:
    std::atomic<bool> release{false};
    std::atomic<int> stops{0};
    // Overrides the default event loop, which quit() would end; this loop looks at nothing but
    // release.
    void run() override {
        while (!release) msleep(10);
    }
};

// A worker that ends when asked to stop.
class PoliteWorker : public QThread {
public:
    // Atomic because the GUI thread sets it while run() reads it on the worker's thread.
    std::atomic<bool> stopped{false};
    void run() override {
        while (!stopped) msleep(10);
    }
};

TEST_F(Window, CloseWaitsBoundedAndEndsTheProcessWhenAWorkerOutlivesItsWait) {
    auto* stubborn = new StubbornWorker;
    auto* polite = new PoliteWorker;
    stubborn->start();
    polite->start();
    // Each session entry pairs a thread with the function that asks it to stop. This one only
    // counts the request, so the thread outlives its wait.
    session().thread = {stubborn, [stubborn] { ++stubborn->stops; }};
    session().threadup = {polite, [polite] { polite->stopped = true; }};
    tovi::log::Capture log;
    {
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
        QElapsedTimer clock;
        clock.start();
        QCloseEvent event;
        // sendEvent returns after the close handler has finished, so the clock covers all the
        // waiting done in it.
        QApplication::sendEvent(&window, &event);
        const auto waited = clock.elapsed();
        EXPECT_TRUE(event.isAccepted());
        // The wait is about 2 s, with a little room for timer accuracy. A second wait of that
        // length would take 4 s and break the upper bound.
        EXPECT_GE(waited, 1900);
        EXPECT_LT(waited, 3500) << "only the stubborn worker is waited for, once";
        EXPECT_EQ(stubborn->stops, 1);
        EXPECT_TRUE(polite->isFinished());
        EXPECT_EQ(seams_.exit->codes, std::vector<int>{0}) << "a worker still runs: the process ends at once";
        EXPECT_TRUE(log.contains("모든 스레드 종료 완료"));
    }
    // Only now may the worker end. It must be released and waited for before the delete, because
    // deleting a running QThread aborts the process.
    stubborn->release = true;
    stubborn->wait();
    delete stubborn;
    delete polite;
}

TEST_F(Window, CloseWithoutWorkersOnlyLogs) {
    tovi::log::Capture log;
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    EXPECT_TRUE(event.isAccepted());
    // With no thread left running there is no need to force the end, so the exit seam is not used.
    EXPECT_TRUE(seams_.exit->codes.empty());
    EXPECT_TRUE(log.contains("모든 스레드 종료 완료"));
    EXPECT_FALSE(log.contains("종료 중..."));
}

TEST_F(Window, CloseGivesTheMacroThreadThreeSeconds) {
    auto* macro = new StubbornWorker;
    macro->start();
    // There is no stop function here, and closing must cope with that.
    session().macro_thread = {macro, nullptr};
    tovi::log::Capture log;
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    QElapsedTimer clock;
    clock.start();
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    // Close to 3 s, against the 2 s or so that the other workers get.
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_TRUE(log.contains("MacroProcessThread 종료 중..."));
    // The entry is emptied although the thread still runs, so the test keeps its own pointer to
    // release and delete it.
    EXPECT_FALSE(session().macro_thread);
    EXPECT_EQ(seams_.exit->codes, std::vector<int>{0});
    macro->release = true;
    macro->wait();
    delete macro;
}

TEST_F(Window, HelpLabelsBecomeLinksToTheirPosts) {
    // Set before loginseting_nomal, which writes the addresses into the labels.
    session().BLOG_URL = "https://blog.test";
    session().DOC_URL_UTIL = "https://doc.test/util";
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    window.loginseting_nomal(0);
    EXPECT_FALSE(window.menuBar()->isHidden());
    auto* text_label = window.w<QLabel>("label_94");
    EXPECT_TRUE(text_label->text().startsWith("<a href=\"https://blog.test/141\">"))
        << text_label->text().toStdString();
    // Stands in for a click on the link: the signal is what opens the browser.
    emit text_label->linkActivated("https://blog.test/141");
    // label_7 shows a picture: a press opens the post.
    auto* picture = window.w<QLabel>("label_7");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    window.w<QAbstractButton>("commandLinkButton")->click();
    EXPECT_EQ(seams_.browser->opened,
              QStringList({"https://blog.test/141", "https://blog.test/140", "https://doc.test/util"}));
    EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);
    // A second run wraps nothing twice.
    window.setup_clickable_labels();
    EXPECT_EQ(text_label->text().count("<a href"), 1);
}

// A drag from another program reaches the widget under the pointer and goes
// up to the first one that takes drops, as Qt delivers it; the upload page
// lists the dropped PDF.
TEST_F(Window, APdfDroppedOnTheUploadPageIsListed) {
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), seams_.window());
    window.resize(1200, 900);
    window.show();
    window.w<QTabWidget>("tabWidget")->setCurrentIndex(0);
    window.w<QStackedWidget>("stackedWidget")->setCurrentIndex(1);
    // Puts the upload page into its working state before anything is dropped; the page index alone
    // was set above.
    window.pdfup_set(1);
    QApplication::processEvents();
    const std::string path = (home_.path() / "시험지.pdf").string();
    tovi::test::write_pdf(path, std::vector<tovi::test::PageBox>(2));

    // Where the page says files may be dropped.
    QWidget* under = window.w<QWidget>("pushButton_15");
    // The widget has to be visible, or the events would go to something the user could not point
    // at.
    ASSERT_TRUE(under && under->isVisible());
    // Drag and drop positions are relative to the widget that receives the event, so its own
    // centre is used.
    const QPoint at = under->rect().center();
    // The events keep only a pointer to this object, so it must live until both have been
    // delivered.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    // Checked before the drop, since Qt delivers a drop only where the drag was accepted.
    ASSERT_TRUE(enter.isAccepted()) << "the window takes the drag";
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);

    auto* list = window.w<QListWidget>("listWidget");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QString::fromStdString(path));
    EXPECT_EQ(window.w<QLabel>("label_2")->text(), QString::fromUtf8("1개 파일 선택됨"));
    // The PDF has two pages but gives one row, so the table counts files and not pages.
    EXPECT_EQ(window.w<QTableWidget>("tableWidget_5")->rowCount(), 1);

    // A drag without files is turned away.
    QMimeData words;
    words.setText(QStringLiteral("글자"));
    QDragEnterEvent text_enter(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &text_enter);
    // Carries text and no addresses, so the same widget that took the PDF must leave this drag
    // unaccepted.
    EXPECT_FALSE(text_enter.isAccepted());
}

}  // namespace
