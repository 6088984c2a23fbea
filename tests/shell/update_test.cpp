// The version check and forced update: every branch of the check through
// the seams, and the installer download against the SFTP and web stand-ins
// with a signed test installer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/mainwin/session_state.h"
#include "app/mainwin/update_check.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"
#include "platform/registry/registry.h"
#include "tests/support/clients.h"
#include "tests/support/form_rig.h"
#include "tests/support/gui_support.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using tovi::app::session;
using tovi::app::UpdateLayer;
using tovi::app::WindowClass;

namespace {

// One constant serves as the signer name given to the signing script, the publisher set in the
// session and the name in the stubbed verdicts, so the three cannot drift apart.
const char* kPublisher = "토비토비 테스트 게시자";

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened gives
// an empty string instead of an error, so a comparison with non-empty text also shows that the
// file exists.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The parent folders come first because an ofstream does not create them. An existing file is
// truncated, and the temporary stream closes at the end of its statement, so the bytes are written
// before the caller goes on.
void write_all(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// One call of the start seam, recorded in place of launching a process.
struct Started {
    std::string file;
    std::vector<std::string> args;
};

class Update : public ::testing::Test {
protected:
    // The layer starts from the defaults, and only the pause, the process start and the program
    // folder are replaced here. A test replaces the query, the settings or the signature check as
    // it needs. The session is shared by the whole process, so it is emptied before the test as
    // well as after it.
    void SetUp() override {
        layer_ = tovi::app::default_update_layer();
        session().reset_member();
        session().up.clear();
        // Pauses are noted in milliseconds instead of being waited for, so a test can compare the
        // exact list and still run fast.
        layer_.sleep = [this](std::chrono::milliseconds d) { pauses_.push_back(d.count()); };
        // The call is recorded before it is answered, so a refused start shows up in started_ too.
        // start_ok_ is read through this at call time, which lets a test change the outcome even
        // after the layer was copied into a window.
        layer_.start = [this](const std::string& f, const std::vector<std::string>& a, std::string* err) {
            started_.push_back({f, a});
            if (!start_ok_ && err) *err = "start refused";
            return start_ok_;
        };
        layer_.program_folder = home_.path() / "program";
        // The folder has to exist even when a test puts nothing in it.
        fs::create_directories(layer_.program_folder);
    }
    void TearDown() override {
        session().reset_member();
        session().up.clear();
    }
    // A gateway that answers the version query with `reply`.
    void answer(std::optional<tovi::app::Json> reply) {
        // The reply is captured by value and given to each query until answer() is called again.
        // Call this before window_seams(), which copies the layer: a window already built keeps
        // the query it was given.
        layer_.query = [this, reply](const std::string& sql, const tovi::app::Json& params) {
            queries_.push_back({sql, params});
            return reply;
        };
    }
    // Follows from local_, which points LOCALAPPDATA at the "local" folder below home_, so the
    // installer lands in the temporary folder of the test.
    fs::path installer_folder() const { return home_.path() / "local" / "ToviToviNote"; }

    // An installer waiting on the SFTP stand-in, and the update settings that name it.
    fs::path installer_on_the_sftp_standin(const tovi::test::Standins& s) {
        // The "update" folder here and the SFTPPH setting below must name the same place, or the
        // download looks elsewhere.
        const fs::path remote = fs::path(s.var("TOVI_SFTP_ROOT")) / "update" / "install_토비토비노트.exe";
        // These bytes carry no signature, so a test that uses this helper must also replace
        // layer_.verify with one that passes.
        write_all(remote, "MZ installer");
        session().SFTP_HOST_KEY = QString::fromStdString(s.var("TOVI_SFTP_HOST_KEY"));
        layer_.settings = [&s] {
            return std::map<std::string, std::string>{{"SFTPUR", s.var("TOVI_SFTP_HOST")},
                                                      {"FTPPR", s.var("TOVI_SFTP_PORT")},
                                                      {"SFTPUSER", s.var("TOVI_SFTP_USER")},
                                                      {"SFTPPASS", s.var("TOVI_SFTP_PASS")},
                                                      {"SFTPPH", "update"}};
        };
        return remote;
    }

    // The window's seams with the layer of this test.
    tovi::app::WindowSeams window_seams() const {
        // The boxes, the browser and the exit are the recording fakes of seams_; the update layer
        // comes from this test. It is a copy taken now, though its lambdas still write to the
        // lists of the fixture.
        tovi::app::WindowSeams w = seams_.window();
        w.update = layer_;
        return w;
    }

    UpdateLayer layer_;
    tovi::test::FakeSeams seams_;
    // Must stay above local_ and registry_: members are initialised in order of declaration, and
    // both take their paths from home_.
    tovi::test::TempDir home_;
    tovi::test::ScopedEnv local_{"LOCALAPPDATA", (home_.path() / "local").string()};
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
    std::vector<long> pauses_;
    std::vector<Started> started_;
    std::vector<std::pair<std::string, tovi::app::Json>> queries_;
    bool start_ok_ = true;
};

// Builds the server's answer as an array with one row of two columns, the page to open and the
// version. The innermost brace pairs become the fields of one object, and the array around it is
// the table.
tovi::app::Json version_row(const char* version, const char* page = "https://www.tovi.test/new") {
    return tovi::app::Json::array({{{"경로", page}, {"버전", version}}});
}

}  // namespace

TEST_F(Update, VersionCheckBranches) {
    // The running version is 26-2-25-3, so the first two rows match it: silent with re 0, one box
    // with re 1. The third row differs, but up is "up", so the menu gives the same box and no
    // update. A missing reply, an empty table and a row without the page column each end the
    // program after one box.
    const struct {
        const char* name;
        std::optional<tovi::app::Json> reply;
        const char* up;
        int re;
        const char* box_title;  // "" for none
        bool exits;
    } cases[] = {
        {"same version at sign-in", version_row("26-2-25-3"), "", 0, "", false},
        {"same version from the menu", version_row("26-2-25-3"), "", 1, "업데이트 확인", false},
        {"after update from the menu", version_row("26-2-25-2"), "up", 1, "업데이트 확인", false},
        {"no reply", std::nullopt, "", 0, "서버 오류", true},
        {"empty table", tovi::app::Json::array(), "", 0, "오프라인 경고", true},
        {"row without columns", tovi::app::Json::array({{{"버전", "1"}}}), "", 0, "오프라인 경고", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes live as long as the fixture, so without clearing them the boxes and exit codes
        // of the case before would be counted again.
        seams_.boxes->shown.clear();
        seams_.exit->codes.clear();
        session().up = QString::fromUtf8(c.up);
        answer(c.reply);
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
        window.verck(&window, "일반회원", c.re);
        // An empty title means that no box may appear. Otherwise exactly one is required before
        // its title is read, as indexing an empty list would be undefined.
        if (*c.box_title) {
            ASSERT_EQ(seams_.boxes->shown.size(), 1u);
            EXPECT_EQ(seams_.boxes->shown[0].title, QString::fromUtf8(c.box_title));
        } else {
            EXPECT_TRUE(seams_.boxes->shown.empty());
        }
        // The exit seam only records its code, so the test goes on after a case that would end the
        // program. An ending here uses code 0.
        EXPECT_EQ(seams_.exit->codes, c.exits ? std::vector<int>{0} : std::vector<int>{});
        // started_ is not cleared between the cases, so a start in an earlier one would still show
        // here.
        EXPECT_TRUE(started_.empty());
    }
    EXPECT_EQ(queries_.back().second, tovi::app::Json::array({"토비토비노트"}));
}

TEST_F(Update, PartnerAccountsAreNeverChecked) {
    // Version "0" differs from the running one and re is 1, so a check that went ahead would show
    // a box. With no query recorded, the member kind must be tested before the server is asked.
    answer(version_row("0"));
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
    window.verck(&window, "루미셈정회원", 1);
    EXPECT_TRUE(queries_.empty());
    EXPECT_TRUE(seams_.boxes->shown.empty());
}

TEST_F(Update, FirstStartAfterUpdateOpensWebPagesOnlyAndCleansUp) {
    // The page comes from the server's row and goes to the browser only if it passes a test of its
    // address: the https one is opened, the local file and the empty text are not. The clean-up
    // runs in all three cases.
    const struct {
        const char* page;
        bool opened;
    } cases[] = {{"https://www.tovi.test/new", true}, {"file:///etc/passwd", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        seams_.browser->opened.clear();
        // With "up" and re 0 a differing version (26-2-25-1 against 26-2-25-3) leads to the page
        // and the clean-up, not to another update, which would otherwise repeat at each start.
        session().up = "up";
        // The finished installer, a partial download and a backup: all three must be gone
        // afterwards.
        for (const char* n : {"install_토비토비노트.exe", "install_토비토비노트.tmp", "install_토비토비노트.exe.bak"})
            write_all(installer_folder() / n, "x");
        // Three executables the clean-up removes and one file it must leave alone.
        for (const char* n : {"토비토비updata.exe", "토비토비노트.exe", "토비토비updata_lite.exe", "keep.txt"})
            write_all(layer_.program_folder / n, "x");
        answer(version_row("26-2-25-1", c.page));
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
        window.verck(&window, "일반회원", 0);
        EXPECT_EQ(seams_.browser->opened, c.opened ? QStringList{QString::fromUtf8(c.page)} : QStringList{});
        EXPECT_TRUE(started_.empty());
        // is_empty throws for a missing folder, so this also needs the folder itself to survive
        // the clean-up.
        EXPECT_TRUE(fs::is_empty(installer_folder()));
        // Four files went in and three are removed, which leaves one entry.
        EXPECT_EQ(std::distance(fs::directory_iterator(layer_.program_folder), fs::directory_iterator()), 1);
    }
}

TEST_F(Update, ForcedUpdateStartsTheVerifiedInstallerWithItsSwitches) {
    // An older server version is still forced; the download is stubbed by a
    // verify seam that passes and an installer already fetched over SFTP.
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    const fs::path remote = installer_on_the_sftp_standin(*s);
    layer_.verify = [](const std::string&, const std::string&, const std::string&) {
        return tovi::platform::codesign::Verdict{true, kPublisher, ""};
    };
    // A start that works is followed by a pause and exit code 0. A refused start leaves the
    // program running and puts the error text of the start seam, "start refused", into the failure
    // box.
    const struct {
        bool start_ok;
        bool exits;
        const char* failure_text;
    } cases[] = {{true, true, ""}, {false, false, "(Setup 실행 오류: start refused)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start_ok);
        started_.clear();
        seams_.boxes->shown.clear();
        seams_.exit->codes.clear();
        start_ok_ = c.start_ok;
        answer(version_row("26-2-25-2"));
        // Answers in the order the boxes come: "OK" accepts the update, and "취소" closes the
        // failure box that a refused start brings.
        seams_.boxes->answers = {"OK", "취소"};
        pauses_.clear();
        // An upload in progress is stopped and waited for before the process ends.
        QThread upload;
        bool stopped = false;
        // A plain QThread runs an event loop, so it stays alive until quit() is called, like an
        // upload still under way.
        upload.start();
        // The session now points at a local thread, so it has to be cleared again before upload
        // goes out of scope.
        session().threadup.thread = &upload;
        session().threadup.stop = [&] {
            stopped = true;
            upload.quit();
        };
        WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
        window.verck(&window, "일반회원", 0);
        // The upload is stopped only when the process is about to end; after a refused start it
        // carries on.
        EXPECT_EQ(stopped, c.exits);
        // Needed for the refused start, where nothing has stopped the thread: destroying a QThread
        // that still runs aborts the process. After a successful start both calls return at once.
        upload.quit();
        upload.wait();
        session().threadup.clear();
        // The installer is complete already: only the 1 s pause after its start.
        EXPECT_EQ(pauses_, c.exits ? std::vector<long>{1000} : std::vector<long>{});
        ASSERT_EQ(started_.size(), 1u);
        EXPECT_EQ(started_[0].file, (installer_folder() / "install_토비토비노트.exe").string());
        // Comparing the whole vector fixes the order of the switches as well, and shows that no
        // other one is passed.
        EXPECT_EQ(started_[0].args, (std::vector<std::string>{"/SUPPRESSMSGBOXES", "/NORESTART", "/SP-"}));
        EXPECT_EQ(seams_.boxes->shown[0].title, QStringLiteral("새로운 업데이트가 있습니다."));
        EXPECT_EQ(seams_.exit->codes, c.exits ? std::vector<int>{0} : std::vector<int>{});
        if (*c.failure_text) {
            ASSERT_EQ(seams_.boxes->shown.size(), 2u);
            EXPECT_EQ(seams_.boxes->shown[1].title, QStringLiteral("자동 업데이트 실패"));
            // The reason stands inside a longer message, so the text is searched for it rather
            // than compared as a whole.
            EXPECT_NE(seams_.boxes->shown[1].text.indexOf(QString::fromUtf8(c.failure_text)), -1);
            EXPECT_EQ(seams_.boxes->shown[1].buttons, (QStringList{"다시 시도", "직접 받기", "취소"}));
        }
    }
    fs::remove(remote);
}

// The installer comes down beside the window: it keeps painting meanwhile,
// and the download's steps (the signature check among them) run off it.
TEST_F(Update, TheInstallerDownloadLeavesTheWindowPainting) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    installer_on_the_sftp_standin(*s);
    // Atomic because the check writes it on the download's thread while the test reads it on its
    // own.
    std::atomic<bool> on_gui{false};
    layer_.verify = [&](const std::string&, const std::string&, const std::string&) {
        on_gui = QThread::currentThread() == QCoreApplication::instance()->thread();
        // Run on the GUI thread, this sleep would show as a loop gap of about 1500 ms against the
        // 200 ms allowed below.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a slow check, like a slow peer
        return tovi::platform::codesign::Verdict{true, kPublisher, ""};
    };
    answer(version_row("26-2-25-2"));
    seams_.boxes->answers = {"OK"};
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
    QElapsedTimer took;
    took.start();
    // verck is called on the GUI thread and returns when the update is done, so it has to keep the
    // event loop turning while it waits. The helper measures the longest time the loop stood
    // still.
    const qint64 gap = tovi::test::longest_loop_gap_ms([&] { window.verck(&window, "일반회원", 0); });
    // Shows that the slow check really ran and was waited for. That matters because on_gui starts
    // as false and would pass the test below even if the check had not been called.
    EXPECT_GE(took.elapsed(), 1500);
    EXPECT_LT(gap, 200);
    EXPECT_FALSE(on_gui);
    ASSERT_EQ(started_.size(), 1u) << "the downloaded installer starts as before";
    EXPECT_EQ(seams_.exit->codes, std::vector<int>{0});
}

TEST_F(Update, MenuUpdateAsksFirstAndFailedDownloadNeverStarts) {
    answer(version_row("26-2-25-9"));
    layer_.settings = [] { return std::map<std::string, std::string>{}; };
    session().FTPUR = "127.0.0.1:9";  // nothing listens there
    // "No": nothing happens.
    seams_.boxes->answers = {"No"};
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
    window.verck(&window, "일반회원", 1);
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, QStringLiteral("업데이트 발견"));
    EXPECT_NE(seams_.boxes->shown[0].text.indexOf("최신 버전: 26-2-25-9"), -1);
    // "Yes", both downloads fail: the dialog, then "직접 받기" opens the download section.
    seams_.boxes->shown.clear();
    seams_.boxes->answers = {"Yes", "직접 받기"};
    window.verck(&window, "일반회원", 1);
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(seams_.exit->codes.empty());
    ASSERT_EQ(seams_.boxes->shown.size(), 2u);
    // The whole message is compared here. Its bracketed reason names the download, unlike the
    // "Setup 실행 오류" a refused start gives.
    EXPECT_EQ(seams_.boxes->shown[1].text,
              QStringLiteral("업데이트 파일을 다운로드하거나 적용하는 중 오류가 발생했습니다.\n(Setup 파일 다운로드 "
                             "실패)\n\n다시 시도해 볼까요?"));
    EXPECT_EQ(seams_.browser->opened, QStringList{"https://127.0.0.1:9/index.php#down"});
}

namespace {

// The installer download against the stand-ins with installers signed for this run.
class InstallerDownload : public Update {
public:
    void SetUp() override {
        // The base comes first because it assigns layer_ anew, which would wipe out the settings
        // made below.
        Update::SetUp();
        s_ = tovi::test::Standins::running();
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does,
        // with s_ null and the two file paths empty.
        if (!s_) GTEST_SKIP() << "stand-ins are not running";
        s_->reset();
        // The script gets the output folder and the publisher. The quotes keep the publisher,
        // which contains spaces, a single argument.
        const std::string cmd = std::string(TOVI_TEST_DATA) + "/codesign/make_signed_installers.sh '" +
                                signed_.path().string() + "' '" + kPublisher + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        session().FTPUR = QString::fromStdString(s_->var("TOVI_WEB_HOST"));
        session().SFTP_HOST_KEY = QString::fromStdString(s_->var("TOVI_SFTP_HOST_KEY"));
        session().INSTALLER_PUBLISHER = QString::fromUtf8(kPublisher);
        layer_.ca_bundle = s_->var("TOVI_STANDIN_CA");
        // Half of the 4 s stall used below, so that case has to end by the timeout and not by the
        // server waking up.
        layer_.https_timeout_ms = 2000;
        layer_.sftp_connect = std::chrono::milliseconds(3000);
        cfg_ = {{"SFTPUR", s_->var("TOVI_SFTP_HOST")},
                {"FTPPR", s_->var("TOVI_SFTP_PORT")},
                {"SFTPUSER", s_->var("TOVI_SFTP_USER")},
                {"SFTPPASS", s_->var("TOVI_SFTP_PASS")},
                {"SFTPPH", "update"},
                {"CODESIGN_TRUST_STORE", (signed_.path() / "ca.pem").string()}};
        // Returns a copy of cfg_ as it is at the moment of the call, so a case can change a
        // setting without building the layer again.
        layer_.settings = [this] { return cfg_; };
        sftp_file_ = fs::path(s_->var("TOVI_SFTP_ROOT")) / "update" / "install_토비토비노트.exe";
        web_file_ = fs::path(s_->var("TOVI_WEB_ROOT")) / "ftp" / "install_토비토비노트.exe";
    }
    void TearDown() override {
        std::error_code ec;
        // remove_all rather than remove, because one case puts a folder in the file's place. The
        // error_code forms do not throw when there is nothing to delete or the set-up was skipped.
        fs::remove_all(sftp_file_, ec);
        fs::remove(web_file_, ec);
        if (s_) s_->reset();
        Update::TearDown();
    }
    std::string fixture(const char* name) const { return read_all(signed_.path() / name); }
    // The download of the support area alone, on this test's layer.
    std::optional<QString> download() {
        // A new area for each download, so that whatever a case changed in layer_ or the session
        // takes effect.
        tovi::app::SupportArea area(*form_, tovi::test::offline_clients(), seams_.ui(), layer_, session(), {});
        return area.download_setup_installer(nullptr);
    }
    bool https_asked() const {
        for (const auto& r : s_->requests("web"))
            if (r.value("path", "").find("/ftp/") == 0) return true;
        return false;
    }
    // Tells how far an SFTP attempt got: a password is logged only once the client has accepted
    // the host and tries to sign in.
    bool password_sent() const {
        for (const auto& r : s_->requests("sftp"))
            if (r.value("event", "") == "auth_password") return true;
        return false;
    }

    const std::unique_ptr<QMainWindow> form_ = tovi::test::test_form();
    const tovi::test::Standins* s_ = nullptr;
    tovi::test::TempDir signed_;
    std::map<std::string, std::string> cfg_;
    fs::path sftp_file_, web_file_;
};

}  // namespace

TEST_F(InstallerDownload, SftpFirstThenHttpsFallBack) {
    // Each row breaks the SFTP way at a later point. Without a user no sign-in is tried, and a
    // wrong host key ends the attempt before the password is sent. A folder or an empty file is
    // noticed only after the sign-in, so there both the password and the HTTPS request are seen.
    const struct {
        const char* name;
        std::function<void(InstallerDownload&)> arrange;
        bool via_https;
        bool password;
    } cases[] = {
        {"sftp", [](InstallerDownload& t) { write_all(t.sftp_file_, t.fixture("good.exe")); }, false, true},
        {"no sftp settings", [](InstallerDownload& t) { t.cfg_["SFTPUSER"] = ""; }, true, false},
        {"wrong host key",
         [](InstallerDownload& t) {
             // A good installer waits on SFTP, so only the host key can be the reason for going to
             // HTTPS.
             write_all(t.sftp_file_, t.fixture("good.exe"));
             session().SFTP_HOST_KEY = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
         },
         true, false},
        {"folder in its place", [](InstallerDownload& t) { fs::create_directories(t.sftp_file_); }, true, true},
        {"size 0", [](InstallerDownload& t) { write_all(t.sftp_file_, ""); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        std::error_code ec;
        // The case before may have left a file or a folder here, and either would change what this
        // one tests. The installer folder is emptied too, so an earlier result cannot pass for a
        // new one.
        fs::remove_all(sftp_file_, ec);
        fs::remove_all(installer_folder(), ec);
        write_all(web_file_, fixture("good.exe"));
        // Puts back what an earlier arrange changed. This has to come before c.arrange, which then
        // breaks a single thing.
        session().SFTP_HOST_KEY = QString::fromStdString(s_->var("TOVI_SFTP_HOST_KEY"));
        cfg_["SFTPUSER"] = s_->var("TOVI_SFTP_USER");
        c.arrange(*this);
        const auto path = download();
        ASSERT_TRUE(path.has_value());
        // Both servers offer the same bytes, so the content proves a complete download but not its
        // source; the two request checks below tell which way it came.
        EXPECT_EQ(read_all(path->toStdString()), fixture("good.exe"));
        EXPECT_EQ(https_asked(), c.via_https);
        EXPECT_EQ(password_sent(), c.password);
        EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.tmp"));
        EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.exe.bak"));
    }
}

TEST_F(InstallerDownload, FailuresKeepTheEarlierInstaller) {
    // The first four break the transfer of a good installer. The last four arrive whole and must
    // be refused by the signature check: no signature, another signer, a root outside the trust
    // store, and content changed after signing.
    const struct {
        const char* name;
        const char* served;       // fixture on the web host
        nlohmann::json web_mode;  // null: normal
    } cases[] = {
        {"no content-length", "good.exe", {{"mode", "nolength"}}},
        {"short body", "good.exe", {{"mode", "short"}}},
        {"stall", "good.exe", {{"mode", "stall"}, {"seconds", 4}}},
        {"error status", "good.exe", {{"mode", "status"}, {"status", 404}}},
        {"unsigned", "unsigned.exe", nullptr},
        {"other publisher", "other.exe", nullptr},
        {"untrusted root", "untrusted.exe", nullptr},
        {"byte changed", "tampered.exe", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        cfg_["SFTPUSER"] = "";  // straight to HTTPS
        write_all(web_file_, fixture(c.served));
        // A recognisable text, so that even a brief replacement left unrestored would show in the
        // comparison below.
        write_all(installer_folder() / "install_토비토비노트.exe", "earlier installer");
        if (!c.web_mode.is_null()) {
            // The case is const, so the mode is completed in a copy. The path limits the
            // disturbance to requests for the installer.
            nlohmann::json mode = c.web_mode;
            mode["service"] = "web";
            mode["path"] = "/ftp/";
            s_->mode(mode);
        }
        EXPECT_FALSE(download().has_value());
        EXPECT_EQ(read_all(installer_folder() / "install_토비토비노트.exe"), "earlier installer");
        EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.tmp"));
        EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.exe.bak"));
    }
}

TEST_F(InstallerDownload, BoundedInTimeAndSizeWhateverTheStoreDoes) {
    using Clock = std::chrono::steady_clock;
    // The SFTP share of three fifths is then 2.4 s, which leaves about 1.6 s for HTTPS.
    layer_.installer_whole = std::chrono::milliseconds(4000);
    // Each pause of 0.2 s is far below the 2000 ms HTTPS timeout and the 3000 ms SFTP connect
    // limit, so the slow cases depend on the limit for the whole download.
    const nlohmann::json slow_sftp = {{"service", "sftp"}, {"mode", "slow_reads"}, {"seconds", 0.2}};
    const nlohmann::json dripping_web = {
        {"service", "web"}, {"mode", "drip"}, {"seconds", 0.2}, {"body", std::string(100, ' ')}, {"path", "/ftp/"}};
    const struct {
        const char* name;
        nlohmann::json sftp_mode, web_mode;  // null: normal
        bool oversized_on_sftp;
        bool installed;
        // The limit in the code plus some slack for a busy machine: 5.5 s where the whole may take
        // 4 s. The 2.0 s for the oversized file leaves no time to read it through.
        double at_most;  // seconds
    } cases[] = {
        // The SFTP attempt ends by three fifths of the whole; HTTPS then delivers.
        {"sftp dripping", slow_sftp, nullptr, false, true, 3.8},
        {"sftp file over the cap", nullptr, nullptr, true, true, 2.0},
        {"both dripping", slow_sftp, dripping_web, false, false, 5.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_->reset();
        std::error_code ec;
        fs::remove_all(installer_folder(), ec);
        write_all(installer_folder() / "install_토비토비노트.exe", "earlier installer");
        write_all(web_file_, fixture("good.exe"));
        write_all(sftp_file_, fixture("good.exe"));
        // Grows the good installer to 513 MiB (537,919,488 bytes) by adding zeros, so it must be
        // written first. The file is then turned down and HTTPS delivers.
        if (c.oversized_on_sftp) fs::resize_file(sftp_file_, (513ull << 20));
        if (!c.sftp_mode.is_null()) s_->mode(c.sftp_mode);
        if (!c.web_mode.is_null()) s_->mode(c.web_mode);
        const auto start = Clock::now();
        const auto path = download();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_LE(took, c.at_most);
        EXPECT_EQ(path.has_value(), c.installed);
        EXPECT_EQ(read_all(installer_folder() / "install_토비토비노트.exe"),
                  c.installed ? fixture("good.exe") : "earlier installer");
        EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.tmp"));
        // True even when both drip: SFTP may not use up the whole time, so HTTPS gets its turn.
        EXPECT_TRUE(https_asked());
    }
}

TEST_F(InstallerDownload, AStopFlagEndsTheDownloadWithoutTheFallBack) {
    write_all(sftp_file_, fixture("good.exe"));
    write_all(installer_folder() / "install_토비토비노트.exe", "earlier installer");
    // Slow reads keep the transfer going long enough for the flag to be noticed in the middle of
    // it.
    s_->mode({{"service", "sftp"}, {"mode", "slow_reads"}, {"seconds", 0.2}});
    std::atomic<bool> stop{false};
    tovi::app::InstallerLimits limits;
    limits.stop = &stop;
    std::uint64_t seen = 0, announced = 0;
    // Asks for the stop from inside the progress call once at least two bytes have come, so the
    // download is surely under way by then.
    limits.progress = [&](std::uint64_t done, std::uint64_t total) {
        seen = done;
        announced = total;
        if (done >= 2) stop = true;
    };
    // Calls download_installer directly, without the support area, because the test needs its own
    // limits; the source therefore repeats what the session and the layer hold.
    const tovi::app::InstallerSource source{layer_.settings,
                                            session().FTPUR.toStdString(),
                                            session().SFTP_HOST_KEY.toStdString(),
                                            kPublisher,
                                            layer_.ca_bundle,
                                            layer_.verify};
    const auto start = std::chrono::steady_clock::now();
    tovi::log::Capture logs;
    EXPECT_FALSE(tovi::app::download_installer(installer_folder(), source, limits).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_GE(seen, 2u);
    // The total is the full file size although the transfer was cut off, so it is known from the
    // server and not from the bytes received.
    EXPECT_EQ(announced, fixture("good.exe").size());
    // A cancel must not count as an SFTP failure, which would start the download again over HTTPS.
    EXPECT_FALSE(https_asked());
    EXPECT_TRUE(logs.contains("install 파일 다운로드 최종 오류: 다운로드를 취소했습니다")) << logs.text();
    EXPECT_EQ(read_all(installer_folder() / "install_토비토비노트.exe"), "earlier installer");
    EXPECT_FALSE(fs::exists(installer_folder() / "install_토비토비노트.tmp"));
}

TEST_F(Update, AutomationModulePathWrittenOnlyWhenDifferent) {
    namespace reg = tovi::platform::registry;
    const char* key = "Software\\HNC\\HwpAutomation\\Modules";
    WindowClass window(nullptr, nullptr, tovi::test::offline_clients(), window_seams());
    window.hwsq();
    // Reads the value back through the registry layer, which registry_ directs to a JSON file in
    // the temporary folder, so the user's own settings are not touched.
    const auto written = reg::machine().open_read(reg::Root::current_user, key);
    ASSERT_TRUE(written);
    const auto value = written->value("FilePathCheckerModule");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text, tovi::resource_path("FilePathCheckerModuleExample.dll"));
    // An equal value is left as it is: the store file is not rewritten.
    const auto before = fs::last_write_time(home_.path() / "registry.json");
    window.hwsq();
    EXPECT_EQ(fs::last_write_time(home_.path() / "registry.json"), before);
}
