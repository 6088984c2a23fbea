// The main road end to end: a job row in the stand-in database, its result on
// the stand-in web host, a conversion worker built from the job's options as
// the program builds it, run on its thread until it finishes. The saved
// document is opened again through the automation layer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/builder/hwpwork.h"
#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "platform/hwp/memory/memory_factory.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/core_state.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"
#include "tests/support/qt_app.h"
#include "tests/support/rhwp_check.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

using namespace tovi;
namespace fs = std::filesystem;

namespace {

// Initialising this variable registers the Qt environment before main runs the tests. GoogleTest
// owns the object from then on, so it must not be deleted here.
const auto* const qt_environment = ::testing::AddGlobalTestEnvironment(new tovi::test::QtEnvironment);

}  // namespace

// The main window's part of the column-count exchange, as the program plays it.
class ColumnOwner : public QObject {
    Q_OBJECT
public:
    // Not owned. run() sets it before the thread starts, because on_request writes the answer
    // straight into this worker.
    hwpwork* held = nullptr;
    bool answers = true;  // false: the notice is left unanswered
    bool proceed = true;
    std::vector<std::string> asked;

    // The worker emits its request from its own thread while this object lives in the test's
    // thread, so the call is queued and arrives only while the event loop in run() is turning.
    void on_request(QString 파일명, int 단, int 예측단) {
        asked.push_back(파일명.toStdString() + " " + std::to_string(단) + " " + std::to_string(예측단));
        if (!answers) return;
        // The answer is stored before the signal is sent: the worker goes on once it is woken and
        // must find the choice already in place.
        held->user_chose_to_proceed = proceed;
        emit column_choice_interaction_done();
    }

signals:
    void column_choice_interaction_done();
};

namespace {

using Events = std::vector<std::string>;

struct Job {
    std::string pdfid, 단, 파일명, 작업종류;
    int pages = 1;
};

class WorkerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        // Skipping returns from SetUp, so nothing below uses a null pointer. TearDown is still
        // called after a skip and therefore has its own check.
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
        s_->reseed();
        settings::Constants c;
        c.FTPUR = s_->var("TOVI_WEB_HOST");
        c.API_URL = s_->var("TOVI_GATEWAY_URL");
        c.API_KEY = s_->var("TOVI_GATEWAY_KEY");
        c.MATHPI = s_->var("TOVI_WEB_HOST");  // the image host's pictures, served by the web stand-in
        clients_ = Clients::from_settings(c, s_->var("TOVI_STANDIN_CA"), data_folder());
        tovi::test::reset_core_state();
        // Set after the reset, so that the reset cannot undo it. The tests that reset in
        // mid-course repeat both steps in this order.
        core::set_tovi_path(out_.path().string());
    }
    void TearDown() override {
        if (!s_) return;
        tovi::test::reset_core_state();
        s_->reset();
    }

    // The job's row as the program's conversion page reads it.
    Job row(const std::string& pdfid) const {
        const auto rows = clients_.gateway->query(
            "SELECT `pdfid`,`단`,`파일명`,`작업종류`,`페이지` FROM `태그토비토비노트작업목록` where `pdfid`=?",
            Json::array({pdfid}));
        // No answer and an answer without rows are different failures, and the message keeps them
        // apart, so that an unreachable gateway is not taken for missing seed data.
        if (!rows || rows->empty())
            throw std::runtime_error("no job row " + pdfid + (rows ? " (no rows)" : " (no answer)"));
        const Json& r = (*rows)[0];
        return {r["pdfid"].get<std::string>(), r["단"].get<std::string>(), r["파일명"].get<std::string>(),
                r["작업종류"].get<std::string>(), r["페이지"].get<int>()};
    }

    // The 41 values as the program's conversion start fills them.
    static HwpJobOptions options_for(const Job& job, int 행수) {
        HwpJobOptions o;
        o.행수 = 행수;
        o.pdfid = job.pdfid;
        o.단 = job.단;
        o.fontz = 10;
        o.시작페이지 = job.작업종류 == "이미지" ? "0" : "1";
        o.끝페이지 = std::to_string(job.pages);
        o.미주 = 1;
        o.용지크기 = "a4";
        o.용지방향 = "세로";
        o.h단 = "2";
        o.파일명 = job.파일명;
        o.수수 = 1;
        o.기본글크 = 10;
        // A background job closes Hangul when it is done, which is why the first test finds
        // exactly one Quit() in the journal.
        o.백실 = true;
        o.이해d = 200;
        o.수식글꼴 = "HancomEQN";
        o.그중 = false;
        o.자동실행 = false;
        o.자동종료 = false;
        o.작업종류 = job.작업종류;
        o.oen = false;
        o.sp = 3;
        o.rm = "[문서기준]";
        o.행렬정렬 = "중앙정렬";
        SpacingTable t;
        for (const char* k : {",1", ",2", "#1", "#2", "&1", "&2",  "(1",  "(2",  ")1",  ")2", "{1", "{2",    "}1",
                              "}2", "[1", "[2", "]1", "]2", "m(1", "m(2", "m)1", "m)2", "|1", "|2", "math1", "math2"})
            t[k] = "";
        o.띄 = t;
        return o;
    }

    // Runs the worker until its thread finishes; the signals in order.
    Events run(hwpwork& w, ColumnOwner* owner = nullptr, const std::function<void()>& while_running = {}) {
        Events events;
        // These lambdas have no receiver object, so they run directly in the emitting thread.
        // Signals sent while the job runs thus fill events from the worker's thread, and the list
        // must not be read before that thread has ended.
        QObject::connect(&w, &hwpwork::relu, [&](QString r, QString f, QString id, int row) {
            events.push_back("relu " + r.toStdString() + " " + f.toStdString() + " " + id.toStdString() + " " +
                             std::to_string(row));
        });
        QObject::connect(&w, &hwpwork::relu2, [&](QString k, QString text, QString, int) {
            events.push_back("relu2 " + k.toStdString() + ": " + text.toStdString());
        });
        QObject::connect(&w, &hwpwork::wopr, [&](QString pr, int row) {
            events.push_back("wopr " + pr.toStdString() + " " + std::to_string(row));
        });
        if (owner) {
            owner->held = &w;
            // With the owner as receiver the call is queued to the owner's thread instead, so the
            // worker can wait for its answer without blocking the loop that delivers it.
            QObject::connect(&w, &hwpwork::request_column_choice, owner, &ColumnOwner::on_request);
        }
        QEventLoop loop;
        // Connected before start(), so that even a job which finishes at once cannot slip past the
        // loop.
        QObject::connect(&w, &QThread::finished, &loop, &QEventLoop::quit);
        // A limit of one minute for a worker that hangs: the loop ends anyway, and the wait below
        // then reports the failure.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        w.start();
        // The delay of 300 ms gives the worker time to reach its wait, so that the action meets a
        // running job.
        if (while_running) QTimer::singleShot(300, while_running);
        loop.exec();
        EXPECT_TRUE(w.wait(5000)) << "the worker did not finish";
        // Delivers calls that were still queued for this thread when the loop ended.
        QCoreApplication::processEvents();
        return events;
    }

    fs::path saved_file() const {
        const fs::path folder = out_.path() / "토비토비완료";
        std::vector<fs::path> files;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
        // A second file would mean that a job left something behind or saved twice. With exactly
        // one, the order in which the folder is listed does not matter.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    // The saved file as the layer reads it back, after our validator and
    // the independent reader have looked at it.
    static hwp::mem::Document reopen(const fs::path& path) {
        hwp::MemoryHwp again;
        EXPECT_TRUE(again.Open(path.string(), "HWP", ""));
        EXPECT_EQ(test::validation_report(test::read_file(path)), "") << path;
        // The independent reader is optional. Where it is not installed, reading the file back and
        // the validator still apply.
        if (test::reader_installed()) test::expect_reader_agrees(again.document(), path, path.string());
        return again.document();
    }

    static std::vector<std::string> scripts(const hwp::mem::Document& doc) {
        std::vector<std::string> out;
        for (const auto& c : doc.controls)
            if (const auto* eq = std::get_if<hwp::mem::Equation>(&c.data)) out.push_back(eq->script);
        return out;
    }
    static int count_endnotes(const hwp::mem::Document& doc) {
        int n = 0;
        for (const auto& c : doc.controls) n += std::holds_alternative<hwp::mem::Endnote>(c.data) ? 1 : 0;
        return n;
    }

    const tovi::test::Standins* s_ = nullptr;
    Clients clients_ = Clients::offline();
    tovi::test::TempDir out_;
    // Must stay declared before factory_: members are initialised in the order of declaration, and
    // the factory's probe is built from this journal.
    std::shared_ptr<hwp::Journal> journal_ = std::make_shared<hwp::Journal>();
    hwp::MemoryHwpFactory factory_{hwp::Probe{journal_, nullptr}};
};

std::size_t position(const std::string& text, const std::string& needle) { return text.find(needle); }

TEST_F(WorkerEndToEnd, TwoColumnExamBecomesASavedDocument) {
    const Job job = row("e2e-exam-0101");
    hwpwork w(nullptr, options_for(job, 4), clients_, factory_);
    // The path is already there before the thread starts, because the constructor asks the gateway
    // for it.
    EXPECT_EQ(w.경로, std::optional<std::string>("/home/demo/문서/2학기 중간고사.pdf"));
    const Events events = run(w);

    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "relu 성공 2학기 중간고사.pdf e2e-exam-0101 4");
    EXPECT_EQ(events.front(), "wopr 0% 4");
    // Written as i + 1 < size, because size - 1 would wrap on an empty list. Everything before the
    // last event has to be progress.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].rfind("wopr ", 0), 0u) << events[i];

    const fs::path file = saved_file();
    EXPECT_EQ(file.filename().string().rfind("2학기 중간고사_", 0), 0u) << file;
    EXPECT_TRUE(file.filename().string().ends_with("_1.hwp")) << file;
    const hwp::mem::Document doc = reopen(file);
    EXPECT_EQ(doc.page.columns, 2);
    EXPECT_FALSE(doc.page.landscape);
    const std::string text = test::dump(doc);
    // The groups in page and column order.
    std::size_t last = 0;
    for (const char* piece :
         {"다음 식의 값은?", "두 근의 합은?", "의 값을 구하시오.", "에 대하여", "둘째항을 구하시오."}) {
        const std::size_t at = position(text, piece);
        ASSERT_NE(at, std::string::npos) << piece << "\n" << text;
        // Each piece must be found at or after the one before it. Since find gives the first
        // occurrence, a group typed too early breaks the chain.
        EXPECT_GE(at, last) << piece << "\n" << text;
        last = at;
    }
    EXPECT_NE(text.find("<col>"), std::string::npos) << text;
    EXPECT_EQ(count_endnotes(doc), 5);
    const auto eqs = scripts(doc);
    EXPECT_GE(eqs.size(), 5u);
    bool fraction = false;
    // "over" is the fraction word of Hangul's equation script, so one script that holds it shows
    // that a fraction was translated and not typed as plain text.
    for (const auto& s : eqs) fraction = fraction || s.find("over") != std::string::npos;
    EXPECT_TRUE(fraction) << text;
    // Background run: Hangul was closed and the thread's automation use ended.
    EXPECT_EQ(journal_->lines_starting("Quit()").size(), 1u);
    EXPECT_EQ(journal_->lines_starting("uninitialize_thread").size(), 1u);
    // The job raised the counter once from its reset state, which agrees with the "_1" at the end
    // of the file name.
    EXPECT_EQ(core::g_작업n(), 1);
}

TEST_F(WorkerEndToEnd, ExamWithAFigureAndATableIsTypedCompletely) {
    const Job job = row("e2e-figure-0105");
    hwpwork w(nullptr, options_for(job, 5), clients_, factory_);
    const Events events = run(w);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "relu 성공 그림과 표.pdf e2e-figure-0105 5");

    const hwp::mem::Document doc = reopen(saved_file());
    const std::string text = test::dump(doc);
    std::size_t last = 0;
    for (const char* piece : {"그림의 삼각형", "[pic:", "[tbl:2x2]", "평균을 구하시오."}) {
        const std::size_t at = position(text, piece);
        ASSERT_NE(at, std::string::npos) << piece << "\n" << text;
        EXPECT_GE(at, last) << piece << "\n" << text;
        last = at;
    }
    // The figure is the host's cut of the page picture, at its share of the page width.
    const auto& pic = test::nth<hwp::mem::Picture>(doc);
    // The cut is 150 of the page picture's 1200 pixels, on a page 2100 tenths of a millimetre
    // wide: 150 * 2100 / 1200 = 262.5 tenths, or 26.25 mm. The tolerance covers the rounding to
    // the file's own units.
    EXPECT_NEAR(pic.width_mm, 150 * 2100.0 / 1200 / 10, 0.01);  // the file keeps HWP units
    EXPECT_FALSE(pic.bytes.empty());
    bool asked = false;
    for (const auto& r : s_->requests("web")) {
        // The whole request list is searched, because the job makes other requests to the same
        // host.
        asked = asked || r["path"].get<std::string>().starts_with("/pages/exam-1.jpg?height=100&width=150");
    }
    EXPECT_TRUE(asked);
    // The table's cells hold their text.
    for (const auto& c : doc.controls) {
        if (const auto* t = std::get_if<hwp::mem::Table>(&c.data)) {
            std::string cells;
            // Cells are read in the table's own order, by slot. The bar keeps the texts of
            // neighbouring cells from running together into a false match.
            for (int slot : t->cell_order())
                cells += test::dump(doc, t->cells[static_cast<std::size_t>(slot)].list) + "|";
            EXPECT_NE(cells.find("이름"), std::string::npos) << cells;
            EXPECT_NE(cells.find("90"), std::string::npos) << cells;
        }
    }
    // A piece left out would still end in success with only a notice, so the result event alone
    // does not prove completeness.
    EXPECT_EQ(w.skipped_pieces(), 0);
}

TEST_F(WorkerEndToEnd, LiteJobTypesPlainTextWithoutEquations) {
    // Lite mode has to be set before the worker is built: the check after the constructor shows
    // that the job type in the options is not taken over.
    core::set_lite_mode(true);
    const Job job = row("e2e-lite-0102");
    hwpwork w(nullptr, options_for(job, 1), clients_, factory_);
    EXPECT_FALSE(w.작업종류.has_value());
    const Events events = run(w);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "relu 성공 라이트 중간고사.pdf e2e-lite-0102 1");
    const hwp::mem::Document doc = reopen(saved_file());
    EXPECT_TRUE(scripts(doc).empty());
    const std::string text = test::dump(doc);
    EXPECT_NE(text.find("다음 식의 값은?"), std::string::npos) << text;
    // The dollar signs that enclose formulas must not be left in the text when no equations are
    // made.
    EXPECT_EQ(text.find('$'), std::string::npos) << text;
}

TEST_F(WorkerEndToEnd, ImageJobTypesItsOneTextWithoutProgress) {
    const Job job = row("e2e-image-0103");
    hwpwork w(nullptr, options_for(job, 2), clients_, factory_);
    const Events events = run(w);
    EXPECT_EQ(events, Events{"relu 성공 그림 풀이.pdf e2e-image-0103 2"});
    const hwp::mem::Document doc = reopen(saved_file());
    const std::string text = test::dump(doc);
    EXPECT_NE(text.find("의 넓이를 구하시오."), std::string::npos) << text;
    EXPECT_LT(text.find("넓이"), text.find("다음 값을 구하시오.")) << text;
    EXPECT_FALSE(scripts(doc).empty());
}

TEST_F(WorkerEndToEnd, ColumnNoticeAnsweredByTheOwner) {
    for (bool proceed : {true, false}) {
        // SetUp runs once for both answers, so the core state, the output path, the saved file and
        // the journal are all put back by hand for each round.
        tovi::test::reset_core_state();
        core::set_tovi_path(out_.path().string());
        fs::remove_all(out_.path() / "토비토비완료");
        const Job job = row("e2e-onecol-0104");
        hwpwork w(nullptr, options_for(job, 3), clients_, factory_);
        ColumnOwner owner;
        owner.proceed = proceed;
        w.main_window = &owner;
        journal_->clear();
        const Events events = run(w, &owner);
        EXPECT_EQ(owner.asked, (Events{"한단 문제.pdf 2 0"}));
        if (proceed) {
            EXPECT_EQ(events.back(), "relu 성공 한단 문제.pdf e2e-onecol-0104 3");
        } else {
            // The refusal is the only event: no progress is sent, and the thread's automation use
            // never begins.
            EXPECT_EQ(events, Events{"relu 단 한단 문제.pdf e2e-onecol-0104 3"});
            EXPECT_TRUE(journal_->lines_starting("initialize_thread").empty());
        }
    }
}

TEST_F(WorkerEndToEnd, StoppingTheWorkerEndsAnUnansweredWait) {
    const Job job = row("e2e-onecol-0104");
    hwpwork w(nullptr, options_for(job, 3), clients_, factory_);
    ColumnOwner owner;
    owner.answers = false;
    w.main_window = &owner;
    // The owner receives the question but stays silent. Stopping the worker is what ends the wait;
    // otherwise the loop would run to its one-minute limit.
    const Events events = run(w, &owner, [&] { w.stop(); });
    EXPECT_EQ(owner.asked.size(), 1u);
    // The flag stays set, so the job goes on.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "relu 성공 한단 문제.pdf e2e-onecol-0104 3");
}

TEST_F(WorkerEndToEnd, LiteWorkerStoppedBeforeItsJobRunsNone) {
    core::set_lite_mode(true);
    const Job job = row("e2e-lite-0102");
    hwpwork w(nullptr, options_for(job, 1), clients_, factory_);
    // Stopped before it is started, a lite worker takes no job at all: it sends no signals, not
    // even an outcome, and creates no folder.
    w.stop();
    const Events events = run(w);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(fs::exists(out_.path() / "토비토비완료"));
}

TEST_F(WorkerEndToEnd, MissingResultFailsTheJobBeforeHangul) {
    Job job = row("e2e-exam-0101");
    // The id is changed after a real row has been read, so the options are complete but no result
    // exists under this id. The path query finds nothing either and leaves an empty path.
    job.pdfid = "e2e-missing-0199";
    hwpwork w(nullptr, options_for(job, 5), clients_, factory_);
    EXPECT_EQ(w.경로, std::optional<std::string>(""));
    const Events events = run(w);
    EXPECT_EQ(events, Events{"relu 실패 2학기 중간고사.pdf e2e-missing-0199 5"});
    // Not a single automation call is made, because the result is fetched before Hangul is
    // started.
    EXPECT_TRUE(journal_->lines().empty());
}

TEST_F(WorkerEndToEnd, JobPathQueryIsBoundedByTheGatewayTimeOut) {
    // Two bytes a second never stalls for five seconds and never ends in time.
    s_->mode(
        {{"service", "gateway"}, {"mode", "drip"}, {"seconds", 0.5}, {"body", R"([{"경로": "/문서/늦은 답.pdf"}])"}});
    // Written by hand, because row() would itself go through the gateway that has just been slowed
    // down.
    const Job job{"e2e-exam-0101", "2", "2학기 중간고사.pdf", "pdf", 2};
    const auto began = std::chrono::steady_clock::now();
    hwpwork w(nullptr, options_for(job, 1), clients_, factory_);
    const auto took = std::chrono::steady_clock::now() - began;
    // The body is 38 bytes in UTF-8, so at two bytes a second it would take about 19 seconds.
    // Returning within 7 shows that the total time is bounded, not just the pause between bytes.
    EXPECT_LT(took, std::chrono::seconds(7));
    EXPECT_EQ(w.경로, std::optional<std::string>(""));
    // The choice starts as true, which is why a wait that ends without an answer lets the job go
    // on.
    EXPECT_TRUE(w.user_chose_to_proceed);
}

}  // namespace

#include "worker_e2e_test.moc"
