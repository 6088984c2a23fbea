#pragma once
// Access to the local stand-in services for tests.
//
// `standins/standins.sh start` writes an env.sh of `export NAME=value` lines;
// the test runner names that file in TOVI_STANDIN_ENV. Standins::running()
// reads it (nullptr when there is none), var() gives its values, and the
// control calls drive the stand-ins' control API (plain HTTP on 127.0.0.1).
// Control calls throw std::runtime_error when the API does not answer 2xx.
//
//     TEST(Gateway, Rows) {
//         TOVI_REQUIRE_STANDINS(s);
//         s->reset();
//         s->mode({{"service", "gateway"}, {"mode", "body"}, {"body", "null"}});
//         auto seen = s->requests("gateway");
//     }

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tovi::test {

// The `export NAME=value` lines of an env.sh text (values unquoted as sh
// would: '...' literally, "..." with backslash escapes).
std::map<std::string, std::string> parse_env_text(const std::string& text);

struct HttpReply {
    long status = 0;  // 0 when no reply came
    std::string body;
    std::string error;
};

// A plain-HTTP exchange with the control API or another local test server.
HttpReply http(const std::string& method, const std::string& url, const std::string& body = "",
               long timeout_ms = 10000);

class Standins {
public:
    // The running stand-ins, or nullptr when TOVI_STANDIN_ENV names no file.
    static const Standins* running();

    explicit Standins(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}

    // A variable of env.sh, "" when absent.
    std::string var(const std::string& name) const;

    // POST /reset: normal mode everywhere, recordings cleared.
    void reset() const;
    // POST /db/reseed: every table back to the demo seed data.
    void reseed() const;
    // POST /mode with `body` ({"service": ..., "mode": ..., ...}).
    void mode(const nlohmann::json& body) const;
    // GET /requests?service=...: what that service received, oldest first.
    nlohmann::json requests(const std::string& service) const;

    // Any control call; the reply's JSON (null for an empty body).
    nlohmann::json control(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nullptr) const;

private:
    std::map<std::string, std::string> vars_;
};

}  // namespace tovi::test

// Declares `const tovi::test::Standins* name` and skips the test when the
// stand-ins are not running.
#define TOVI_REQUIRE_STANDINS(name)                                         \
    const ::tovi::test::Standins* name = ::tovi::test::Standins::running(); \
    if (!name) GTEST_SKIP() << "stand-ins are not running (no env file in TOVI_STANDIN_ENV)"
