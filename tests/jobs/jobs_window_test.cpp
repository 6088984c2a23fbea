// The jobs area of the main window on the stand-ins, with the workers
// replaced by a factory that records what it was asked and lets the test
// play the workers' signals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/mainwin/gateway.h"
#include "app/mainwin/window.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"
#include "tests/support/clients.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

using tovi::app::session;
using tovi::app::WindowClass;
using json = nlohmann::json;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

using tovi::test::idle_worker;

// Stands in for the threads behind upload, polling and conversion. Each start stores its arguments
// and callbacks and hands back an idle worker, so the window believes something runs while the
// test decides when a callback fires. The vectors grow with each start, so a reference into one is
// valid only until the next start of that kind.
class FakeWorkers final : public tovi::app::WorkerFactory {
public:
    struct Upload {
        tovi::app::UploadArgs args;
        tovi::app::UploadSlots cb;
        tovi::app::WorkerHandle handle;
    };
    struct Poller {
        tovi::app::PollerArgs args;
        tovi::app::PollerSlots cb;
        tovi::app::WorkerHandle handle;
    };
    struct Conversion {
        tovi::HwpJobOptions options;
        tovi::app::ConversionSlots cb;
        tovi::app::WorkerHandle handle;
        // Shared between this record and the setter handed to the window. The record is moved into
        // the vector after the setter is made, so the flag needs an address of its own for the
        // setter's answer to reach the test.
        std::shared_ptr<bool> proceed = std::make_shared<bool>(true);
    };
    std::vector<Upload> uploads;
    std::vector<Poller> pollers;
    std::vector<Conversion> conversions;

    tovi::app::WorkerHandle start_upload(QObject*, const tovi::Clients&, const tovi::app::UploadArgs& a,
                                         tovi::app::UploadSlots cb) override {
        uploads.push_back({a, std::move(cb), idle_worker()});
        return uploads.back().handle;
    }
    tovi::app::WorkerHandle start_poller(QObject*, const tovi::Clients&, const tovi::app::PollerArgs& a,
                                         tovi::app::PollerSlots cb) override {
        pollers.push_back({a, std::move(cb), idle_worker(true)});
        return pollers.back().handle;
    }
    tovi::app::ConversionHandle start_conversion(QObject*, const tovi::Clients&, const tovi::HwpJobOptions& o,
                                                 tovi::app::ConversionSlots cb) override {
        Conversion c{o, std::move(cb), idle_worker()};
        tovi::app::ConversionHandle h{c.handle, [p = c.proceed](bool yes) { *p = yes; }};
        conversions.push_back(std::move(c));
        return h;
    }
    // Idle workers run until they are told to stop, so each one still running is stopped and
    // waited for, at most 2 seconds, before the handles go away.
    ~FakeWorkers() override {
        auto end = [](tovi::app::WorkerHandle& h) {
            if (h.running()) {
                h.stop();
                h.thread->wait(2000);
            }
        };
        for (auto& x : uploads) end(x.handle);
        for (auto& x : pollers) end(x.handle);
        for (auto& x : conversions) end(x.handle);
    }
};

// What the conversion start asked of the outside services, in order.
struct Journal {
    std::mutex m;
    std::vector<std::string> lines;
    void add(std::string line) {
        // The journaling clients are called through const methods and may be shared between
        // threads, so adding a line takes the lock to keep the order and the vector intact.
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(std::move(line));
    }
};

class JournalWeb final : public tovi::WebHost {
public:
    JournalWeb(const tovi::WebHost& base, std::shared_ptr<Journal> j) : WebHost(base.settings()), j_(std::move(j)) {}
    tovi::web::Response save_json_data(const SaveRequest& r) const override {
        j_->add("store " + r.pdfid);
        return WebHost::save_json_data(r);
    }
    tovi::web::Response get(std::string_view path, long a, long b, std::size_t c) const override {
        j_->add("web GET " + std::string(path));
        return WebHost::get(path, a, b, c);
    }

private:
    std::shared_ptr<Journal> j_;
};

class JournalOcr final : public tovi::OcrService {
public:
    // Within the minute the conversion start allows its fall-back download.
    static tovi::OcrSettings minute(tovi::OcrSettings s) {
        s.result_timeout_ms = 60000;
        return s;
    }
    // The settings are adjusted while the base class is being built, which is why minute is
    // static: no member of this object exists yet at that point.
    JournalOcr(const tovi::OcrService& base, std::shared_ptr<Journal> j)
        : OcrService(minute(base.settings())), j_(std::move(j)) {}
    tovi::web::Response result(const std::string& id) const override {
        j_->add("ocr GET " + id);
        return OcrService::result(id);
    }

private:
    std::shared_ptr<Journal> j_;
};

class JournalSftp final : public tovi::SftpStore {
public:
    JournalSftp(const tovi::SftpStore& base, std::shared_ptr<Journal> j)
        : SftpStore(base.settings()), j_(std::move(j)) {}
    void upload(const std::string& local, const std::string& remote, const std::string& host, int port,
                const std::string& user, const std::string& pass, const std::string& dir) const override {
        // The journal holds the folder and remote name but no user or password, so a failed
        // comparison prints neither.
        j_->add("sftp put " + dir + "/" + remote);
        SftpStore::upload(local, remote, host, port, user, pass, dir);
    }

private:
    std::shared_ptr<Journal> j_;
};

class Jobs : public ::testing::Test {
protected:
    void SetUp() override {
        standins_ = tovi::test::use_standins();
        // The skip returns from this method only and leaves s_ null. TearDown still runs, and a
        // derived SetUp continues after its call to this one, so both must cope with that state.
        if (!standins_) GTEST_SKIP() << "stand-ins are not running";
        s_ = standins_.standins;
        session().reset_member();
        auto& st = session();
        st.id = u("demo");
        st.고유번호 = 1001;
        st.포인트 = 3000;
        // Finished files go to the test's temporary folder, never to the folder of a real user.
        st.토비토비완료 = QString::fromStdString(home_.path().string());
        st.FTPUR = QString::fromStdString(s_->var("TOVI_WEB_HOST"));
        st.SITE_URL = QStringLiteral("https://") + st.FTPUR;
        // The job area takes its result store from this configuration. "results" is the folder
        // under the SFTP root where the tests place and look for stored results.
        st.config = tovi::app::Json{{"SFTPUR", s_->var("TOVI_SFTP_HOST")},
                                    {"FTPPR", s_->var("TOVI_SFTP_PORT")},
                                    {"SFTPUSER", s_->var("TOVI_SFTP_USER")},
                                    {"SFTPPASS", s_->var("TOVI_SFTP_PASS")},
                                    {"SFTPPH2", "results"}};
        make_window(clients());
    }
    // The window on `c`; a window keeps its clients for its whole life.
    void make_window(const tovi::Clients& c) {
        // The old window is destroyed before the new one is built, so two windows never share the
        // session or the seams at the same time.
        window_.reset();
        window_ = std::make_unique<WindowClass>(nullptr, nullptr, c, seams_.window());
        // The recording factory goes in before the test triggers anything, so no real worker is
        // started by a test that keeps it.
        window_->workers = workers_;
        gateway_ = c;
    }
    void TearDown() override {
        window_.reset();
        session().reset_member();
        session().config = tovi::app::Json::object();
        tovi::test::leave_standins(standins_);
    }

    tovi::Clients clients(const std::string& host_key = "") const {
        tovi::settings::Constants c = tovi::test::standin_settings(*s_);
        if (!host_key.empty()) c.SFTP_HOST_KEY = host_key;
        return tovi::Clients::from_settings(c, s_->var("TOVI_STANDIN_CA"), tovi::data_folder());
    }
    // The window's Json and the test's json are handled as separate types, so parameters and
    // answers cross over as text. A query without an answer yields null, not an empty array.
    json rows(const std::string& sql, const json& params = json::array()) const {
        const auto r = tovi::app::query(gateway_, sql, tovi::app::Json::parse(params.dump()));
        return r ? json::parse(r->dump()) : json();
    }
    void write(const std::string& sql, const json& params) const {
        tovi::app::mysqll_any(gateway_, sql, tovi::app::Json::parse(params.dump()));
    }
    json job(int serial) const {
        return rows("SELECT * FROM `태그토비토비노트작업목록` WHERE `일련` = ?", json::array({serial}))[0];
    }
    // Adds a job of demo with 2 pages, column count 2 and no state. The serial comes from the
    // highest number in the table, which is the new row as long as nothing else inserts in
    // between. The window shows the row only after a reload.
    int add_job(const std::string& pdfid, const std::string& name, const std::string& kind, long long size = 0) const {
        write(
            "INSERT INTO `태그토비토비노트작업목록` (`id`, `회원고유번호`, `pdfid`, `단`, `파일명`, `작업일`, "
            "`작업종류`, "
            "`페이지`, `작업용량`) VALUES ('demo', 1001, ?, '2', ?, '2026-03-01', ?, 2, ?)",
            json::array({pdfid, name, kind, size}));
        return rows("SELECT MAX(`일련`) AS `n` FROM `태그토비토비노트작업목록`")[0]["n"].get<int>();
    }
    QTableWidget* table() const { return window_->w<QTableWidget>(QStringLiteral("tableWidget")); }
    // Column 8 holds the job's serial, the only sure way to find a row, since names repeat and
    // positions shift with each new job. Gives -1 when the job is not on the current page.
    int row_of(int serial) const {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 8) && table()->item(r, 8)->text() == QString::number(serial)) return r;
        return -1;
    }
    // A missing cell and a blank one both read as empty text, so a test that needs the row to
    // exist checks row_of first.
    QString cell(int row, int col) const {
        auto* i = table()->item(row, col);
        return i ? i->text() : QString();
    }
    QString label(const char* name) const { return window_->w<QLabel>(QString::fromLatin1(name))->text(); }
    // The last argument decides about edits: 0 only loads the page, while the editing tests pass 1
    // to have the changed cell saved first.
    void reload() { window_->tablere(u("demo"), 1001, 0, 0); }
    // The texts come in the order the boxes were shown. Calling back() on the result requires that
    // at least one box appeared.
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : seams_.boxes->shown) out.push_back(b.text.toStdString());
        return out;
    }

    tovi::test::StandinClients standins_;
    const tovi::test::Standins* s_ = nullptr;
    tovi::Clients gateway_ = tovi::Clients::offline();
    tovi::test::FakeSeams seams_;
    tovi::test::TempDir home_;
    // Points the registry at a file in home_, so it must be declared after home_. Members are
    // destroyed in reverse order, so the window goes before the workers, the registry setting and
    // the folder it depends on.
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
    std::shared_ptr<FakeWorkers> workers_ = std::make_shared<FakeWorkers>();
    std::unique_ptr<WindowClass> window_;
};

// ---- job table -------------------------------------------------------------

TEST_F(Jobs, PageShowsTheMembersJobsOfTheModeWithTheirCosts) {
    const int sized = add_job("jobs-sized-0201", "크기.pdf", "pdf", 123456);
    // The helper writes 2 pages, so the row is raised to 12 to match the worked prices: 2,565
    // against 487, a saving of 2,078.
    write("UPDATE `태그토비토비노트작업목록` SET `페이지` = 12 WHERE `일련` = ?", json::array({sized}));
    const int lite = add_job("jobs-lite-0202", "라이트.pdf", "pdf");
    // This value is what makes a job a lite one. The normal list takes rows where the column is
    // null or empty.
    write("UPDATE `태그토비토비노트작업목록` SET `수식제외` = '제외' WHERE `일련` = ?", json::array({lite}));
    reload();
    ASSERT_GE(row_of(sized), 0);
    EXPECT_EQ(row_of(lite), -1) << "a lite job stays out of the normal list";
    const int r = row_of(sized);
    EXPECT_EQ(cell(r, 1), u("크기.pdf"));
    EXPECT_EQ(cell(r, 3), u("12"));
    EXPECT_EQ(cell(r, 5), u("123,456"));
    EXPECT_EQ(cell(r, 6), u("2,565 vs 487"));
    EXPECT_EQ(cell(r, 7), u("2,078P"));
    EXPECT_EQ(table()->horizontalHeaderItem(6)->text(), u("일반vs토비토비멤버"));
    EXPECT_EQ(row_of(sized), 0) << "newest first";
    EXPECT_EQ(session().tup, 1);
    // The seeded failed conversion and the one never converted.
    const int done = row_of(7);
    ASSERT_GE(done, 0);
    EXPECT_EQ(cell(done, 9), u("완료"));
    EXPECT_EQ(cell(row_of(3), 9), QString());
    EXPECT_EQ(cell(row_of(1), 6), QString()) << "no size, no comparison";

    // The mode only selects which jobs are read, so the switch shows after the next reload. Both
    // directions are checked: each list must leave out the other's jobs.
    session().is_lite_mode = true;
    reload();
    EXPECT_EQ(row_of(lite), 0);
    EXPECT_EQ(row_of(3), -1) << "a normal job stays out of the lite list";
}

TEST_F(Jobs, PagingStopsAtPageOneAndCountsTheLastPageByMode) {
    auto* page = window_->w<QLabel>(QStringLiteral("label_55"));
    // Counted with the condition of the normal list, so seeded lite jobs do not distort the
    // filling up to 30. The seed must hold no more than 30 normal jobs for the page numbers below
    // to come out.
    const int seeded = rows(
                           "SELECT COUNT(*) AS `n` FROM `태그토비토비노트작업목록` WHERE `id` = 'demo' AND "
                           "(`수식제외` IS NULL OR `수식제외` = '')")[0]["n"]
                           .get<int>();
    for (int i = seeded; i < 30; ++i) add_job("jobs-page-" + std::to_string(i), "p.pdf", "pdf");
    window_->nexf(u("demo"), 1001);
    EXPECT_EQ(page->text(), u("2")) << "30 jobs make two pages";
    EXPECT_EQ(table()->rowCount(), 15);
    add_job("jobs-page-31", "p.pdf", "pdf");
    // Jumping to the end counts the jobs afresh: 31 jobs make two full pages and a third with a
    // single row.
    window_->nexf(u("demo"), 1001);
    EXPECT_EQ(page->text(), u("3"));
    EXPECT_EQ(table()->rowCount(), 1);
    window_->nex();
    EXPECT_EQ(page->text(), u("4"));
    EXPECT_EQ(table()->rowCount(), 0) << "past the end: an empty page";
    window_->prref();
    EXPECT_EQ(page->text(), u("1"));
    window_->prre();
    EXPECT_EQ(page->text(), u("1")) << "no page before the first";
}

TEST_F(Jobs, EditedRowKeepsOnlyColumnCountsOneToFour) {
    reload();
    const int r = row_of(3);
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"3", "3"}, {"7", "3"}, {"x", "3"}, {"4", "4"}};
    for (const auto& c : cases) {
        // The row is looked up again for each step because saving reloads the table and replaces
        // its items.
        table()->setCurrentCell(row_of(3), 2);
        table()->item(row_of(3), 2)->setText(u(c.typed));
        window_->tablere(u("demo"), 1001, 0, 1);
        EXPECT_EQ(job(3)["단"], c.stored) << c.typed;
    }
    (void)r;
}

TEST_F(Jobs, RenamingADeletedJobBringsTheOldNameBack) {
    write("UPDATE `태그토비토비노트작업목록` SET `파일명` = '삭제자료', `오류` = '삭제' WHERE `일련` = 3",
          json::array());
    reload();
    table()->setCurrentCell(row_of(3), 1);
    table()->item(row_of(3), 1)->setText(u("새 이름.pdf"));
    window_->tablere(u("demo"), 1001, 0, 1);
    // The refusal has to hold in two places: the database keeps the old name, and the reloaded
    // cell no longer shows the typed one.
    EXPECT_EQ(job(3)["파일명"], "삭제자료");
    EXPECT_EQ(cell(row_of(3), 1), u("삭제자료"));
    ASSERT_FALSE(seams_.boxes->shown.empty());
    EXPECT_EQ(seams_.boxes->shown.back().text, u("삭제된 자료라 수정이 불가능 합니다."));
}

// ---- deletion --------------------------------------------------------------

TEST_F(Jobs, DeletionRemovesTheStoredResultAndMarksTheRow) {
    // The file is put where the store keeps results, so its disappearance proves a real removal
    // and not just a changed row.
    const auto stored = std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "demo-result-0003.json";
    std::filesystem::create_directories(stored.parent_path());
    std::ofstream(stored) << "{}";
    reload();
    window_->bt_del_row(row_of(3));
    EXPECT_FALSE(std::filesystem::exists(stored));
    // Deleting keeps the row: it gets a fixed name, column count 0 and the deleted state, which
    // later refuses renaming and a second deletion.
    const json r = job(3);
    EXPECT_EQ(r["파일명"], "삭제자료");
    EXPECT_EQ(r["단"], "0");
    EXPECT_EQ(r["오류"], "삭제");
    EXPECT_EQ(box_texts().back(), "정상적으로 삭제 되었습니다.");
    bool removed = false;
    for (const auto& e : s_->requests("sftp"))
        if (e.value("event", "") == "remove" || e.value("event", "") == "unlink")
            removed = removed || e.dump().find("demo-result-0003.json") != std::string::npos;
    EXPECT_TRUE(removed) << s_->requests("sftp").dump();
    // Deleting it again is refused before anything is asked.
    window_->bt_del_row(row_of(3));
    EXPECT_EQ(box_texts().back(), "이미 삭제된 자료입니다.");
}

// Three outcomes are kept apart: a job still being decoded is refused, a result that is already
// missing counts as success, and an unreachable store still marks the row but tells the member
// that the copy remains.
TEST_F(Jobs, DeletionRefusalsAndAStoreThatCannotBeReached) {
    reload();
    const struct {
        int serial;
        const char* box;
    } refused[] = {{1, "해독 중인 자료는 삭제가 불가능 합니다."}, {2, "해독 중인 자료는 삭제가 불가능 합니다."}};
    for (const auto& c : refused) {
        window_->bt_del_row(row_of(c.serial));
        EXPECT_EQ(box_texts().back(), c.box);
        EXPECT_NE(job(c.serial)["오류"], "삭제");
    }
    // A result already gone counts as removed.
    window_->bt_del_row(row_of(4));
    EXPECT_EQ(box_texts().back(), "정상적으로 삭제 되었습니다.");
    // A store whose host key does not match: the row is marked, the member told the copy remains.
    make_window(clients("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    // Clears what the earlier deletions recorded, so the login check at the end sees only this
    // window's connection.
    s_->reset();
    reload();
    window_->bt_del_row(row_of(5));
    EXPECT_EQ(job(5)["오류"], "삭제");
    EXPECT_EQ(box_texts().back(), "작업은 삭제되었지만 서버의 결과 파일은 지우지 못했습니다.");
    // The host key is compared before logging in, so the password must not be sent to a server
    // that failed the comparison.
    for (const auto& e : s_->requests("sftp")) EXPECT_NE(e.value("event", ""), "auth_password") << e.dump();
}

// ---- upload page -----------------------------------------------------------

class UploadPage : public Jobs {
protected:
    void SetUp() override {
        Jobs::SetUp();
        // After a skip in the base there is no window to switch, and touching it would crash
        // instead of reporting the skip.
        if (!s_) return;
        window_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    }
    QString pdf(const std::string& name, int pages) {
        const std::string path = (home_.path() / name).string();
        tovi::test::write_pdf(path, std::vector<tovi::test::PageBox>(static_cast<size_t>(pages)));
        return QString::fromStdString(path);
    }
    // One row per chosen file: column 0 shows the state and column 3 takes the page range.
    QTableWidget* list() const { return window_->w<QTableWidget>(QStringLiteral("tableWidget_5")); }
    // Runs parallel to the file list: column 0 is the file's page count and column 1 the number of
    // pages selected by the range.
    QTableWidget* counts() const { return window_->w<QTableWidget>(QStringLiteral("tableWidget_6")); }
    // The false stands for the file dialog. Dropped files pass true and meet a stricter check of
    // the extension.
    void choose(const QStringList& paths) { window_->add_upload_files(paths, false); }
    // Setting the text raises the same change signal as typing does, so the range check has
    // already run when this returns.
    void type_range(int row, const char* text) { list()->item(row, 3)->setText(u(text)); }
    void upload() { window_->pdfup1(u("demo"), 1001, session().루미셈); }
};

TEST_F(UploadPage, RangeCellsAreCheckedAsTyped) {
    choose({pdf("a.pdf", 10), pdf("b.pdf", 10)});
    ASSERT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(counts()->item(1, 0)->text(), u("10"));
    type_range(1, "abc12");
    // Two corrections follow each other: "abc12" loses its letters, then 12 is above the 10 pages
    // and becomes "10", which selects one page.
    EXPECT_EQ(list()->item(1, 3)->text(), u("10")) << "letters dropped, then 12 lowered to the page count";
    // The check rewrites the cell itself, which is another change of the same cell; that must not
    // bring up the warning again.
    EXPECT_EQ(seams_.boxes->shown.size(), 1u) << "the warning comes once";
    EXPECT_EQ(counts()->item(1, 1)->text(), u("1"));
    type_range(1, "3,-");
    EXPECT_EQ(list()->item(1, 3)->text(), u("3,1-10"));
    EXPECT_EQ(counts()->item(1, 1)->text(), u("10"));
    type_range(1, "5-3");
    EXPECT_EQ(label("label_37"), u("2행의 파일 : 잘못된 범위 '5-3' (시작 값이 끝 값보다 큽니다)."));
    EXPECT_EQ(counts()->item(1, 1)->text(), u("10")) << "a failed check keeps the old total";
    // A failed range leaves a mark that blocks the whole batch, even though the first file is
    // fine. An empty cell means all pages, so clearing it lifts the block.
    upload();
    EXPECT_EQ(label("label_37"), u("페이지 번호가 잘못 입력되어 있습니다. 확인 후 시도해주세요."));
    EXPECT_TRUE(workers_->uploads.empty());
    type_range(1, "");
    upload();
    EXPECT_EQ(workers_->uploads.size(), 1u) << "clearing the cell passes the check";
}

// Ordinary members need 20 points a page: 3 pages pass with 60 and fail with 59. A member without
// a charge is held to 3 pages however many points there are, so 1000 points do not help with a
// fourth. The special class may start with 0 points but keeps the 3-page limit.
TEST_F(UploadPage, GatesOfPointsAndAccount) {
    // Without charge entries this member counts as a free one, which the page limit depends on.
    write("DELETE FROM `태그토비토비노트충전내역` WHERE `id` = 'free'", json::array());
    const struct {
        const char* member;
        const char* klass;
        long long points;
        int pages;
        const char* refusal;  // "" when the upload starts
    } cases[] = {
        {"demo", "", 59, 3, "3장을 작업하기 위한 최소 예상 포인트가 부족합니다."},
        {"demo", "", 60, 3, ""},
        {"free", "", 1000, 3, ""},
        {"free", "", 1000, 4, "무료 회원님은 3페이지 이하만 작업이 가능합니다."},
        {"free", "루미셈정회원", 0, 3, ""},
        {"free", "루미셈정회원", 0, 4, "무료 회원님은 3페이지 이하만 작업이 가능합니다."},
    };
    for (const auto& c : cases) {
        session().id = u(c.member);
        session().루미셈 = u(c.klass);
        session().포인트 = c.points;
        // Empties the list left by the previous case; otherwise its file would be counted in with
        // the new one.
        window_->pdfup_set(1);
        window_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
        choose({pdf("gate.pdf", c.pages)});
        const size_t before = workers_->uploads.size();
        window_->pdfup1(session().id, 1001, session().루미셈);
        const bool started = workers_->uploads.size() > before;
        EXPECT_EQ(started, std::string(c.refusal).empty()) << c.member << " " << c.points << " " << c.pages;
        if (!started) {
            EXPECT_EQ(label("label_37"), u(c.refusal)) << c.member << " " << c.pages;
        }
        if (started) {
            // No range was typed, so the full page count goes to the worker, as text and in one
            // entry per file.
            EXPECT_EQ(workers_->uploads.back().args.작업pa, QStringList{QString::number(c.pages)});
            EXPECT_EQ(workers_->uploads.back().args.p단, QStringList{u("2")});
            // The batch's report frees the page again.
            workers_->uploads.back().cb.upii(u("실패:API 업로드 오류"), 0, 0);
        }
    }
}

TEST_F(UploadPage, BadFilesAndTheTenFileLimit) {
    QStringList many;
    for (int i = 0; i < 11; ++i) many << pdf("f" + std::to_string(i) + ".pdf", 1);
    choose(many);
    // The surplus file is left out while the first ten stay chosen, and the count in the label
    // follows the list.
    EXPECT_EQ(list()->rowCount(), 10);
    EXPECT_EQ(label("label_2"), u("10개 파일 선택됨"));
    EXPECT_EQ(label("label_37"), u("최대 10개 파일까지 업로드 가능합니다."));
    window_->pdfup_set(1);

    // A file MuPDF cannot open gets a row without a page count and fails at upload.
    const QString broken = QString::fromStdString((home_.path() / "broken.pdf").string());
    std::ofstream(broken.toStdString()) << "not a pdf";
    choose({pdf("ok.pdf", 1), broken});
    ASSERT_EQ(list()->rowCount(), 2);
    upload();
    // One unreadable file holds back the whole batch: ok.pdf is not sent alone, and the state
    // column shows which row failed.
    EXPECT_TRUE(workers_->uploads.empty());
    EXPECT_EQ(list()->item(1, 0)->text(), u("실패"));
    window_->pdfup_set(1);

    // Dropping goes by the extension's letters; the dialog by the name's end in any case.
    const QString odd = pdf("scan.Pdf", 1);
    // The same mixed-case name goes through both entrances, first dropped and refused, then chosen
    // in the dialog and accepted.
    window_->add_upload_files({odd}, true);
    EXPECT_EQ(list()->isVisible() ? list()->rowCount() : 0, 0);
    EXPECT_EQ(seams_.boxes->shown.back().text, u("PDF파일만 업로드 가능합니다."));
    choose({odd});
    EXPECT_EQ(list()->rowCount(), 1);
}

// ---- the job's road: upload, poller, ready job, conversion ------------------

TEST_F(UploadPage, UploadReportsRestartThePollerAndAReadyJobStartsItself) {
    window_->w<QCheckBox>(QStringLiteral("checkBox_20"))->setChecked(true);
    choose({pdf("one.pdf", 2), pdf("two.pdf", 1)});
    upload();
    ASSERT_EQ(workers_->uploads.size(), 1u);
    EXPECT_EQ(list()->item(0, 0)->text(), u("업로드 중"));
    // The first batch has reported nothing yet, so a second start must be refused without asking
    // the factory.
    upload();
    EXPECT_EQ(label("label_37"), u("이미 업로드 작업이 진행 중입니다. 잠시만 기다려주세요."));
    EXPECT_EQ(workers_->uploads.size(), 1u);
    auto& up = workers_->uploads[0];
    EXPECT_EQ(up.args.rowi, 1);
    // The worker's reports: both files, then the end of the batch.
    const int ready = add_job("jobs-ready-0301", "one.pdf", "pdf", 5000);
    up.cb.upii(u("jobs-ready-0301"), 1, 0);
    up.cb.upii(u("jobs-two-0302"), 1, 1);
    EXPECT_EQ(window_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->currentIndex(), 2)
        << "all rows done: the conversion page";
    // The closing report uses the literal word "pdfid" and an index one past the last file, here 2
    // for two files. Only after it does the poller start.
    up.cb.upii(u("pdfid"), 1, 2);
    ASSERT_EQ(workers_->pollers.size(), 1u);
    EXPECT_EQ(workers_->pollers[0].args.id, u("demo"));

    // A restart while the poller runs waits for it without blocking, then starts one new poller.
    window_->fnc_changed(u("pdfid"), 1, 0);
    window_->fnc_changed(u("pdfid"), 1, 0);
    EXPECT_EQ(workers_->pollers.size(), 1u) << "the old one is still ending";
    // Up to one second is given for the old poller to end. The further 100 ms afterwards would
    // expose a second restart.
    for (int i = 0; i < 50 && workers_->pollers.size() < 2; ++i) tovi::test::spin(20);
    ASSERT_EQ(workers_->pollers.size(), 2u);
    tovi::test::spin(100);
    EXPECT_EQ(workers_->pollers.size(), 2u) << "one restart for the two requests";

    // Decoding progress locks the upload button; a ready job starts on its own.
    reload();
    // Progress comes with the serial as text and is drawn as a bar in the first column of that
    // row. While a job is decoding, uploading stays locked.
    window_->pring(QString::number(ready), 40);
    EXPECT_NE(qobject_cast<QProgressBar*>(table()->cellWidget(row_of(ready), 0)), nullptr);
    EXPECT_EQ(window_->w<QPushButton>(QStringLiteral("pushButton_2"))->text(), u("아직 해독 중인 파일이 있습니다."));
    // The web host serves results from this folder, so a copy of a seeded result under the new
    // pdfid makes the job convertible.
    const std::string shared = std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "jobs-ready-0301.json";
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                               shared, std::filesystem::copy_options::overwrite_existing);
    // The empty reply is limited to one request, so the copied file is read when the window asks
    // again.
    s_->mode({{"service", "web"},
              {"mode", "body"},
              {"path", "/json/jobs-ready"},
              {"body", ""},
              {"content_type", "application/json"},
              {"times", 1}});
    // The poller reports the new balance together with the serial. The window takes over 2800
    // points and then starts the conversion of that row without a selection by the member.
    workers_->pollers[1].cb.wor(2800, 2, QString::number(ready), u("200"));
    EXPECT_EQ(session().포인트, 2800);
    ASSERT_EQ(workers_->conversions.size(), 1u) << box_texts().size();
    EXPECT_EQ(workers_->conversions[0].options.pdfid, "jobs-ready-0301");
    EXPECT_EQ(job(ready)["오류"], "작업");
    std::filesystem::remove(shared);
}

TEST_F(Jobs, AReadyJobOffThePageIsLeftForTheMember) {
    window_->w<QCheckBox>(QStringLiteral("checkBox_20"))->setChecked(true);
    window_->fnc_changed(u("pdfid"), 1, 0);
    ASSERT_EQ(workers_->pollers.size(), 1u);
    // No row of the page carries this serial, so there is nothing to start, even with automatic
    // start switched on.
    workers_->pollers[0].cb.wor(100, 2, u("999999"), u("20"));
    EXPECT_TRUE(workers_->conversions.empty());
    session().포인트 = -5;
    reload();
    // Job 3 is on the page, so this time only the negative balance can stop it, and the member is
    // told why.
    workers_->pollers[0].cb.wor(-5, 2, u("3"), u("20"));
    EXPECT_TRUE(workers_->conversions.empty());
    EXPECT_EQ(box_texts().back(), "포인트가 부족하여 한글작업을 시작할 수 없습니다.");
}

// Takes the longest way to a start: the web host lacks the result and fails to store it, so the
// window downloads it from the OCR service, puts it into the SFTP store and reads it back from the
// web host. The worker's signals are then played up to the finished state.
TEST_F(Jobs, StartWithTheStoreFallBackThenTheOutcome) {
    const int serial = add_job("jobs-store-0401", "저장.pdf", "pdf", 4000);
    // The OCR service holds the result; the web host has none and its store fails.
    const auto ocr = std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / "jobs-store-0401.lines.mmd.json";
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json", ocr,
                               std::filesystem::copy_options::overwrite_existing);
    s_->mode({{"service", "web"}, {"mode", "status"}, {"status", 500}, {"path", "/save_json_data.php"}});
    auto journal = std::make_shared<Journal>();
    tovi::Clients c = clients();
    // Each journaling client is built from the one it replaces, keeping its settings. The window
    // holds on to the clients it was built with, so a new one is made afterwards.
    c.web = std::make_shared<JournalWeb>(*c.web, journal);
    c.ocr = std::make_shared<JournalOcr>(*c.ocr, journal);
    c.sftp = std::make_shared<JournalSftp>(*c.sftp, journal);
    make_window(c);
    reload();
    table()->selectRow(row_of(serial));
    window_->hwps();
    ASSERT_EQ(workers_->conversions.size(), 1u) << (box_texts().empty() ? "" : box_texts().back());
    // The order matters: the fall-back begins only after the store request has failed, and the
    // result is read from the web host only after it was uploaded there.
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"store jobs-store-0401", "ocr GET jobs-store-0401",
                                                        "sftp put results/jobs-store-0401.json",
                                                        "web GET /json/jobs-store-0401.json"}));
    std::vector<std::string> web;
    for (const auto& r : s_->requests("web")) web.push_back(r.value("method", "") + " " + r.value("path", ""));
    EXPECT_EQ(web, (std::vector<std::string>{"HEAD /json/jobs-store-0401.json", "POST /save_json_data.php",
                                             "GET /json/jobs-store-0401.json"}));
    bool headers = false;
    for (const auto& r : s_->requests("ocr"))
        if (r.dump().find("jobs-store-0401") != std::string::npos)
            headers = r.dump().find("app_id") != std::string::npos;
    EXPECT_TRUE(headers) << s_->requests("ocr").dump();
    // The state and the count are written when the conversion starts, not when it ends, so the row
    // reads as being worked on from here.
    EXPECT_EQ(job(serial)["오류"], "작업");
    EXPECT_EQ(job(serial)["한글작업수"], 1);
    const auto& o = workers_->conversions[0].options;
    // The page fields are empty, which means from page 1 to the file's last page.
    EXPECT_EQ(o.시작페이지, "1");
    EXPECT_FALSE(o.끝페이지.empty());
    EXPECT_EQ(o.파일명, "저장.pdf");
    auto* list = window_->w<QTableWidget>(QStringLiteral("tableWidget_4"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), u("워딩중"));
    EXPECT_TRUE(label("label_33").contains(u("작업시간 소요 예정"))) << label("label_33").toStdString();

    // The worker's progress, column notice and outcome.
    auto& conv = workers_->conversions[0];
    conv.cb.wopr(u("40%"), 0);
    EXPECT_EQ(list->item(0, 2)->text(), u("40%"));
    *conv.proceed = false;
    // The column notice only informs. The flag was set to false just before, so finding it true
    // proves that the window answered through the setter.
    conv.cb.request_column_choice(u("<저장>.pdf"), 2, 0);
    EXPECT_TRUE(*conv.proceed) << "the conversion always goes on";
    EXPECT_TRUE(label("label_111").contains(u("설정: 2단 / 자동예측: 1단")));
    EXPECT_TRUE(label("label_111").contains(u("&lt;저장&gt;.pdf"))) << "names are escaped";
    // The outcome is reported by word, with the list row as last argument. It sets the job row,
    // fills the progress to 100% and releases the flag that marks a running conversion.
    conv.cb.relu(u("성공"), u("저장.pdf"), u("jobs-store-0401"), 0);
    EXPECT_EQ(job(serial)["오류"], "완료");
    EXPECT_EQ(list->item(0, 0)->text(), u("완료"));
    EXPECT_EQ(list->item(0, 2)->text(), u("100%"));
    EXPECT_TRUE(label("label_33").contains(u("작업완료 했습니다."))) << "the result stays on the working page";
    EXPECT_FALSE(session().threadhwp);
    std::filesystem::remove(ocr);
    std::filesystem::remove(std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "jobs-store-0401.json");
}

TEST_F(Jobs, RefusedStartsLeaveTheRowUnmarked) {
    const int serial = add_job("jobs-refuse-0501", "거절.pdf", "pdf", 4000);
    reload();
    // The first field is the start and the second the end, so this asks for pages 5 to 3, which is
    // refused before the store is contacted.
    window_->w<QLineEdit>(QStringLiteral("lineEdit_6"))->setText(u("5"));
    window_->w<QLineEdit>(QStringLiteral("lineEdit_5"))->setText(u("3"));
    table()->selectRow(row_of(serial));
    window_->hwps();
    EXPECT_EQ(box_texts().back(), "작업 할 페이지가 이상합니다.");
    EXPECT_TRUE(job(serial)["오류"].is_null());
    EXPECT_TRUE(workers_->conversions.empty());

    // A store and fall-back that both fail: the member is told, the row stays unmarked.
    window_->w<QLineEdit>(QStringLiteral("lineEdit_6"))->clear();
    window_->w<QLineEdit>(QStringLiteral("lineEdit_5"))->clear();
    // The store's reply is unusable and the OCR service has no result under this pdfid, so the
    // fall-back fails as well.
    s_->mode({{"service", "web"}, {"mode", "garbage"}, {"path", "/save_json_data.php"}});
    window_->hwps();
    EXPECT_EQ(box_texts().back(), "runing 함수 오류:\n파일 처리 중 오류가 발생했습니다. 잠시 후 다시 시도해주세요.");
    EXPECT_TRUE(job(serial)["오류"].is_null());
    EXPECT_TRUE(workers_->conversions.empty());

    // A job still being decoded is refused before the row is read further.
    seams_.boxes->shown.clear();
    // Conversion takes the selected rows, so the old selection is dropped to leave only the
    // decoding job.
    table()->clearSelection();
    table()->selectRow(row_of(2));
    window_->hwps();
    EXPECT_EQ(seams_.boxes->shown.back().title, u("처리 실패"));
    EXPECT_TRUE(seams_.boxes->shown.back().text.contains(u("(해독 중)")));
}

// ---- points ----------------------------------------------------------------

TEST_F(Jobs, BalanceFromTheWebHostAndAFailedQueryKeepsTheLastOne) {
    s_->control("POST", "/web/points", json{{"demo", 1024}});
    // The balance is fetched in the background; the loop allows it about 2 seconds and ends as
    // soon as the new value arrives.
    window_->poin_re(1, 0);
    auto* button = window_->w<QAbstractButton>(QStringLiteral("commandLinkButton_64"));
    for (int i = 0; i < 100 && session().포인트 != 1024; ++i) tovi::test::spin(20);
    EXPECT_EQ(button->text(), u("남은 포인트 : 1,024p"));
    // An unreadable reply must raise the failure flag and leave balance, button text and upload as
    // they were. Taking it as 0 would tell the member that the points are gone.
    s_->mode({{"service", "web"}, {"mode", "garbage"}, {"path", "/api/get_point.php"}});
    window_->poin_re(1, 0);
    for (int i = 0; i < 100 && !window_->point_query_failed; ++i) tovi::test::spin(20);
    EXPECT_EQ(session().포인트, 1024) << "a failed query is no balance of 0";
    EXPECT_TRUE(button->text().contains(u("1,024p")));
    EXPECT_TRUE(window_->w<QPushButton>(QStringLiteral("pushButton_2"))->isEnabled());
}

TEST_F(Jobs, NegativeBalanceLocksUploadAndConversion) {
    session().포인트 = -1200;
    window_->but_en();
    EXPECT_FALSE(window_->w<QPushButton>(QStringLiteral("pushButton_2"))->isEnabled());
    EXPECT_FALSE(window_->w<QPushButton>(QStringLiteral("pushButton_7"))->isEnabled());
    EXPECT_TRUE(label("label_37").endsWith(u("현재 포인트 : -1,200")));
    // Zero is not a debt: the conversion button is locked only below 0.
    session().포인트 = 0;
    window_->but_en();
    EXPECT_TRUE(window_->w<QPushButton>(QStringLiteral("pushButton_7"))->isEnabled());
}

// The threshold is 500 and the balance 100, so a top-up is due. Two queries in a row must produce
// one request, because the first payment may not have arrived yet when the second query sees the
// same low balance.
TEST_F(Jobs, TopUpIsAskedOnceWhileTheBalanceStaysLow) {
    write("UPDATE `태그토비토비노트회원` SET `자동결제` = 'Y' WHERE `id` = 'demo'", json::array());
    write(
        "INSERT INTO `태그토비토비노트빌링` (`id`, `회원고유번호`, `상태`, `충전기준잔액`) VALUES ('demo', 1001, "
        "'active', 500)",
        json::array());
    s_->control("POST", "/web/points", json{{"demo", 100}});
    auto top_ups = [&] {
        int n = 0;
        for (const auto& r : s_->requests("web")) n += r.value("path", "") == "/api/autopay/auto_payment.php";
        return n;
    };
    session().포인트 = 100;
    window_->poin_re(1, 0);
    window_->poin_re(1, 0);
    for (int i = 0; i < 50 && top_ups() < 1; ++i) tovi::test::spin(20);
    // The extra wait gives a wrong second request time to arrive; without it the count of 1 could
    // be read too early.
    tovi::test::spin(200);
    EXPECT_EQ(top_ups(), 1);
    session().포인트 = 900;
    window_->poin_re(1, 0);
    session().포인트 = 100;
    window_->poin_re(1, 0);
    for (int i = 0; i < 50 && top_ups() < 2; ++i) tovi::test::spin(20);
    EXPECT_EQ(top_ups(), 2) << "asked again after the balance was above the threshold";
}

// ---- web pages ---------------------------------------------------------------

// Loads an auto-posting page as a browser does and submits its form (UTF-8).
tovi::web::Response submit_page(const QString& file_url, const std::string& ca) {
    QFile f(QUrl(file_url).toLocalFile());
    // A fatal assertion is not possible here, since the function returns a value.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const auto action = QRegularExpression(QStringLiteral("<form [^>]*action=\"([^\"]*)\"")).match(html);
    EXPECT_TRUE(action.hasMatch());
    // A browser decodes entities before posting, so the raw attribute cannot be sent as it stands.
    // The text document does the same decoding: &quot; becomes a plain quote again.
    auto unescape = [](const QString& v) {
        QTextDocument d;
        d.setHtml(v);
        return d.toPlainText();
    };
    std::vector<std::pair<std::string, std::string>> fields;
    // Matches the inputs exactly as the page writes them, with type, name and value in this order.
    // A change of that markup leaves the field list empty.
    auto it = QRegularExpression(QStringLiteral("<input type=\"hidden\" name=\"([^\"]*)\" value=\"([^\"]*)\">"))
                  .globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        fields.emplace_back(unescape(m.captured(1)).toStdString(), unescape(m.captured(2)).toStdString());
    }
    return tovi::web::perform([&] {
        tovi::web::Request r;
        r.url = unescape(action.captured(1)).toStdString();
        r.method = "POST";
        r.body = tovi::web::form_encode(fields);
        r.headers = {"Content-Type: application/x-www-form-urlencoded; charset=UTF-8"};
        r.ca_bundle = ca;
        return r;
    }());
}

TEST_F(Jobs, ScanPagePostsThePasswordUnchangedAndLeavesNoFile) {
    // Quotes, an ampersand, an angle bracket, a space and Korean letters each go wrong if escaping
    // or encoding is missing at one of the steps.
    session().pw = u("a\"b&c<d'e 한글");
    window_->open_tovitovi_scan();
    ASSERT_EQ(seams_.browser->opened.size(), 1u);
    const QString page = QUrl(seams_.browser->opened[0]).toLocalFile();
    EXPECT_EQ(QFile(page).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
        << "the page with the password is the owner's alone";
    EXPECT_TRUE(submit_page(seams_.browser->opened[0], s_->var("TOVI_STANDIN_CA")).success());
    json posted;
    for (const auto& r : s_->requests("web"))
        if (r.value("path", "") == "/pwah/index.php") posted = r;
    // The exact field list shows that nothing else about the member is posted along with the
    // password.
    EXPECT_EQ(posted["fields"], (json{"id", "회원고유번호", "pw"}));
    EXPECT_EQ(posted["form"]["pw"], "a\"b&c<d'e 한글");
    EXPECT_EQ(posted["form"]["회원고유번호"], "1001");
    // The path was kept beforehand, so the file can still be looked for after the window has gone.
    window_.reset();
    EXPECT_FALSE(QFile::exists(page)) << "removed at the latest when the program ends";
}

TEST_F(Jobs, PaymentPagePostsIdAndNumberToItsPageAndEachOpenIsANewFile) {
    window_->show_payment_options(u("purchase"));
    window_->show_payment_options(u("purchase"));
    ASSERT_EQ(seams_.browser->opened.size(), 2u);
    // A new name for each open keeps a page that the browser may still be loading from being
    // overwritten.
    EXPECT_NE(seams_.browser->opened[0], seams_.browser->opened[1]);
    EXPECT_TRUE(submit_page(seams_.browser->opened[0], s_->var("TOVI_STANDIN_CA")).success());
    json posted;
    for (const auto& r : s_->requests("web"))
        if (r.value("path", "").rfind("/usr/", 0) == 0) posted = r;
    EXPECT_EQ(posted["path"], "/usr/?page=purchase");
    // Only the id and the member number are posted; a password field would show up in this list.
    EXPECT_EQ(posted["fields"], (json{"id", "member_id"}));
    for (const QString& f : seams_.browser->opened) QFile::remove(QUrl(f).toLocalFile());
}

}  // namespace

namespace {

// The engine's own upload worker and poller against the stand-ins.
TEST_F(UploadPage, RealWorkersMakeADecodingRowAndThePollerReadiesIt) {
    // Replaces the recording factory, so from here real threads upload and poll, and each result
    // has to be waited for.
    window_->workers = tovi::app::real_worker_factory();
    choose({pdf("real.pdf", 2)});
    upload();
    // The worker's job row, then the result the OCR service would have read.
    json row;
    // Waits up to 10 seconds for the upload worker to write its row, letting the event loop run
    // between the queries.
    for (int i = 0; i < 500 && row.is_null(); ++i) {
        tovi::test::spin(20);
        const json r = rows("SELECT * FROM `태그토비토비노트작업목록` WHERE `파일명` = 'real.pdf'");
        if (r.is_array() && !r.empty()) row = r[0];
    }
    ASSERT_FALSE(row.is_null()) << "no job row from the upload";
    EXPECT_EQ(row["페이지"], 2);
    EXPECT_EQ(row["단"], "2");
    // The pdfid is handed out during the upload, so the result file can be named only now. Its
    // appearance is what lets the poller find the job finished.
    const std::string id = row["pdfid"];
    std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                               std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / (id + ".lines.mmd.json"),
                               std::filesystem::copy_options::overwrite_existing);
    // Checked in the gateway's log, because the poller may already have moved the row on from its
    // first state.
    bool inserted_decoding = false;
    for (const auto& q : s_->requests("gateway"))
        if (q.dump().find("INSERT INTO") != std::string::npos && q.dump().find("해독중") != std::string::npos)
            inserted_decoding = true;
    EXPECT_TRUE(inserted_decoding) << "the new row is \"해독중\"";
    // The kind changes to pdf once the poller has taken over the result; up to 30 seconds are
    // allowed. The table follows later and gets another 5 seconds.
    for (int i = 0; i < 1500 && job(row["일련"].get<int>())["작업종류"] != "pdf"; ++i) tovi::test::spin(20);
    EXPECT_EQ(job(row["일련"].get<int>())["작업종류"], "pdf");
    for (int i = 0; i < 250 && row_of(row["일련"].get<int>()) != 0; ++i) tovi::test::spin(20);
    EXPECT_EQ(row_of(row["일련"].get<int>()), 0) << "the ready job heads the reloaded table";
    EXPECT_EQ(list()->rowCount(), 0) << "the finished upload list was emptied";
    std::filesystem::remove(std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / (id + ".lines.mmd.json"));
    // This poller is a real thread that the recording factory does not know, so it must be ended
    // here before the fixture clears the session.
    if (session().thread.running()) {
        session().thread.stop();
        session().thread.thread->wait(5000);
    }
}

}  // namespace

namespace {

// Starts the same job three times and ends it with a different word each time. None of the
// resulting states, finished, failed or stopped, prevents the next start. Row state and list text
// differ for a failure, so both are checked.
TEST_F(Jobs, EachOutcomeIsWrittenToTheRowAndTheList) {
    const struct {
        const char* word;
        const char* state;  // the job row's 오류 afterwards
        const char* listed;
    } cases[] = {{"성공", "완료", "완료"}, {"실패", "한글작업실패", "실패"}, {"단", "중지", "중지"}};
    reload();
    auto* list = window_->w<QTableWidget>(QStringLiteral("tableWidget_4"));
    for (const auto& c : cases) {
        table()->clearSelection();
        table()->selectRow(row_of(4));  // an image job whose result the web host holds
        s_->mode({{"service", "web"},
                  {"mode", "body"},
                  {"path", "/json/demo-image"},
                  {"body", ""},
                  {"content_type", "application/json"},
                  {"times", 1}});
        window_->hwps();
        ASSERT_FALSE(workers_->conversions.empty()) << c.word << " " << box_texts().back();
        auto& conv = workers_->conversions.back();
        EXPECT_EQ(conv.options.시작페이지, "0") << "an image job converts no page range";
        EXPECT_EQ(conv.options.끝페이지, "0");
        // Each start adds a list row and passes its index in the options. The outcome must be
        // reported with that index, or it would land on an earlier attempt.
        const int row = static_cast<int>(conv.options.행수);
        conv.cb.relu(u(c.word), u("도형 문제.pdf"), u("demo-image-0004"), row);
        EXPECT_EQ(job(4)["오류"], c.state) << c.word;
        EXPECT_EQ(list->item(row, 0)->text(), u(c.listed)) << c.word;
    }
    EXPECT_EQ(list->rowCount(), 3) << "one list row per start";
    EXPECT_EQ(job(4)["한글작업수"], 3);
}

// The advice needs both an empty job list and an ordinary class: demo already has jobs, and the
// special class is left alone even without any. The upload page opens in each case.
TEST_F(Jobs, FirstJobAdviceOnlyForAMemberWithoutJobs) {
    const struct {
        const char* id;
        const char* klass;
        bool advice;
    } cases[] = {{"demo", "", false}, {"nobody-yet", "", true}, {"nobody-yet", "루미셈정회원", false}};
    for (const auto& c : cases) {
        seams_.boxes->shown.clear();
        session().id = u(c.id);
        session().루미셈 = u(c.klass);
        window_->firstwo();
        EXPECT_EQ(window_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
        EXPECT_EQ(
            !seams_.boxes->shown.empty() && seams_.boxes->shown.back().title == u("토비토비노트 작업 시 주의사항 안내"),
            c.advice)
            << c.id << " " << c.klass;
    }
}

TEST_F(Jobs, PendingCheckRestartsOnlyAnIdlePollerOfASignedInMember) {
    auto wait_for_check = [&] {
        // The named query worker exists only while the check is under way, so its disappearance
        // means the answer was handled. The wait is limited to about 4 seconds.
        for (int i = 0; i < 200 && window_->sql_worker(QStringLiteral("pending_check")); ++i) tovi::test::spin(20);
    };
    // The three calls go from nobody signed in, through a member with a decoding job, to a poller
    // already running. Only the middle one may query the database.
    session().id.clear();
    window_->check_for_pending_jobs();
    EXPECT_EQ(window_->sql_worker(QStringLiteral("pending_check")), nullptr) << "nobody signed in";
    session().id = u("demo");
    window_->check_for_pending_jobs();
    wait_for_check();
    ASSERT_EQ(workers_->pollers.size(), 1u) << "the seeded decoding job restarts the poller";
    window_->check_for_pending_jobs();
    EXPECT_EQ(window_->sql_worker(QStringLiteral("pending_check")), nullptr) << "a poller runs: nothing asked";
    EXPECT_EQ(workers_->pollers.size(), 1u);
}

// A garbled reply and one held back for 6 seconds must both leave the shown page alone. An emptied
// table would look as if the member's jobs were gone.
TEST_F(Jobs, AGatewayWithoutAnswerKeepsThePageAndItsEdits) {
    reload();
    const int rows_before = table()->rowCount();
    for (const char* mode : {"garbage", "stall"}) {
        json m = {{"service", "gateway"}, {"mode", mode}, {"times", 1}};
        if (std::string(mode) == "stall") m["seconds"] = 6;
        s_->mode(m);
        reload();
        EXPECT_EQ(table()->rowCount(), rows_before) << mode;
        EXPECT_EQ(session().tup, 1) << mode;
    }
    EXPECT_EQ(cell(row_of(3), 1), u("수학 I 단원평가.pdf"));
}

}  // namespace

namespace {

TEST_F(Jobs, StoreRepliesAndBrokenResults) {
    const int serial = add_job("jobs-reply-0601", "응답.pdf", "pdf", 4000);
    const auto ocr_file = std::filesystem::path(s_->var("TOVI_OCR_RESULTS")) / "jobs-reply-0601.lines.mmd.json";
    const auto stored = std::filesystem::path(s_->var("TOVI_SFTP_ROOT")) / "results" / "jobs-reply-0601.json";
    const struct {
        const char* what;
        json web_mode;  // on the store request or the result file
        json ocr_mode;  // on the OCR service, or null
        bool starts;
    } cases[] = {
        {"store answers 500", {{"mode", "status"}, {"status", 500}, {"path", "/save_json_data.php"}}, nullptr, true},
        {"store says no",
         {{"mode", "body"}, {"body", R"({"success": false, "error": "x"})"}, {"path", "/save_json_data.php"}},
         nullptr,
         true},
        {"store fails, OCR refuses the key",
         {{"mode", "garbage"}, {"path", "/save_json_data.php"}},
         {{"mode", "status"}, {"status", 401}},
         false},
        {"stored result is no JSON",
         {{"mode", "body"}, {"body", "{oops"}, {"content_type", "application/json"}, {"path", "/json/"}},
         nullptr,
         false},
    };
    for (const auto& c : cases) {
        // Drops the faults set by the previous case; the job row added above stays.
        s_->reset();
        // An earlier case may have started this job and marked it, so the state is cleared to make
        // the check on an unmarked row meaningful.
        write("UPDATE `태그토비토비노트작업목록` SET `오류` = NULL WHERE `일련` = ?", json::array({serial}));
        // A result uploaded by an earlier case would be found at once, and the store request under
        // test would never be made.
        std::filesystem::remove(stored);
        std::filesystem::copy_file(std::filesystem::path(s_->var("TOVI_WEB_ROOT")) / "json" / "demo-result-0003.json",
                                   ocr_file, std::filesystem::copy_options::overwrite_existing);
        json web = c.web_mode;
        web["service"] = "web";
        s_->mode(web);
        // A null mode leaves the OCR service working, so the fall-back succeeds and the job starts
        // in spite of the failed store.
        if (!c.ocr_mode.is_null()) {
            json ocr = c.ocr_mode;
            ocr["service"] = "ocr";
            s_->mode(ocr);
        }
        const size_t before = workers_->conversions.size();
        reload();
        table()->clearSelection();
        table()->selectRow(row_of(serial));
        window_->hwps();
        // The recorded conversions add up over the cases, so a start is recognised by growth and
        // not by the total.
        EXPECT_EQ(workers_->conversions.size() > before, c.starts) << c.what;
        EXPECT_EQ(job(serial)["오류"].is_null(), !c.starts) << c.what << ": a refused start leaves the row unmarked";
        if (!c.starts) {
            EXPECT_EQ(seams_.boxes->shown.back().title, u("오류")) << c.what;
        }
    }
    std::filesystem::remove(ocr_file);
    std::filesystem::remove(stored);
}

}  // namespace

namespace {

// Two gibibytes are 2147483648 bytes. Exactly that size passes without a warning and one byte more
// is named in the label, but the file stays in the list either way.
TEST_F(UploadPage, FilesOverTwoGibibytesAreNamedAndStayListed) {
    const struct {
        const char* name;
        std::uintmax_t size;
        bool warned;
    } cases[] = {{"exact.pdf", 2147483648ULL, false}, {"over.pdf", 2147483649ULL, true}};
    for (const auto& c : cases) {
        window_->pdfup_set(1);
        window_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
        const auto path = home_.path() / c.name;
        std::ofstream(path).close();
        std::filesystem::resize_file(path, c.size);  // sparse: nothing is written
        choose({QString::fromStdString(path.string())});
        EXPECT_EQ(list()->rowCount(), 1) << c.name;
        EXPECT_EQ(label("label_2").contains(u(" 파일의 용량이 2G가 넘습니다.")), c.warned) << c.name;
        if (c.warned) {
            EXPECT_TRUE(label("label_2").startsWith(u(c.name)));
        }
        // Removed at once so that two files of this apparent size do not lie side by side in the
        // temporary folder.
        std::filesystem::remove(path);
    }
}

}  // namespace
