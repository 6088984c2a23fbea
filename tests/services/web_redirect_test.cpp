#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/services/web_client.h"
#include "support/test_env.h"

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
        ASSERT_EQ(std::fscanf(server_, "%d %d", &port_, &pid_), 2) << "redirect server did not start";
        tovi::web::set_ca_bundle(cert);
    }
    static void TearDownTestSuite() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (server_) ::pclose(server_);
        temp_.reset();
        tovi::web::set_ca_bundle("");
    }
    static std::string url(const std::string& path) { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    static inline std::unique_ptr<tovi::test::TempDir> temp_;
    static inline fs::path dir_;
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
        const auto r = tovi::web::get(url(c.path));
        if (c.followed) {
            EXPECT_TRUE(r.success()) << c.path << ": " << r.error;
            EXPECT_EQ(r.body, "ok") << c.path;
        } else {
            EXPECT_FALSE(r.success()) << c.path;
            EXPECT_FALSE(r.ok) << c.path;
            EXPECT_FALSE(r.kind.empty()) << c.path;
        }
    }
}

TEST_F(Redirects, RefusesPlainHttpAndUntrustedCertificates) {
    EXPECT_FALSE(tovi::web::get("http://127.0.0.1:" + std::to_string(port_) + "/ok").ok);
    tovi::web::set_ca_bundle("/etc/ssl/certs/ca-certificates.crt");
    const auto r = tovi::web::get(url("/ok"));
    EXPECT_FALSE(r.ok);
    tovi::web::set_ca_bundle((dir_ / "cert.pem").string());
    EXPECT_TRUE(tovi::web::get(url("/ok")).success());
}

TEST(WebAddress, OutsideIdsStayOnePathSegment) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"2026_12_21_abcdef0123456789abcde", "2026_12_21_abcdef0123456789abcde"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"a?b#c d", "a%3Fb%23c%20d"},
        {"..", "%2E%2E"},
        {"한", "%ED%95%9C"},
    };
    for (const auto& c : cases) EXPECT_EQ(tovi::web::path_segment(c.in), c.out) << c.in;
}
