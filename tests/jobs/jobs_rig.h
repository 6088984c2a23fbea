#pragma once
// What the jobs area's tests share: a worker factory that records what it
// was asked and lets the test play the workers' signals, outside clients
// that journal what the conversion start asked of them, and the fixtures:
// the jobs area alone on a form of its own, on the stand-ins, with a member
// signed in.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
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
#include "app/mainwin/jobs_area.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"
#include "tests/support/clients.h"
#include "tests/support/form_rig.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

namespace tovi::test::jobs {

using tovi::app::session;
using json = nlohmann::json;

inline QString u(const char* s) { return QString::fromUtf8(s); }

using tovi::test::idle_worker;

// Starting a worker here does no work: the arguments and the slots are stored with an idle handle,
// and nothing is reported until the test calls a slot itself. That makes the moment and the order
// of the signals the test's choice.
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
        // Shared between this record and the callback inside the ConversionHandle, so the area's
        // answer is still seen here after the record has moved into the vector. It starts out
        // true, so a test that wants to see a yes arrive must set it to false first.
        std::shared_ptr<bool> proceed = std::make_shared<bool>(true);
    };
    // One record per start, in order of starting. A further start may reallocate the vector, so a
    // reference to a record holds only until the next start of the same kind.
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
        // The handle and the proceed pointer are copied before the record is moved away on the
        // next line; taken afterwards, both could be empty.
        tovi::app::ConversionHandle h{c.handle, [p = c.proceed](bool yes) { *p = yes; }};
        conversions.push_back(std::move(c));
        return h;
    }
    // Ends the workers a test left running: each gets a stop request and then up to 2 seconds to
    // finish. Handles that no longer run are passed over.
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
    // Guards add(), so clients called from different threads can share one journal. Tests read
    // lines without the lock, which is sound only once the start they examine has returned.
    std::mutex m;
    std::vector<std::string> lines;
    void add(std::string line) {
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
        // Changes the by-value copy, so the settings of the client it was taken from keep their
        // own timeout.
        s.result_timeout_ms = 60000;
        return s;
    }
    JournalOcr(const tovi::OcrService& base, std::shared_ptr<Journal> j)
        : OcrService(minute(base.settings())), j_(std::move(j)) {}
    tovi::web::Response result(const std::string& id) const override {
        j_->add("ocr GET " + id);
        return OcrService::result(id);
    }

private:
    std::shared_ptr<Journal> j_;
};

// Notes the target as folder and file name, for example "sftp put results/x.json", before the real
// upload runs, so an upload that throws is noted too.
class JournalSftp final : public tovi::SftpStore {
public:
    JournalSftp(const tovi::SftpStore& base, std::shared_ptr<Journal> j)
        : SftpStore(base.settings()), j_(std::move(j)) {}
    void upload(const std::string& local, const std::string& remote, const std::string& host, int port,
                const std::string& user, const std::string& pass, const std::string& dir) const override {
        j_->add("sftp put " + dir + "/" + remote);
        SftpStore::upload(local, remote, host, port, user, pass, dir);
    }

private:
    std::shared_ptr<Journal> j_;
};

class Jobs : public ::testing::Test {
protected:
    // The session must be complete before make_area() at the end, because the area is built on it.
    // The skip only leaves this function; a derived SetUp goes on after the call and has to test
    // s_ itself.
    void SetUp() override {
        standins_ = tovi::test::use_standins();
        if (!standins_) GTEST_SKIP() << "stand-ins are not running";
        s_ = standins_.standins;
        // The session outlives a single test, so it is cleared here as well as in TearDown.
        session().reset_member();
        auto& st = session();
        st.id = u("demo");
        st.고유번호 = 1001;
        st.포인트 = 3000;
        st.토비토비완료 = QString::fromStdString(home_.path().string());
        st.FTPUR = QString::fromStdString(s_->var("TOVI_WEB_HOST"));
        st.SITE_URL = QStringLiteral("https://") + st.FTPUR;
        st.config = tovi::app::Json{{"SFTPUR", s_->var("TOVI_SFTP_HOST")},
                                    {"FTPPR", s_->var("TOVI_SFTP_PORT")},
                                    {"SFTPUSER", s_->var("TOVI_SFTP_USER")},
                                    {"SFTPPASS", s_->var("TOVI_SFTP_PASS")},
                                    {"SFTPPH2", "results"}};
        make_area(clients());
    }
    // The area on `c`, alone on the form; an area keeps its clients for its whole life.
    void make_area(const tovi::Clients& c) {
        // The old area goes first. Assigning the new one directly would build it while the old one
        // still worked on the same form.
        area_.reset();
        tovi::app::JobsLinks links;
        // The outside links only leave traces: a mail is kept as "to|subject" without its body,
        // and a folder question just raises a counter.
        links.send_email = [this](const QString& to, const QString& subject, const QString&) {
            mails_.push_back(to + QStringLiteral("|") + subject);
        };
        links.choose_folders = [this] { ++folder_questions_; };
        area_ = std::make_unique<tovi::app::JobsArea>(*form_, c, seams_.ui(), session(), std::move(links));
        area_->workers = workers_;
        // As the window's connection by name does.
        QObject::connect(form_->findChild<QTableWidget*>(QStringLiteral("tableWidget_5")), &QTableWidget::cellChanged,
                         area_.get(), &tovi::app::JobsArea::on_tableWidget_5_cellChanged);
        // rows() and write() follow the area to the new clients.
        gateway_ = c;
    }
    void TearDown() override {
        area_.reset();
        session().reset_member();
        session().config = tovi::app::Json::object();
        tovi::test::leave_standins(standins_);
    }

    tovi::Clients clients(const std::string& host_key = "") const {
        tovi::settings::Constants c = tovi::test::standin_settings(*s_);
        if (!host_key.empty()) c.SFTP_HOST_KEY = host_key;
        return tovi::Clients::from_settings(c, s_->var("TOVI_STANDIN_CA"), tovi::data_folder());
    }
    // Parameters and result cross between the two JSON types as text. A query without an answer
    // gives null, not an exception.
    json rows(const std::string& sql, const json& params = json::array()) const {
        const auto r = tovi::app::query(gateway_, sql, tovi::app::Json::parse(params.dump()));
        return r ? json::parse(r->dump()) : json();
    }
    void write(const std::string& sql, const json& params) const {
        tovi::app::mysqll_any(gateway_, sql, tovi::app::Json::parse(params.dump()));
    }
    // A serial without a row yields null, and so does any column read from it.
    json job(int serial) const {
        return rows("SELECT * FROM `태그토비토비노트작업목록` WHERE `일련` = ?", json::array({serial}))[0];
    }
    // Leaves 오류 unset, so the new job counts as neither converted nor deleted, and gives it two
    // columns and two pages. The serial is read back as the highest in the table, which is right
    // as long as nothing else inserts in between.
    int add_job(const std::string& pdfid, const std::string& name, const std::string& kind, long long size = 0) const {
        write(
            "INSERT INTO `태그토비토비노트작업목록` (`id`, `회원고유번호`, `pdfid`, `단`, `파일명`, `작업일`, "
            "`작업종류`, "
            "`페이지`, `작업용량`) VALUES ('demo', 1001, ?, '2', ?, '2026-03-01', ?, 2, ?)",
            json::array({pdfid, name, kind, size}));
        return rows("SELECT MAX(`일련`) AS `n` FROM `태그토비토비노트작업목록`")[0]["n"].get<int>();
    }
    QTableWidget* table() const { return area_->w<QTableWidget>(QStringLiteral("tableWidget")); }
    // Finds the row by the serial text in column 8, since row numbers shift with each reload. It
    // gives -1 for a job that is not on the shown page.
    int row_of(int serial) const {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 8) && table()->item(r, 8)->text() == QString::number(serial)) return r;
        return -1;
    }
    // Empty both for a cell without an item and for row -1, so a test for empty text should also
    // know that the row is there.
    QString cell(int row, int col) const {
        auto* i = table()->item(row, col);
        return i ? i->text() : QString();
    }
    QString label(const char* name) const { return area_->w<QLabel>(QString::fromLatin1(name))->text(); }
    void reload() { area_->tablere(u("demo"), 1001, 0, 0); }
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
    // Declared after home_, whose path it needs, and before area_, so the variable is set by the
    // time an area is built.
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
    // Shared with the area, so the records stay readable when make_area() replaces it.
    std::shared_ptr<FakeWorkers> workers_ = std::make_shared<FakeWorkers>();
    // Declared before area_ and therefore destroyed after it: the area works on this form by
    // reference.
    std::unique_ptr<QMainWindow> form_ = tovi::test::test_form();
    std::unique_ptr<tovi::app::JobsArea> area_;
    // What the area asked of the rest of the window.
    QStringList mails_;
    int folder_questions_ = 0;
};

class UploadPage : public Jobs {
protected:
    void SetUp() override {
        Jobs::SetUp();
        // After a skip in the base SetUp there is no area to ask for its pages.
        if (!s_) return;
        area_->w<QStackedWidget>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    }
    QString pdf(const std::string& name, int pages) {
        const std::string path = (home_.path() / name).string();
        tovi::test::write_pdf(path, std::vector<tovi::test::PageBox>(static_cast<size_t>(pages)));
        return QString::fromStdString(path);
    }
    QTableWidget* list() const { return area_->w<QTableWidget>(QStringLiteral("tableWidget_5")); }
    QTableWidget* counts() const { return area_->w<QTableWidget>(QStringLiteral("tableWidget_6")); }
    void choose(const QStringList& paths) { area_->add_upload_files(paths, false); }
    // Setting the text fires cellChanged, which make_area() has connected, so the area reacts as
    // it does to typing.
    void type_range(int row, const char* text) { list()->item(row, 3)->setText(u(text)); }
    void upload() { area_->pdfup1(u("demo"), 1001, session().루미셈); }
};

// Loads an auto-posting page as a browser does and submits its form (UTF-8).
inline tovi::web::Response submit_page(const QString& file_url, const std::string& ca) {
    QFile f(QUrl(file_url).toLocalFile());
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const auto action = QRegularExpression(QStringLiteral("<form [^>]*action=\"([^\"]*)\"")).match(html);
    EXPECT_TRUE(action.hasMatch());
    // A browser decodes entities before it posts. Without this step a value written as "a&amp;b"
    // would be sent with the entity in it instead of as "a&b".
    auto unescape = [](const QString& v) {
        QTextDocument d;
        d.setHtml(v);
        return d.toPlainText();
    };
    std::vector<std::pair<std::string, std::string>> fields;
    // Matches only hidden inputs whose attributes stand in the order type, name, value with double
    // quotes; anything else on the page is not posted. The fields keep their order on the page.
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

}  // namespace tovi::test::jobs
