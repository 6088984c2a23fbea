#pragma once
// What the account tests share: fakes for the MX look-up, the MAC address and
// the two mails, a registry store of the test's own with the output folders
// set, and the statements the stand-in gateway received.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/mainwin/account_platform.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "tests/support/clients.h"
#include "tests/support/core_state.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

namespace tovi::test {

class FakeMx final : public app::MxResolver {
public:
    std::map<QString, bool> answers;  // a domain not listed has no MX
    QStringList asked;
    bool has_mx(const QString& domain) override {
        asked << domain;
        const auto it = answers.find(domain);
        return it != answers.end() && it->second;
    }
};

class FakeMac final : public app::MacSource {
public:
    std::optional<QString> value = QStringLiteral("02:00:5e:10:00:01");
    std::optional<QString> mac() override { return value; }
};

struct SentMail {
    QString to, subject, body, temp_pw;
};

// The sign-up code a code mail carries; empty when it carries none.
inline QString code_in(const SentMail& mail) {
    const auto m = QRegularExpression(QStringLiteral("코드번호 : (\\d{6})  입니다")).match(mail.body);
    return m.hasMatch() ? m.captured(1) : QString();
}

class FakeMailer final : public app::AccountMailer {
public:
    std::vector<SentMail> sent;
    void send(const QString& to, const QString& subject, const QString& body) override {
        sent.push_back({to, subject, body, {}});
    }
    void send_temporary_password(const QString& to, const QString& temp_pw) override {
        sent.push_back({to, QStringLiteral("패스워드찾기"), {}, temp_pw});
    }
};

struct Statement {
    std::string sql;
    nlohmann::json params;
};

// The statements the gateway received since the last reset, oldest first.
inline std::vector<Statement> statements(const Standins* s) {
    std::vector<Statement> out;
    for (const auto& r : s->requests("gateway")) out.push_back({r.value("sql", std::string()), r["params"]});
    return out;
}

// Those with exactly this text.
inline std::vector<nlohmann::json> params_of(const Standins* s, const char* sql) {
    std::vector<nlohmann::json> out;
    for (const auto& st : statements(s))
        if (st.sql == sql) out.push_back(st.params);
    return out;
}

// Runs the start-up queries of `window` and waits (at most 5 s) for both answers.
inline void start_up(app::WindowClass& window) {
    window.load_initial_data_async();
    for (int i = 0; i < 200 && (window.sql_worker("notice") || window.sql_worker("auto_login")); ++i) spin(25);
}

// Every fake (window() hands them to a window, machine() and seams.ui() to
// the account area alone), a registry store with both output folders set,
// and the stand-ins (nullptr when they are not running).
struct AccountRig {
    FakeSeams seams;
    TempDir root;
    ScopedEnv registry{"TOVI_REGISTRY_FILE", (root.path() / "registry.json").string()};
    std::shared_ptr<FakeMx> mx = std::make_shared<FakeMx>();
    std::shared_ptr<FakeMac> mac = std::make_shared<FakeMac>();
    std::shared_ptr<FakeMailer> mailer = std::make_shared<FakeMailer>();
    const Standins* standins = nullptr;
    // The stand-ins' clients when they run, else clients that reach nothing.
    Clients clients = offline_clients();

    AccountRig() {
        app::session().reset_member();
        app::session().tns.clear();
        write_registry({});
        if (const auto s = use_standins()) {
            standins = s.standins;
            clients = s.clients;
        }
    }
    ~AccountRig() {
        // Passwords and tokens change here; the next user of the stand-ins finds the seed again.
        if (standins) {
            standins->reset();
            standins->reseed();
        }
        app::session().reset_member();
        app::session().tns.clear();
        reset_core_state();
    }
    app::AccountSeams machine() const { return app::AccountSeams{mx, mac, mailer}; }
    app::WindowSeams window() const {
        app::WindowSeams w = seams.window();
        w.account = machine();
        return w;
    }
    std::string folder() const { return (root.path() / "out").string(); }
    // The store with both folders and, when given, this PC's token.
    void write_registry(const std::string& token) const {
        nlohmann::json values =
            nlohmann::json::array({{{"name", "토비토비완료"}, {"type", "REG_SZ"}, {"data", folder()}},
                                   {{"name", "토비토비유틸"}, {"type", "REG_SZ"}, {"data", folder()}}});
        if (!token.empty()) values.push_back({{"name", "자동로그인"}, {"type", "REG_SZ"}, {"data", token}});
        std::ofstream(root.path() / "registry.json")
            << nlohmann::json{{"HKEY_CURRENT_USER", {{"Software\\토비토비노트", values}}}}.dump();
    }
    std::string registry_text() const { return read_file(root.path() / "registry.json"); }
};

}  // namespace tovi::test
