/*
 * Tests which redirects and certificates the web client accepts, against a local HTTPS server. The
 * suite makes a certificate once, starts the server with it and reads back its port and process
 * id. The tests then fetch paths that redirect in different ways, passing that certificate as the
 * CA bundle. After the last test the server is stopped and the folder removed.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/services/web_client.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A local HTTPS server that answers with redirects, trusted through a
// certificate made for this run only.
class Redirects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = std::make_unique<tovi::test::TempDir>();
        dir_ = temp_->path();
        const std::string cert = (dir_ / "cert.pem").string();
        const std::string key = (dir_ / "key.pem").string();
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make the test certificate";
        const std::string run =
            "/usr/bin/python3 " TOVI_SOURCE_DIR "/tests/services/redirect_server.py " + cert + " " + key;
        server_ = ::popen(run.c_str(), "r");
        ASSERT_NE(server_, nullptr);
        // Blocks until the server has printed both numbers, so no test runs before the port is
        // known. The process id has to come from the server, as popen does not give one.
        ASSERT_EQ(std::fscanf(server_, "%d %d", &port_, &pid_), 2) << "redirect server did not start";
        cert_ = cert;
    }
    static void TearDownTestSuite() {
        // The signal must come before pclose, which waits for the child to end and would otherwise
        // hang on a server that keeps running.
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (server_) ::pclose(server_);
        temp_.reset();
    }
    static std::string url(const std::string& path) { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    // Static because the suite's set-up and tear-down are static functions and the server is
    // shared by its tests.
    static inline std::unique_ptr<tovi::test::TempDir> temp_;
    static inline fs::path dir_;
    static inline std::string cert_;
    static inline FILE* server_ = nullptr;
    static inline int port_ = 0;
    static inline int pid_ = 0;
};

}  // namespace

TEST_F(Redirects, FollowsOnlyHttpsOnTheSameHostAtMostFiveTimes) {
    struct Case {
        const char* path;
        bool followed;
    } cases[] = {
        {"/ok", true},     {"/hops/1", true},
        {"/hops/5", true}, {"/hops/6", false},  // a sixth redirect is one too many
        {"/other", false},                      // another host name, although the same server would answer
        {"/plain", false},                      // http
    };
    for (const auto& c : cases) {
        const auto r = tovi::web::get(url(c.path), cert_);
        if (c.followed) {
            EXPECT_TRUE(r.success()) << c.path << ": " << r.error;
            EXPECT_EQ(r.body, "ok") << c.path;
        } else {
            EXPECT_FALSE(r.success()) << c.path;
            // A refused redirect is a failed call with a kind, not an answer handed back with a
            // redirect status.
            EXPECT_FALSE(r.ok) << c.path;
            EXPECT_FALSE(r.kind.empty()) << c.path;
        }
    }
}

TEST_F(Redirects, RefusesPlainHttpAndUntrustedCertificates) {
    EXPECT_FALSE(tovi::web::get("http://127.0.0.1:" + std::to_string(port_) + "/ok", cert_).ok);
    // Same address, but a CA bundle that does not hold the run's own certificate. The last call,
    // with the right one, shows that the server was still answering and that the refusals came
    // from the client.
    const auto r = tovi::web::get(url("/ok"), "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(tovi::web::get(url("/ok"), cert_).success());
}
