#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/services/sftp_client.h"
#include "engine/services/sftp_store.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using tovi::test::read_file;

// Descriptors this process holds open: a connection left open shows here.
int open_fds() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The stand-in SFTP store with its host key pinned, and a local result file
// (sftp_upload_file forwards to the process's own client of this class).
class Sftp : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::Standins::running();
        // The skip returns from SetUp at once and the test body is not run. TearDown still is,
        // with s_ null, which is why it checks the pointer first.
        if (!s_) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)";
        s_->reset();
        pin(s_->var("TOVI_SFTP_HOST_KEY"));
        local_ = temp_.path() / "result.json";
        std::ofstream(local_, std::ios::binary) << R"({"pages": [{"page": 1, "lines": []}]})";
        // The process id keeps two runs at the same time from using the same remote file.
        remote_name_ = "job_" + std::to_string(::getpid()) + ".json";
        remote_file_ = fs::path(s_->var("TOVI_SFTP_ROOT")) / "results" / remote_name_;
        fs::remove(remote_file_);
    }
    void TearDown() override {
        if (!s_) return;
        s_->reset();
        fs::remove(remote_file_);
    }
    // emplace destroys the current store and builds a new one, so a test can change the key
    // between uploads. An empty key means that none is pinned.
    void pin(const std::string& key) { store_.emplace(tovi::SftpSettings{.host_key = key}); }
    // Uploads with the stand-in's account; the failure's text, or "" on success.
    std::string upload(const std::string& password, const std::string& dir = "results",
                       const std::string& local = "") const {
        // Only sftp::Error becomes text; another exception type passes through and fails the test.
        try {
            store_->upload(local.empty() ? local_.string() : local, remote_name_, s_->var("TOVI_SFTP_HOST"),
                           std::stoi(s_->var("TOVI_SFTP_PORT")), s_->var("TOVI_SFTP_USER"), password, dir);
            return "";
        } catch (const tovi::sftp::Error& e) {
            // Runs on each failed upload made through this helper. The password must not be empty,
            // since an empty text is found at position 0 and would fail the check.
            EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << "the error text holds the password";
            return e.what();
        }
    }
    std::optional<tovi::SftpStore> store_;
    // An entry without an "event" field reads as "" and so does not count for a named kind.
    int events(const std::string& kind) const {
        int n = 0;
        for (const auto& r : s_->requests("sftp"))
            if (r.value("event", "") == kind) ++n;
        return n;
    }

    const tovi::test::Standins* s_ = nullptr;
    tovi::test::TempDir temp_;
    fs::path local_;
    std::string remote_name_;
    fs::path remote_file_;
};

}  // namespace

TEST_F(Sftp, UploadsWithThePinnedKey) {
    EXPECT_EQ(upload(s_->var("TOVI_SFTP_PASS")), "");
    EXPECT_EQ(read_file(remote_file_), read_file(local_));
    EXPECT_EQ(events("auth_password"), 1);
}

TEST_F(Sftp, ReplacesAnExistingRemoteFile) {
    // Writing over the old content without cutting it off would leave a tail of 'o' behind, and
    // the comparison below would fail.
    std::ofstream(remote_file_, std::ios::binary) << std::string(5000, 'o');  // longer than the new content
    EXPECT_EQ(upload(s_->var("TOVI_SFTP_PASS")), "");
    EXPECT_EQ(read_file(remote_file_), read_file(local_));
}

// A different host key ends the call before the password leaves this side.
TEST_F(Sftp, WrongHostKeySendsNoPassword) {
    pin("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    const std::string error = upload(s_->var("TOVI_SFTP_PASS"));
    EXPECT_NE(error.find("호스트 키가 설정된 키와 다릅니다"), std::string::npos) << error;
    EXPECT_NE(error.find(s_->var("TOVI_SFTP_HOST_KEY")), std::string::npos) << error;  // names the key it got
    EXPECT_EQ(events("auth_password"), 0);
    EXPECT_FALSE(fs::exists(remote_file_));
}

TEST_F(Sftp, NoPinnedKeyConnectsNowhere) {
    pin("");
    EXPECT_NE(upload(s_->var("TOVI_SFTP_PASS")).find("호스트 키가 설정되지 않아"), std::string::npos);
    // No recorded request at all: the refusal comes before a connection, not during the login.
    EXPECT_TRUE(s_->requests("sftp").empty());
}

// The remote name stays a file name in the target folder: anything that
// could reach another folder is refused before a connection is made.
TEST_F(Sftp, RemoteNamesThatLeaveTheFolderAreRefused) {
    const std::string escape = "escape_" + std::to_string(::getpid()) + ".json";
    // "../" from the results folder leads to the root, so this is where the first name would land
    // if it were accepted.
    const fs::path outside = fs::path(s_->var("TOVI_SFTP_ROOT")) / escape;
    const std::string names[] = {
        "../" + escape, "/" + escape, outside.string(), "sub/" + escape, "..\\" + escape, ".", "..", ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Declared inside the loop, so a name that is wrongly accepted leaves it empty and fails
        // the check instead of passing on the previous name's text.
        std::string error;
        try {
            store_->upload(local_.string(), name, s_->var("TOVI_SFTP_HOST"), std::stoi(s_->var("TOVI_SFTP_PORT")),
                           s_->var("TOVI_SFTP_USER"), s_->var("TOVI_SFTP_PASS"), "results");
        } catch (const tovi::sftp::Error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("SFTP 파일 이름이 올바르지 않습니다"), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(s_->requests("sftp").empty());
    fs::remove(outside);
}

TEST_F(Sftp, WrongPasswordFailsTheLogin) {
    const std::string error = upload("wrong-password-x");
    EXPECT_NE(error.find("SFTP 로그인에 실패했습니다"), std::string::npos) << error;
    EXPECT_EQ(error.find("wrong-password-x"), std::string::npos) << "the error text holds the password";
    // After a refused login the session must not get as far as opening a remote file.
    EXPECT_EQ(events("open"), 0);
    EXPECT_FALSE(fs::exists(remote_file_));
}

TEST_F(Sftp, MissingFolderOrLocalFileFailsAndClosesTheConnection) {
    // This upload comes before the count, so descriptors that stay open after a first use are
    // already in `before` and are not taken for a leak.
    EXPECT_EQ(upload(s_->var("TOVI_SFTP_PASS")), "");
    // Without this the file from the first upload would still be there and the later check for its
    // absence would fail.
    fs::remove(remote_file_);
    const int before = open_fds();
    std::string error = upload(s_->var("TOVI_SFTP_PASS"), "no_such_folder");
    EXPECT_NE(error.find("SFTP 폴더로 이동할 수 없습니다: no_such_folder"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fs::path(s_->var("TOVI_SFTP_ROOT")) / "no_such_folder"));

    error = upload(s_->var("TOVI_SFTP_PASS"), "results", (local_.string() + ".missing"));
    EXPECT_NE(error.find("업로드할 파일을 열 수 없습니다"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(remote_file_));

    // The results of this upload and the next are not looked at; they add a failed login and a
    // refused host key to the paths that must close their connection. The right key is then pinned
    // again for a final upload that succeeds.
    upload("wrong-password-x");
    pin("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    upload(s_->var("TOVI_SFTP_PASS"));
    pin(s_->var("TOVI_SFTP_HOST_KEY"));
    EXPECT_EQ(upload(s_->var("TOVI_SFTP_PASS")), "");
    EXPECT_EQ(open_fds(), before);
}

// A server that never greets is given up by the wait limit, or by the limit
// on the whole session when that is shorter.
TEST_F(Sftp, SilentServerIsGivenUpWithinTheLimits) {
    // In the first case the 2 s connect limit has to act, in the second the 1.5 s session limit,
    // as the other value is far larger. The server stalls for 8 s, longer than both ceilings of 4
    // s and 3 s, so waiting for it would fail the test.
    struct Case {
        int connect_ms;
        int session_ms;
        int at_most_ms;
    } cases[] = {{2000, 300000, 4000}, {20000, 1500, 3000}};
    tovi::sftp::Target t{s_->var("TOVI_SFTP_HOST"), std::stoi(s_->var("TOVI_SFTP_PORT")), s_->var("TOVI_SFTP_USER"),
                         s_->var("TOVI_SFTP_PASS"), s_->var("TOVI_SFTP_HOST_KEY")};
    for (const auto& c : cases) {
        s_->mode({{"service", "sftp"}, {"mode", "stall"}, {"seconds", 8}});
        const tovi::sftp::Limits limits{std::chrono::milliseconds(c.connect_ms),
                                        std::chrono::milliseconds(c.session_ms)};
        const auto start = std::chrono::steady_clock::now();
        // The constructor itself connects, so the error has to come out of it and no session
        // object is left to close.
        EXPECT_THROW(tovi::sftp::Session session(t, limits), tovi::sftp::Error) << c.connect_ms << "/" << c.session_ms;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.at_most_ms))
            << c.connect_ms << "/" << c.session_ms;
        // Ends the stall, so the next case starts from a normal server.
        s_->reset();
    }
}

TEST_F(Sftp, GarbageServerFails) {
    s_->mode({{"service", "sftp"}, {"mode", "garbage"}});
    const std::string error = upload(s_->var("TOVI_SFTP_PASS"));
    EXPECT_NE(error.find("SFTP 서버에 연결할 수 없습니다"), std::string::npos) << error;
}
