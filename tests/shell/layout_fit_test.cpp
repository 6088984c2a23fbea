// The window as a signed-in member sees it, at the two window sizes members
// use: every page and tab, with the demo member's jobs, a decoding job, a
// conversion under way and PDFs on the upload list; and the windows the
// program opens. Nothing may be drawn over a sibling and no text may be cut.
//
// With TOVI_LAYOUT_SHOTS naming a folder, each state is also saved there as
// a picture for people to look at.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "app/mainwin/folders.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/outline_settings.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/shell/account_rig.h"
#include "tests/support/dialog_support.h"
#include "tests/support/layout_check.h"
#include "tests/support/pdf_fixtures.h"

using tovi::app::Json;
using tovi::app::WindowClass;

namespace {

// Brings a real window into one state after another and gathers layout faults as lines of text, so
// that a test reports them together instead of stopping at the first. SetUp prepares the member's
// rows, shows the window and signs in; fill_the_pages then adds work in progress, and
// look_at_both_sizes enters each State and passes the window to look. The window's background
// workers come from IdleWorkers, which stores the callbacks for polling and conversion so that the
// tests can call them as a worker would. LayoutCheck needs none of this and tries the fault finder
// on small hand-built windows.
QString u(const char* s) { return QString::fromUtf8(s); }

// Fifteen characters in place of the four of demo, so texts that show the id need more room. SetUp
// renames the rows to this id and signs in with it, so both must use the same value.
const char* const kMember = "mathteacher2026";

using tovi::test::idle_worker;

// Workers that only idle; the test plays their reports.
class IdleWorkers final : public tovi::app::WorkerFactory {
public:
    // Callbacks in the order the workers were started; the tests use back() to speak for the
    // newest one.
    std::vector<tovi::app::PollerSlots> pollers;
    std::vector<tovi::app::ConversionSlots> conversions;
    std::vector<tovi::app::WorkerHandle> handles;

    // The upload callbacks are dropped, so an upload started here never reports progress or an
    // end.
    tovi::app::WorkerHandle start_upload(QObject*, const tovi::Clients&, const tovi::app::UploadArgs&,
                                         tovi::app::UploadSlots) override {
        return keep(idle_worker());
    }
    tovi::app::WorkerHandle start_poller(QObject*, const tovi::Clients&, const tovi::app::PollerArgs&,
                                         tovi::app::PollerSlots cb) override {
        pollers.push_back(std::move(cb));
        return keep(idle_worker());
    }
    tovi::app::ConversionHandle start_conversion(QObject*, const tovi::Clients&, const tovi::HwpJobOptions&,
                                                 tovi::app::ConversionSlots cb) override {
        conversions.push_back(std::move(cb));
        // The second part takes the place of the conversion's own control function and does
        // nothing when called.
        return {keep(idle_worker()), [](bool) {}};
    }
    // A QThread must not be destroyed while it runs, so each worker still running is stopped and
    // waited for. The wait ends after 2000 ms, so a stuck worker can't hang the test run.
    ~IdleWorkers() override {
        for (auto& h : handles)
            if (h.running()) {
                h.stop();
                h.thread->wait(2000);
            }
    }

private:
    // Every start function returns through here, so that the destructor knows each handle that was
    // given out.
    tovi::app::WorkerHandle keep(tovi::app::WorkerHandle h) {
        handles.push_back(h);
        return h;
    }
};

// The name goes into fault lines and picture names and may occur more than once in a list. enter
// must reach its state from whatever state came before it.
struct State {
    const char* name;
    std::function<void()> enter;
};

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves out the test body but still runs TearDown, which therefore has to cope
        // with no window and an empty result path.
        if (!rig_.standins) GTEST_SKIP() << "stand-ins are not running";
        // The demo member under an id as long as members choose, with a current
        // membership and a 100-page exam among the jobs.
        for (const char* table :
             {"태그토비토비노트회원", "태그토비토비노트작업목록", "태그토비토비노트충전내역", "태그토비토비노트_알림"})
            write(std::string("UPDATE `") + table + "` SET `id` = ? WHERE `id` = 'demo'", Json::array({kMember}));
        // The end date is counted from today, so the membership stays current whenever the test
        // runs. It has to follow the renaming above, because it looks for the new id.
        write("UPDATE `태그토비토비노트회원` SET `할인종료일` = DATE_ADD(CURDATE(), INTERVAL 1 YEAR) WHERE `id` = ?",
              Json::array({kMember}));
        write(
            "INSERT INTO `태그토비토비노트작업목록` (`id`, `회원고유번호`, `pdfid`, `단`, `파일명`, `작업일`, "
            "`작업종류`, `페이지`, `포인트`, `한글작업수`, `작업용량`, `오류`) VALUES (?, 1001, "
            "'layout-exam-0901', '2', '2026 3월 모의고사 수학.pdf', '2026-03-02', 'pdf', 100, 4470, 1, 1234567, "
            "'한글작업실패')",
            Json::array({kMember}));
        window_ = std::make_unique<WindowClass>(nullptr, nullptr, clients(), rig_.window());
        // Set before the window is shown and anyone signs in, so that jobs started later get the
        // idle workers.
        window_->jobs().workers = workers_;
        window_->resize(1400, 1000);
        window_->show();
        // As a member meets it: the lazy start and its queries done before anyone signs in.
        for (int i = 0; i < 200 && !window_->lazy_initialized(); ++i) tovi::test::spin(10);
        // The loop above gives up after 200 turns, so this tells a finished start from one that
        // ran out of time. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(window_->lazy_initialized());
        // Waits until neither query has a worker left, again for at most 200 turns, so their
        // results don't arrive in the middle of the sign-in.
        for (int i = 0; i < 200 && (window_->sql_worker("notice") || window_->sql_worker("auto_login")); ++i)
            tovi::test::spin(25);
        window_->w<QLineEdit>("login_2")->setText(u(kMember));
        window_->w<QLineEdit>("pw")->setText(u("demo1234"));
        window_->loginb();
        // Checked straight after loginb, so the sign-in has to be complete when that call returns.
        ASSERT_TRUE(tovi::app::session().signed_in());
        const auto* s = rig_.standins;
        // The session is shared by the whole test program, which is why TearDown puts an empty
        // object back.
        tovi::app::session().config = Json{{"SFTPUR", s->var("TOVI_SFTP_HOST")},
                                           {"FTPPR", s->var("TOVI_SFTP_PORT")},
                                           {"SFTPUSER", s->var("TOVI_SFTP_USER")},
                                           {"SFTPPASS", s->var("TOVI_SFTP_PASS")},
                                           {"SFTPPH2", "results"}};
        settle();
    }
    void TearDown() override {
        // The window goes first, while the rig and the workers it was built with still exist.
        window_.reset();
        tovi::app::session().config = Json::object();
        std::error_code ec;
        // The error_code form doesn't throw, so a test that never copied a result file can end
        // here as well.
        std::filesystem::remove(ocr_result_, ec);
    }

    // Every service of the road to a conversion, on the stand-ins.
    tovi::Clients clients() const {
        const auto* s = rig_.standins;
        return tovi::Clients::from_settings(tovi::test::standin_settings(*s), s->var("TOVI_STANDIN_CA"),
                                            tovi::data_folder());
    }

    void write(const std::string& sql, const Json& params) const {
        // A failed ASSERT leaves only this function; SetUp carries on with its next step, but
        // gtest then doesn't run the test body.
        ASSERT_TRUE(tovi::app::mysqll_any(rig_.clients, sql, params)) << sql;
    }
    void settle() const {
        // Several rounds, because handling one event can post others, such as a layout request
        // that leads to a repaint.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            tovi::test::spin(20);
        }
    }
    QStackedWidget* stack() const { return window_->w<QStackedWidget>("stackedWidget"); }
    QTabWidget* tabs(const char* name) const { return window_->w<QTabWidget>(name); }
    // The outer tab is brought back to 0 first, since the cleanup and macro states leave tab 1 or
    // 2 in front and the page would stay hidden behind it.
    void page(int n) const {
        tabs("tabWidget")->setCurrentIndex(0);
        stack()->setCurrentIndex(n);
    }
    // Finds a job by the serial text in column 8 and returns -1 when no row has it. Cells that
    // were never set are null in a QTableWidget, hence the test before text().
    int row_of(QTableWidget* table, const QString& serial) const {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 8) && table->item(r, 8)->text() == serial) return r;
        return -1;
    }

    // Two PDFs on the upload and clean-up lists, the decoding job's progress
    // and one conversion under way, as the member sees them at work.
    void fill_the_pages() {
        const auto dir = rig_.root.path();
        for (const char* name : {"3월 모의고사 수학 문제지.pdf", "기말고사 대비 문제.pdf"})
            tovi::test::write_test_pdf((dir / name).string(), {{}, {}, {}});
        // The file dialog is a fake that answers with these paths, so they must be in place before
        // dirse is called.
        rig_.seams.dialogs->next_files =
            QStringList{QString::fromStdString((dir / "3월 모의고사 수학 문제지.pdf").string()),
                        QString::fromStdString((dir / "기말고사 대비 문제.pdf").string())};
        page(1);
        // dirse is called twice, first with the upload page in front and then with the clean-up
        // tab, so that both lists get files.
        window_->dirse();
        tabs("tabWidget")->setCurrentIndex(1);
        window_->dirse();

        page(2);
        window_->prref();
        auto* jobs = window_->w<QTableWidget>("tableWidget");
        ASSERT_GE(row_of(jobs, u("1")), 0) << "the decoding job is listed";
        // The next line speaks through the newest poller, so prref must have led to one being
        // started.
        ASSERT_FALSE(workers_->pollers.empty());
        // Plays a progress report of 37 for the job with serial 1.
        workers_->pollers.back().pring(u("1"), 37);
        // The OCR service holds the result the conversion start stores first.
        const std::filesystem::path web = rig_.standins->var("TOVI_WEB_ROOT");
        ocr_result_ = std::filesystem::path(rig_.standins->var("TOVI_OCR_RESULTS")) / "demo-result-0003.lines.mmd.json";
        // Overwriting lets the copy succeed when an earlier run was broken off and left the file
        // behind.
        std::filesystem::copy_file(web / "json" / "demo-result-0003.json", ocr_result_,
                                   std::filesystem::copy_options::overwrite_existing);
        // The row is selected before hwps, which takes the job to convert from the table.
        jobs->selectRow(row_of(jobs, u("3")));
        window_->hwps();
        // If no conversion was started, the failure message carries the text of the last message
        // box shown, which may tell the reason.
        ASSERT_FALSE(workers_->conversions.empty())
            << (rig_.seams.boxes->shown.empty() ? "" : rig_.seams.boxes->shown.back().text.toStdString());
        workers_->conversions.back().wopr(u("45%"), 0);
        settle();
    }

    // The sign-up page with its messages and the code entry shown.
    void sign_up_to_the_code() {
        page(9);
        // The fake mail lookup accepts example.com, so no real DNS query decides the result. It
        // must be set before em checks the address.
        rig_.mx->answers[u("example.com")] = true;
        window_->w<QLineEdit>("lineEdit_7")->setText(u("newmember"));
        window_->idvid();
        // Both fields get the same text before pwvpw compares them; each check on this page runs
        // after its fields are filled.
        window_->w<QLineEdit>("lineEdit_12")->setText(u("tovi-pw-2026"));
        window_->w<QLineEdit>("lineEdit_8")->setText(u("tovi-pw-2026"));
        window_->pwvpw();
        window_->w<QCheckBox>("checkBox_39")->setChecked(true);
        window_->w<QLineEdit>("lineEdit_9")->setText(u("newmember@example.com"));
        window_->em();
        window_->pin();
        // isVisible also needs every parent to be shown, so this holds only while page 9 is in
        // front.
        EXPECT_TRUE(window_->w<QLineEdit>("lineEdit_16")->isVisible()) << "the code entry is shown";
    }

    // Pages 0 to 10 are covered except 5, which is empty; page 2 comes in through the convert
    // states. With 11 fixed states, four convert tabs and four macro pages the list has 19
    // entries, or 38 looks over both sizes. The plain sign-up state stands before the one that
    // fills in the form, so in the first round it shows the page untouched.
    std::vector<State> states() {
        std::vector<State> out = {
            {"home", [this] { page(0); }},
            {"upload", [this] { page(1); }},
            {"working", [this] { page(3); }},
            {"password-search", [this] { page(4); }},
            {"start", [this] { page(6); }},
            {"login", [this] { page(7); }},
            {"password-change", [this] { page(8); }},
            {"sign-up", [this] { page(9); }},
            {"sign-up-code", [this] { sign_up_to_the_code(); }},
            {"error-report", [this] { page(10); }},
            {"cleanup", [this] { tabs("tabWidget")->setCurrentIndex(1); }},
        };
        for (int t = 0; t < tabs("tabWidget_2")->count(); ++t)
            out.push_back({"convert", [this, t] {
                               page(2);
                               tabs("tabWidget_2")->setCurrentIndex(t);
                           }});
        for (int p = 0; p < 4; ++p)
            out.push_back({"macro", [this, p] {
                               tabs("tabWidget")->setCurrentIndex(2);
                               window_->w<QStackedWidget>("stackedWidget_2")->setCurrentIndex(p);
                           }});
        return out;
    }

    // Every state at each size, each fault led by the size and the state.
    QStringList look_at_both_sizes(const QString& prefix, const std::vector<State>& list) {
        QStringList faults;
        for (const QSize size : {QSize(1400, 1000), QSize(1920, 1080)}) {
            window_->resize(size);
            // Counts names afresh for each size, so a state gets the same label ending at both.
            std::map<std::string, int> seen;
            for (const State& s : list) {
                s.enter();
                // The first use of a name gets 0 and no suffix; the third convert state at the
                // smaller size becomes 1400x1000-convert-2.
                const int n = seen[s.name]++;
                faults << look(window_.get(),
                               QStringLiteral("%1x%2-%3%4%5")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(prefix, u(s.name), n ? QStringLiteral("-%1").arg(n) : QString()));
            }
        }
        return faults;
    }

    // The faults of `widget` as shown now, each line led by `label`; saves
    // the picture when asked to.
    static QStringList look(QWidget* widget, const QString& label) {
        // Cells replaced on a reload go at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lets pending layout and paint work finish, so that the picture and the fault check see
        // the same final geometry.
        QApplication::processEvents();
        // The picture is taken before the check, so states with faults are saved too. An unset
        // variable reads as empty and saves nothing.
        if (const QByteArray dir = qgetenv("TOVI_LAYOUT_SHOTS"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            widget->grab().save(QString::fromLocal8Bit(dir) + "/" + label + ".png");
        }
        QStringList out;
        for (const QString& f : tovi::test::layout_faults(widget)) out << label + ": " + f;
        return out;
    }

    tovi::test::AccountRig rig_;
    // Shared with the window's jobs; the fixture keeps its own share so that tests can reach the
    // stored callbacks.
    std::shared_ptr<IdleWorkers> workers_ = std::make_shared<IdleWorkers>();
    std::unique_ptr<WindowClass> window_;
    std::filesystem::path ocr_result_;
};

// The check itself, on small windows built to show one fault each.
TEST(LayoutCheck, FindsEachKindOfFaultAndNothingInAWindowThatFits) {
    // Each case breaks one rule by plain numbers. For the siblings, the button covers y 0 to 39
    // and the table starts at y 30, so they share ten pixel rows.
    const struct {
        const char* name;
        std::function<void(QWidget&)> build;
        const char* fault;  // a piece of a line expected; nullptr: no line at all
    } cases[] = {
        {"fits",
         [](QWidget& w) {
             auto* box = new QVBoxLayout(&w);
             box->addWidget(new QLabel(u("작업할 한글 단 선택 : 2단")));
             box->addWidget(new QPushButton(u("선택된 한글 작업")));
             w.resize(400, 200);
         },
         nullptr},
        {"label wider than its room",
         [](QWidget& w) {
             auto* l = new QLabel(u("demo님은 [토비토비멤버]회원입니다."), &w);
             l->setGeometry(0, 0, 120, 30);
         },
         "text \"demo님은"},
        {"wrapped label taller than its room",
         [](QWidget& w) {
             auto* l =
                 new QLabel(u("잘못된 페이지 범위입니다. 새로 작업을 해주셔야 합니다. 파일을 다시 올려 주세요."), &w);
             l->setWordWrap(true);
             // A height of 20 has room for about one line, while a width of 120 wraps this text
             // into several.
             l->setGeometry(0, 0, 120, 20);
         },
         "has 120x20"},
        {"siblings over each other",
         [](QWidget& w) {
             (new QPushButton(u("옵션 초기화"), &w))->setGeometry(0, 0, 150, 40);
             (new QTableWidget(2, 2, &w))->setGeometry(0, 30, 300, 100);
         },
         "overlaps"},
        {"layout squeezed below its least size",
         [](QWidget& w) {
             auto* box = new QVBoxLayout(&w);
             box->addWidget(new QListWidget);
             box->addWidget(new QListWidget);
             // Without a minimum of its own, the window would take the layout's least size as its
             // minimum, and the resize to 60 would be held above the squeeze this case needs.
             w.setMinimumSize(1, 1);
             w.resize(300, 60);
         },
         "squeezed"},
        {"header wider than its section",
         [](QWidget& w) {
             auto* t = new QTableWidget(1, 1, &w);
             t->setHorizontalHeaderLabels({u("일반vs토비토비멤버")});
             // A stretched last section would widen the only column to fill the table, and the 60
             // set below would be lost.
             t->horizontalHeader()->setStretchLastSection(false);
             t->setColumnWidth(0, 60);
             t->setGeometry(0, 0, 300, 120);
         },
         "header \"일반vs토비토비멤버\""},
        {"number cut in its cell",
         [](QWidget& w) {
             auto* t = new QTableWidget(1, 1, &w);
             // The header is hidden so that the narrow column yields a fault for the cell and not
             // for a header text.
             t->horizontalHeader()->hide();
             t->horizontalHeader()->setStretchLastSection(false);
             t->setItem(0, 0, new QTableWidgetItem(u("1,234,567")));
             t->setColumnWidth(0, 40);
             t->setGeometry(0, 0, 300, 120);
         },
         "cell 0,0 \"1,234,567\""},
        {"command link description below its bottom",
         [](QWidget& w) {
             auto* b = new QCommandLinkButton(u("옵션 초기화"), u("모든 옵션을 기본값으로"), &w);
             b->setGeometry(0, 0, 300, 35);
         },
         "description"},
    };
    for (const auto& c : cases) {
        QWidget window;
        c.build(window);
        // Layouts are applied once a window is shown, so the geometry is checked after this and a
        // turn of events.
        window.show();
        QApplication::processEvents();
        const QStringList faults = tovi::test::layout_faults(&window);
        if (!c.fault) {
            EXPECT_TRUE(faults.isEmpty()) << c.name << ": " << faults.join('\n').toStdString();
            continue;
        }
        // One matching line is enough; other faults in the same window are allowed, since fonts
        // differ between machines.
        EXPECT_FALSE(faults.filter(u(c.fault)).isEmpty()) << c.name << ": " << faults.join('\n').toStdString();
    }
}

TEST_F(Layout, EveryPageAndTabFitsAtBothSizes) {
    // The pages are filled first, because empty tables and lists would hide most chances for cut
    // text.
    fill_the_pages();
    const QStringList faults = look_at_both_sizes("", states());
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// What comes and goes on the pages: the column notice and an error of the
// conversion, a failed balance query, and lite mode's texts.
TEST_F(Layout, NoticesAndLiteModeFitAtBothSizes) {
    fill_the_pages();
    // Refers into the workers' list, so no further conversion may be started while it is in use.
    auto& conversion = workers_->conversions.back();
    conversion.request_column_choice(u("수학 I 단원평가.pdf"), 2, 0);
    conversion.relu2(u("오류"), u("토비토비노트가 한글 실행 하는 과정에 문제가 발생하였습니다."), u("demo-result-0003"),
                     0);
    // Called directly, so no balance query has to be made to fail.
    window_->_on_point_failure(u("응답 없음"));
    settle();
    QStringList faults =
        look_at_both_sizes("notices-", {{"home", [this] { page(0); }}, {"convert", [this] {
                                                                            page(2);
                                                                            tabs("tabWidget_2")->setCurrentIndex(0);
                                                                        }}});
    window_->w<QAction>("actionada")->trigger();
    settle();
    // Without this check, a trigger that changed nothing would have the normal texts examined
    // under the lite label.
    ASSERT_TRUE(tovi::app::session().is_lite_mode);
    // The convert state here doesn't choose an inner tab, as the list before it ended on tab 0.
    faults << look_at_both_sizes(
        "lite-", {{"home", [this] { page(0); }}, {"upload", [this] { page(1); }}, {"convert", [this] { page(2); }}});
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(Layout, TheWindowsTheProgramOpensFit) {
    QStringList faults;
    {
        tovi::app::ToviFolderDialog folders(window_.get(), tovi::app::session().토비토비완료,
                                            tovi::app::session().토비토비유틸);
        // show returns at once where exec would wait for a user, so the test can go on to look at
        // the dialog.
        folders.show();
        faults << look(&folders, "folders");
    }
    window_->open_outline_number_settings();
    // The window creates this widget itself, so the pointer is checked before it is used.
    ASSERT_TRUE(window_->outline_settings_widget);
    faults << look(window_->outline_settings_widget, "outline");
    window_->outline_settings_widget->close();

    // Declared ahead of the three dialogs that get its address, so it is destroyed after them.
    tovi::cleanup::CleanupOwner owner;
    tovi::cleanup::ShadingRemovalDialog shading(tovi::test::grey_pages(3, 600, 800), u("스캔 문제지.pdf"), &owner);
    shading.show();
    faults << look(&shading, "shading");
    tovi::cleanup::RedRemovalDialog red(tovi::test::grey_pages(3, 600, 800), u("스캔 문제지.pdf"), &owner);
    red.show();
    faults << look(&red, "red");
    tovi::cleanup::HandwritingRemovalDialog handwriting(tovi::test::grey_pages(3, 600, 800), u("스캔 문제지.pdf"),
                                                        &owner, {});
    handwriting.show();
    faults << look(&handwriting, "handwriting");
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
