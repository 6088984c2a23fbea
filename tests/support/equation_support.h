#pragma once
// Shared pieces of the equation converter's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"
#include "tests/support/clients.h"
#include "tests/support/test_env.h"

namespace tovi::test {

// A worker whose clients reach no server (the rule set comes from the
// shipped copy) unless a test hands in others.
inline std::unique_ptr<hwpwork> make_worker(const HwpJobOptions& o = {}, const Clients& clients = offline_clients()) {
    return std::make_unique<hwpwork>(nullptr, o, clients);
}

// Runs the test in another working folder and restores the old one.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~WorkingFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Clients whose shipped rule set lies in `folder` and whose web host is
// `host` (none by default, so nothing is downloaded).
inline Clients rule_sources(const std::filesystem::path& folder, const std::string& host = "",
                            const std::string& ca_bundle = "") {
    return with_web_host(offline_clients(folder), host, ca_bundle);
}

inline std::string shipped_rule_set_path() { return std::string(TOVI_SOURCE_DIR) + "/data/latex_replacements_26.json"; }

}  // namespace tovi::test

namespace tovi::test {

// The spacing table with every value empty.
inline SpacingTable empty_spacing() {
    SpacingTable t;
    for (const char* k : {",1", ",2", "#1", "#2", "&1", "&2",  "(1",  "(2",  ")1",  ")2", "{1", "{2",    "}1",
                          "}2", "[1", "[2", "]1", "]2", "m(1", "m(2", "m)1", "m)2", "|1", "|2", "math1", "math2"}) {
        t[k] = "";
    }
    return t;
}

// A worker whose rule set is empty (no download, an empty shipped copy and
// none in the working folder), with an empty spacing table and no splitting.
class EquationFixture : public ::testing::Test {
protected:
    EquationFixture() : sources_(rule_sources(data_.path())), cwd_(data_.path()) {
        write_file(data_.path(), "latex_replacements_26.json", "{}");
        HwpJobOptions o;
        o.수수 = 1;
        o.띄 = empty_spacing();
        options = o;
    }
    std::unique_ptr<hwpwork> worker() { return make_worker(options, sources_); }
    // The fixture's clients: the empty rule set, no server.
    const Clients& equation_clients() const { return sources_; }

    HwpJobOptions options;

private:
    TempDir data_;
    Clients sources_;
    WorkingFolder cwd_;
};

}  // namespace tovi::test
