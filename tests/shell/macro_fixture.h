#pragma once
// A main window on a temporary registry store, with fake seams, for the
// macro tab and the outline window; helpers to read and seed the store.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCommandLinkButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/macro/user_values.h"
#include "app/mainwin/window.h"
#include "tests/support/clients.h"
#include "tests/support/core_state.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/test_env.h"

namespace tovi::test {

class MacroWindow : public ::testing::Test {
protected:
    void SetUp() override {
        app::session().reset_member();
        window_ = make_window();
    }
    void TearDown() override {
        window_.reset();
        app::session().reset_member();
        reset_core_state();
    }

    // A window on the fixture's clients (no peer unless a test points them
    // at the stand-ins).
    std::unique_ptr<app::WindowClass> make_window() const {
        return std::make_unique<app::WindowClass>(nullptr, nullptr, clients_, seams_.window());
    }
    std::string store_file() const { return (root_.path() / "registry.json").string(); }
    std::string store_bytes() const {
        std::ifstream in(store_file(), std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Seeds the store with the given per-user string values.
    void seed(const std::vector<std::pair<std::string, std::string>>& values) const {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& [name, data] : values) list.push_back({{"name", name}, {"type", "REG_SZ"}, {"data", data}});
        std::ofstream(store_file(), std::ios::binary)
            << nlohmann::ordered_json{{"HKEY_CURRENT_USER", {{"Software\\토비토비노트", list}}}}.dump();
    }
    // A store whose program key refuses every write.
    void deny() const {
        std::ofstream(store_file(), std::ios::binary)
            << R"({"HKEY_CURRENT_USER": {"Software\\토비토비노트": {"denied": true}}})";
    }
    std::optional<QString> stored(const char* name) const {
        return macro::load_folder_from_registry(QString::fromUtf8(name));
    }
    // A member whose membership runs until `end`.
    void member(const QString& end, const QString& 루미셈 = {}) {
        app::SessionState& s = app::session();
        s.id = QStringLiteral("demo");
        s.고유번호 = 1001;
        s.할인종료 = end;
        s.루미셈 = 루미셈;
    }
    void enter_tab() { window_->on_tab_changed(2); }
    template <class T>
    T* w(const char* name) const {
        return window_->w<T>(QString::fromUtf8(name));
    }

    Clients clients_ = offline_clients();
    FakeSeams seams_;
    TempDir root_;
    ScopedEnv registry_{"TOVI_REGISTRY_FILE", (root_.path() / "registry.json").string()};
    std::unique_ptr<app::WindowClass> window_;
};

}  // namespace tovi::test
