// Macro runs started from the tab: the usage counter, the thread's reports
// in the logs and boxes, and the buttons and window flags given back only
// when the thread has ended.
#include <QAbstractButton>
#include <QDate>
#include <QListWidget>
#include <QTextBrowser>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/macro/MacroProcessThread.h"
#include "app/mainwin/gateway.h"
#include "platform/hwp/memory/memory_factory.h"
#include "platform/log/process_log.h"
#include "tests/shell/macro_documents.h"
#include "tests/shell/macro_fixture.h"
#include "tests/support/standin_window.h"

namespace {

using tovi::app::Json;
using tovi::macro::MacroProcessThread;

// A thread with the real one's interface whose run sends scripted reports
// and then waits until the test lets it end.
class ScriptedThread : public MacroProcessThread {
public:
    // Carries one signal for run() to send. kind picks the signal, and a, b, c are its arguments
    // in order: ing and ing2 use a, end uses a and b, err uses all three. Fields left out of the
    // braces stay empty strings.
    struct Report {
        enum { ing, ing2, err, end } kind;
        QString a, b, c;
    };
    // The script is taken by value, so the thread owns a copy and changes to the fixture's script_
    // after the start do not reach a running thread.
    ScriptedThread(const QString& mode, const QStringList& files, const QString& settings,
                   const std::optional<QStringList>& answers, std::vector<Report> script)
        : MacroProcessThread(mode, files, settings, answers), script_(std::move(script)) {}
    // Atomic because the test's thread sets it while run() polls it on the worker thread.
    std::atomic<bool> release{false};

protected:
    // Sends the whole script at once and then polls release every 5 ms. Without that flag the
    // thread would not end, so whoever starts one must set it before waiting for the end.
    void run() override {
        // The switch is the loop's whole body: a break leaves the switch, and the loop goes on
        // with the next report.
        for (const Report& r : script_) switch (r.kind) {
                case Report::ing:
                    emit macro_ing(r.a);
                    break;
                case Report::ing2:
                    emit macro_ing2(r.a);
                    break;
                case Report::err:
                    emit macro_err(r.a, r.b, r.c);
                    break;
                case Report::end:
                    emit macro_end(r.a, r.b);
                    break;
            }
        while (!release.load()) msleep(5);
    }

private:
    std::vector<Report> script_;
};

// Puts scripted threads behind the window's start. A test fills script_, starts a mode, reads the
// arguments kept in made_, spins the event loop to let the reports arrive, and then sets release
// on last_ to let the run end.
class MacroRun : public tovi::test::MacroWindow {
protected:
    // The order counts: the base makes the window, and the member must be signed in before the tab
    // is entered, because entry decides from the membership whether the start buttons are enabled.
    void SetUp() override {
        MacroWindow::SetUp();
        member(QDate::currentDate().addDays(3).toString(Qt::ISODate));
        use_maker();
        enter_tab();
    }
    // Ends a thread that a test left waiting, for example after a failed ASSERT. It has to be
    // joined before the base drops the window that started it.
    void TearDown() override {
        // A QPointer reads as null both when nothing was started and when the thread object has
        // been deleted after its run, so neither case is touched here.
        if (last_) {
            last_->release = true;
            last_->wait();
        }
        MacroWindow::TearDown();
    }
    // The maker is stored on the window, so a test that replaces window_ must call this again. The
    // lambda reads script_ at the start of a run, which lets tests fill it after SetUp.
    void use_maker() {
        window_->macro_thread_maker = [this](const QString& mode, const QStringList& files, const QString& settings,
                                             const std::optional<QStringList>& answers) {
            // Recorded before the thread is built, so the size of made_ tells how many starts got
            // past the window's own checks.
            made_.push_back({mode, files, settings, answers});
            last_ = new ScriptedThread(mode, files, settings, answers, script_);
            return last_;
        };
    }
    // Looked up through the base class, which serves push buttons, command links and check boxes
    // alike.
    QAbstractButton* start(const char* name) const { return w<QAbstractButton>(name); }
    QString log_text(const char* name) const { return w<QTextBrowser>(name)->toPlainText(); }
    // Runs the event loop until `done` holds (at most 5 s).
    template <class F>
    void until(F done) {
        // The condition is tested before each spin, so one that already holds costs no wait.
        // Running out of time is silent: a caller that depends on the condition has to check it
        // afterwards.
        for (int i = 0; i < 500 && !done(); ++i) tovi::test::spin(10);
    }

    // The arguments of one call to the maker. answers has no value in the document mode and holds
    // the explanation files in the explanation mode.
    struct Made {
        QString mode;
        QStringList files;
        QString settings;
        std::optional<QStringList> answers;
    };
    std::vector<Made> made_;
    std::vector<ScriptedThread::Report> script_;
    // Watches the newest thread without owning it, so it turns null when the window's side deletes
    // the thread.
    QPointer<ScriptedThread> last_;
};

// Each case leaves empty a list that its mode needs. The document mode does not make do with the
// two explanation lists, and the explanation mode needs both of its lists.
TEST_F(MacroRun, EmptyListsRefuseTheStart) {
    const struct {
        const char* mode;
        std::vector<std::pair<const char*, const char*>> filled;
    } cases[] = {
        {"문서", {{"listWidget_3", "/d/p.hwp"}, {"listWidget_4", "/d/e.hwp"}}},
        {"해설", {{"listWidget_3", "/d/p.hwp"}}},
        {"해설", {{"listWidget_4", "/d/e.hwp"}}},
    };
    for (const auto& c : cases) {
        // Without emptying the lists, the problem file of the second case and the explanation file
        // of the third would form a complete pair, and the third start would go ahead.
        window_->clear_hwp_list2();
        window_->clear_hwp_lists();
        for (const auto& [list, path] : c.filled) w<QListWidget>(list)->addItem(path);
        // Dropping the earlier boxes makes the size checked below count this case alone.
        seams_.boxes->shown.clear();
        window_->start_macro_process(QString::fromUtf8(c.mode));
        // An ASSERT, since the next lines index the first box and must not run on an empty list.
        ASSERT_EQ(seams_.boxes->shown.size(), 1u) << c.mode;
        EXPECT_EQ(seams_.boxes->shown[0].title, "안내");
        EXPECT_EQ(seams_.boxes->shown[0].text, "처리할 hwp 파일을 추가해주세요.");
        EXPECT_TRUE(made_.empty());
        EXPECT_TRUE(start("commandLinkButton_7")->isEnabled());
    }
}

// Follows one document run from the start through an error report to the end of its thread. An
// error report alone must not free the buttons, because the thread may still be working.
TEST_F(MacroRun, DocumentRunReportsAndGivesTheButtonsBackWhenTheThreadEnds) {
    // Seeded after SetUp has entered the tab, so finding this exact text in the thread's settings
    // shows that the start reads the store and does not rebuild the record from the form.
    seed({{"토비토비매크로", R"({"checkBox_31": false})"}});
    for (const char* p : {"/d/1.hwp", "/d/2.hwp"}) w<QListWidget>("listWidget_2")->addItem(p);
    // There is no end report, so the box that appears can come from the error alone, and the run
    // is still open after it.
    script_ = {{ScriptedThread::Report::ing, "폰트 작업 시작..."},
               {ScriptedThread::Report::ing, "문서정리 시작..."},
               {ScriptedThread::Report::err, "수식편집", "수식 편집 중 오류 발생1: 없음", ""}};
    // Kept to compare the complete set of flags after the run, which also catches a flag lost
    // while the window was switched to stay on top and back.
    const Qt::WindowFlags before = window_->windowFlags();
    window_->start_macro_process(QStringLiteral("문서"));
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].mode, "문서");
    EXPECT_EQ(made_[0].files, (QStringList{"/d/1.hwp", "/d/2.hwp"}));
    EXPECT_EQ(made_[0].settings, R"({"checkBox_31": false})");
    EXPECT_FALSE(made_[0].answers.has_value());
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(tovi::app::session().macro_thread.thread, last_.data());
    for (const char* b : {"commandLinkButton_7", "commandLinkButton_31"}) {
        EXPECT_FALSE(start(b)->isEnabled());
        EXPECT_EQ(start(b)->text(), "작업 중");
    }
    // Opened after the start but before the event loop spins, in time for the log line that comes
    // with the error report.
    tovi::log::Capture log;
    until([&] { return !seams_.boxes->shown.empty(); });
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].icon, tovi::app::BoxIcon::critical);
    EXPECT_EQ(seams_.boxes->shown[0].title, "수식편집");
    // Two progress lines were sent before the error and are gone, so the error replaces the text
    // of the log. The empty third argument of this report leads to textBrowser_9; the explanation
    // mode's name there leads to textBrowser_10.
    EXPECT_EQ(log_text("textBrowser_9"), "수식 편집 중 오류 발생1: 없음") << "the error is its log's only line";
    EXPECT_TRUE(log.contains("매크로 처리 오류: 수식 편집 중 오류 발생1: 없음"));
    EXPECT_FALSE(start("commandLinkButton_7")->isEnabled()) << "the run goes on after this report";
    EXPECT_EQ(start("commandLinkButton_7")->text(), "작업 중");

    // Entering the tab while it runs keeps the buttons.
    window_->on_tab_changed(0);
    // Entering the tab normally sets the start buttons from the membership, and this member may
    // start. During a run that step has to be held back, or a second run could be started.
    enter_tab();
    EXPECT_FALSE(start("commandLinkButton_31")->isEnabled());
    EXPECT_EQ(start("commandLinkButton_31")->text(), "작업 중");

    last_->release = true;
    // The thread notices release within one poll of about 5 ms, but the buttons come back through
    // the window, so the event loop has to run for it.
    until([&] { return start("commandLinkButton_7")->isEnabled(); });
    for (const char* b : {"commandLinkButton_7", "commandLinkButton_31"}) {
        EXPECT_TRUE(start(b)->isEnabled());
        EXPECT_EQ(start(b)->text(), "작업시작");
    }
    EXPECT_EQ(window_->windowFlags(), before);
    // The session's pointer may clear later than the buttons come back, so it gets a wait of its
    // own.
    until([&] { return !tovi::app::session().macro_thread; });
    EXPECT_FALSE(tovi::app::session().macro_thread) << "the ended thread is gone";
}

// The end report shows its box first and empties the logs after it, and the buttons still wait for
// the thread itself.
TEST_F(MacroRun, ExplanationRunEndsWithItsBoxAndEmptiesBothLogs) {
    // A file in the document mode's list, which must not turn up among the files of an explanation
    // run.
    w<QListWidget>("listWidget_2")->addItem("/d/other.hwp");
    w<QListWidget>("listWidget_3")->addItem("/d/p.hwp");
    w<QListWidget>("listWidget_4")->addItem("/d/e.hwp");
    // An older line in the log this run does not write to; the end report has to empty that one
    // too.
    w<QTextBrowser>("textBrowser_9")->append("이전 줄");
    script_ = {{ScriptedThread::Report::ing2, "해설 작업 시작..."},
               {ScriptedThread::Report::ing2, "미주 3개"},
               {ScriptedThread::Report::end, "해설 작업 완료", "/d/p.hwp 해설작업 완료되었습니다."}};
    // The box of the end report: what the logs held while it showed.
    QString shown_log;
    // Reads the log while the box is up, the one moment at which the finished lines can be seen
    // before they are emptied.
    seams_.boxes->hook = [&](const tovi::test::Box&) { shown_log = log_text("textBrowser_10"); };
    window_->start_macro_process(QStringLiteral("해설"));
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].files, QStringList{"/d/p.hwp"});
    EXPECT_EQ(made_[0].answers, QStringList{"/d/e.hwp"});
    EXPECT_EQ(made_[0].settings, "") << "nothing stored";
    // The condition is looked at between spins, so by the time the wait returns the handler has
    // finished both the box and the emptying of the logs.
    until([&] { return !seams_.boxes->shown.empty(); });
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].icon, tovi::app::BoxIcon::information);
    EXPECT_EQ(seams_.boxes->shown[0].title, "해설 작업 완료");
    EXPECT_EQ(shown_log, "해설 작업 시작...\n미주 3개");
    EXPECT_EQ(log_text("textBrowser_9"), "");
    EXPECT_EQ(log_text("textBrowser_10"), "");
    EXPECT_FALSE(start("commandLinkButton_7")->isEnabled()) << "until the thread has ended";
    last_->release = true;
    until([&] { return start("commandLinkButton_7")->isEnabled(); });
    EXPECT_EQ(start("commandLinkButton_31")->text(), "작업시작");
}

TEST_F(MacroRun, ErrorReportOfTheExplanationModeGoesToItsLog) {
    // Settings that are not JSON never stop the start: the thread reports them.
    seed({{"토비토비매크로", "설정 아님"}});
    w<QListWidget>("listWidget_3")->addItem("/d/p.hwp");
    w<QListWidget>("listWidget_4")->addItem("/d/e.hwp");
    // This line must survive: an error replaces the text of its own log, while an end report
    // empties both.
    w<QTextBrowser>("textBrowser_9")->append("문서 줄");
    // The third argument names the explanation mode and sends the error to textBrowser_10, where
    // it replaces the progress line before it.
    script_ = {{ScriptedThread::Report::ing2, "해설 작업 시작..."},
               {ScriptedThread::Report::err, "설정값 오류", "설정값이 없습니다. 설정값을 정해주세요.", "해설"}};
    window_->start_macro_process(QStringLiteral("해설"));
    ASSERT_EQ(made_.size(), 1u);
    // The text reaches the thread exactly as stored, with no parsing on the way.
    EXPECT_EQ(made_[0].settings, "설정 아님");
    until([&] { return !seams_.boxes->shown.empty(); });
    EXPECT_EQ(log_text("textBrowser_10"), "설정값이 없습니다. 설정값을 정해주세요.");
    EXPECT_EQ(log_text("textBrowser_9"), "문서 줄");
    last_->release = true;
    until([&] { return start("commandLinkButton_7")->isEnabled(); });
}

// The count of starts at the stand-in gateway: raised before the lists are
// looked at, and a start goes on when it cannot be read.
TEST_F(MacroRun, CounterRisesAtTheGatewayEvenForAnEmptyList) {
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    // A window gets its clients when it is built, so it is built anew. The maker and the tab entry
    // belonged to the window it replaces and are repeated for this one.
    clients_ = s.clients;
    window_ = make_window();
    use_maker();
    enter_tab();
    // Reads the member's counter past the window. A failed query or a missing row gives the text
    // "no row", so neither can pass for null, the value before the first counted start.
    const auto count = [&] {
        const auto rows = tovi::app::query(s.clients, "SELECT `매크로` FROM `태그토비토비노트회원` WHERE `id` = ?",
                                           Json::array({"demo"}));
        return rows && !rows->empty() ? (*rows)[0]["매크로"] : Json("no row");
    };
    EXPECT_TRUE(count().is_null());
    // No list holds a file, so this start ends in the notice box, yet the counter goes from null
    // to 1. The refused explanation start below takes it to 2.
    window_->start_macro_process(QStringLiteral("문서"));
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].text, "처리할 hwp 파일을 추가해주세요.");
    window_->start_macro_process(QStringLiteral("해설"));
    EXPECT_EQ(count(), 2);
    // Searches the recorded requests for the statement with its question marks still in place.
    const auto seen = s->requests("gateway");
    bool bound = false;
    for (const auto& r : seen)
        if (r.dump().find("UPDATE `태그토비토비노트회원` SET `매크로` = ? WHERE `id` = ?") != std::string::npos)
            bound = true;
    EXPECT_TRUE(bound) << "the values travel as parameters";

    // The gateway down: the start goes on without counting.
    s->mode({{"service", "gateway"}, {"mode", "status"}, {"status", 503}});
    // With a file listed the start is not refused, so a thread in made_ shows that the failed
    // count did not stop it; the two refused starts above made none.
    w<QListWidget>("listWidget_2")->addItem("/d/1.hwp");
    tovi::log::Capture log;
    window_->start_macro_process(QStringLiteral("문서"));
    EXPECT_TRUE(log.contains("매크로 사용 횟수를 읽지 못해 세지 않고 시작합니다"));
    EXPECT_EQ(made_.size(), 1u);
    last_->release = true;
    until([&] { return start("commandLinkButton_7")->isEnabled(); });
    tovi::test::leave_standins(s);
}

}  // namespace

namespace {

// Runs of the macro thread itself, on documents written by the in-memory
// layer, started from the tab.
class RealRun : public tovi::test::MacroWindow {
protected:
    // Uses the real thread on in-memory documents. It ends by itself, so this fixture needs no
    // release and no TearDown of its own.
    void SetUp() override {
        MacroWindow::SetUp();
        member(QDate::currentDate().addDays(3).toString(Qt::ISODate));
        // factory_ is a member of the fixture and so is still there when the base's TearDown drops
        // the window.
        window_->macro_thread_maker = [this](const QString& mode, const QStringList& files, const QString& settings,
                                             const std::optional<QStringList>& answers) {
            return new MacroProcessThread(mode, files, settings, answers, factory_);
        };
        enter_tab();
    }
    QString doc(const char* name) const { return QString::fromStdString((root_.path() / name).string()); }
    QAbstractButton* start(const char* name) const { return w<QAbstractButton>(name); }
    // a.hwp alone for the document mode, p.hwp with e.hwp for the explanation mode.
    void list_documents() {
        // Emptying first keeps a second call from listing the same documents twice.
        window_->clear_hwp_list2();
        window_->clear_hwp_lists();
        w<QListWidget>("listWidget_2")->addItem(doc("a.hwp"));
        w<QListWidget>("listWidget_3")->addItem(doc("p.hwp"));
        w<QListWidget>("listWidget_4")->addItem(doc("e.hwp"));
    }
    // Runs the event loop until the thread has ended and the buttons are back (at most 20 s).
    void until_ended() {
        // Relies on the start having disabled the button before it returns. Called without a run,
        // or after a refused start, it comes back at once.
        for (int i = 0; i < 2000 && !start("commandLinkButton_7")->isEnabled(); ++i) tovi::test::spin(10);
    }

    tovi::hwp::MemoryHwpFactory factory_;
};

TEST_F(RealRun, BothModesEndWithTheirBoxAndTheButtonsBack) {
    tovi::test::write_problem_document(doc("a.hwp"), 3);
    tovi::test::write_problem_document(doc("p.hwp"), 2);
    tovi::test::write_explanation_document(doc("e.hwp"), 2);
    // text is a QString because it contains the path of the temporary folder, known only at run
    // time.
    const struct {
        const char* mode;
        const char* log;
        const char* first_line;
        const char* title;
        QString text;
    } cases[] = {
        {"문서", "textBrowser_9", "문서 처리 시작 합니다...", "문서 작업 완료",
         doc("a.hwp") + " / 1문서작업 완료되었습니다."},
        {"해설", "textBrowser_10", "해설 작업 시작 합니다...", "해설 작업 완료",
         doc("p.hwp") + " 해설작업 완료되었습니다."},
    };
    for (const auto& c : cases) {
        list_documents();
        seams_.boxes->shown.clear();
        QString log_at_end;
        // Other boxes may come before the end box, so the log is taken only under the expected
        // title. It is read here because the log is empty once the box has been handled.
        seams_.boxes->hook = [&](const tovi::test::Box& box) {
            if (box.title == QString::fromUtf8(c.title)) log_at_end = w<QTextBrowser>(c.log)->toPlainText();
        };
        window_->start_macro_process(QString::fromUtf8(c.mode));
        // Checked before the event loop spins, so the label is set by the start itself and not by
        // a report.
        EXPECT_EQ(start("commandLinkButton_7")->text(), "작업 중") << c.mode;
        until_ended();
        ASSERT_TRUE(start("commandLinkButton_7")->isEnabled()) << c.mode << ": the thread ended";
        EXPECT_EQ(start("commandLinkButton_31")->text(), "작업시작");
        ASSERT_FALSE(seams_.boxes->shown.empty()) << c.mode;
        // The last box decides: had the run failed, its title and text would be printed with the
        // failed check.
        const auto& last = seams_.boxes->shown.back();
        EXPECT_EQ(last.icon, tovi::app::BoxIcon::information)
            << last.title.toStdString() << ": " << last.text.toStdString();
        EXPECT_EQ(last.title, QString::fromUtf8(c.title));
        EXPECT_EQ(last.text, c.text);
        EXPECT_TRUE(log_at_end.startsWith(QString::fromUtf8(c.first_line))) << log_at_end.toStdString();
        EXPECT_EQ(w<QTextBrowser>(c.log)->toPlainText(), "") << "the end report empties the logs";
        EXPECT_FALSE(window_->windowFlags() & Qt::WindowStaysOnTopHint) << c.mode;
        // The hook refers to log_at_end, which goes out of scope with this pass of the loop.
        seams_.boxes->hook = nullptr;
    }
}

}  // namespace

namespace {

// No window of this build shows the documents, so a run that does not save
// loses its work: a member without a record gets saving ticked, and the box of
// a run that saved nothing says so.
class SavingRun : public RealRun {
protected:
    // Runs one mode on fresh documents and returns the text of its end box.
    QString run_fresh(const char* mode) {
        // Takes away what an earlier run in the same test left, the kept originals above all, so
        // that a copy found afterwards belongs to this run. Removing a missing file is no error.
        for (const char* name : {"a.hwp", "p.hwp", "e.hwp", "a_원본.hwp", "p_원본.hwp", "e_원본.hwp"})
            std::filesystem::remove(root_.path() / name);
        tovi::test::write_problem_document(doc("a.hwp"), 3);
        tovi::test::write_problem_document(doc("p.hwp"), 2);
        tovi::test::write_explanation_document(doc("e.hwp"), 2);
        // Taken after writing and before the start, so the map holds the input of the latest run;
        // the next call overwrites it.
        for (const char* name : {"a.hwp", "p.hwp", "e.hwp"}) before_[name] = tovi::test::read_file(root_.path() / name);
        list_documents();
        seams_.boxes->shown.clear();
        window_->start_macro_process(QString::fromUtf8(mode));
        until_ended();
        EXPECT_TRUE(start("commandLinkButton_7")->isEnabled()) << mode << ": the thread ended";
        // Without a box the empty text makes the caller's comparison fail, where back() on an
        // empty list would be undefined.
        if (seams_.boxes->shown.empty()) return {};
        EXPECT_EQ(seams_.boxes->shown.back().icon, tovi::app::BoxIcon::information) << mode;
        return seams_.boxes->shown.back().text;
    }
    // A missing file gives "(none)", so presence and content can be checked with one comparison.
    std::string bytes(const char* name) const {
        const auto path = root_.path() / name;
        return std::filesystem::exists(path) ? tovi::test::read_file(path) : std::string("(none)");
    }
    std::map<std::string, std::string> before_;
};

TEST_F(SavingRun, WithNothingStoredTheFormTicksSavingAndRunsSaveBesideTheirOriginals) {
    EXPECT_TRUE(w<QAbstractButton>("checkBox_35")->isChecked()) << "작업 후 문서 저장";
    EXPECT_TRUE(w<QAbstractButton>("checkBox_33")->isChecked()) << "작업 후 두 문서 저장";
    EXPECT_FALSE(w<QAbstractButton>("checkBox_36")->isChecked()) << "closing stays as the form has it";
    EXPECT_FALSE(stored("토비토비매크로")) << "filling the form writes nothing";

    // The text stops after the completion line; a run that saved nothing adds a second line to it.
    EXPECT_EQ(run_fresh("문서"), doc("a.hwp") + " / 1문서작업 완료되었습니다.");
    EXPECT_NE(bytes("a.hwp"), before_["a.hwp"]) << "the jobs' result is on disk";
    EXPECT_EQ(bytes("a_원본.hwp"), before_["a.hwp"]) << "the original is kept byte for byte";

    // This call has removed the files of the document run and renewed before_, so the checks below
    // concern the explanation run alone.
    EXPECT_EQ(run_fresh("해설"), doc("p.hwp") + " 해설작업 완료되었습니다.");
    EXPECT_NE(bytes("p.hwp"), before_["p.hwp"]) << "the explanations are in the endnotes on disk";
    EXPECT_EQ(bytes("p_원본.hwp"), before_["p.hwp"]);
    EXPECT_EQ(bytes("e_원본.hwp"), before_["e.hwp"]);
}

TEST_F(SavingRun, AStoredChoiceNotToSaveIsKeptAndTheBoxSaysNothingWasSaved) {
    // The jobs are switched on and the two saving choices off, so there is work whose result could
    // have been saved.
    seed({{"토비토비매크로", R"({"해설저장": false, "문서저장": false, "checkBox_31": true, "checkBox_30": true,
                               "checkBox_28": true, "checkBox_29": true, "checkBox_32": true})"}});
    // The record was written after SetUp's entry, so the tab is entered again to bring it into the
    // form.
    enter_tab();
    EXPECT_FALSE(w<QAbstractButton>("checkBox_35")->isChecked());
    EXPECT_FALSE(w<QAbstractButton>("checkBox_33")->isChecked());
    // Each text names the check box that would save in that mode, and untouched lists the
    // documents the mode works on.
    const struct {
        const char* mode;
        QString text;
        std::vector<const char*> untouched;
    } cases[] = {
        {"문서",
         doc("a.hwp") + " / 1문서작업 완료되었습니다.\n작업 결과는 저장되지 않았습니다. 저장하려면 \"작업 후 문서 "
                        "저장\"을 켜고 다시 실행해 주세요.",
         {"a.hwp"}},
        {"해설",
         doc("p.hwp") + " 해설작업 완료되었습니다.\n작업 결과는 저장되지 않았습니다. 저장하려면 \"작업 후 두 문서 "
                        "저장\"을 켜고 다시 실행해 주세요.",
         {"p.hwp", "e.hwp"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_fresh(c.mode), c.text) << c.mode;
        // The documents must be unchanged byte for byte, and no copy of an original may appear
        // either.
        for (const char* name : c.untouched) EXPECT_EQ(bytes(name), before_[name]) << c.mode << " " << name;
        for (const char* name : {"a_원본.hwp", "p_원본.hwp", "e_원본.hwp"})
            EXPECT_EQ(bytes(name), "(none)") << c.mode << " " << name;
    }
}

}  // namespace
