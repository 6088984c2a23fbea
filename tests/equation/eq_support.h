#pragma once
// Shared pieces of the equation converter's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"

namespace tovi::test {

inline std::unique_ptr<hwpwork> make_worker(const HwpJobOptions& o = {}) {
    return std::make_unique<hwpwork>(nullptr, o);
}

// A fresh folder removed again at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("tovi_eq_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path path_;
};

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

// Points the shipped copy at `folder` and the download at nothing, and puts
// both back afterwards.
class RuleSources {
public:
    RuleSources(const std::filesystem::path& folder, const std::string& host = "")
        : old_folder_(rules::rule_set_data_folder()), old_host_(rules::rule_set_host()) {
        rules::set_rule_set_data_folder(folder);
        rules::set_rule_set_host(host);
    }
    ~RuleSources() {
        rules::set_rule_set_data_folder(old_folder_);
        rules::set_rule_set_host(old_host_);
    }

private:
    std::filesystem::path old_folder_;
    std::string old_host_;
};

inline std::string shipped_rule_set_path() { return std::string(TOVI_SOURCE_DIR) + "/data/latex_replacements_26.json"; }

}  // namespace tovi::test

namespace tovi::test {

// The spacing table with every value empty.
inline SpacingTable empty_spacing() {
    SpacingTable t;
    for (const char* k : {",1", ",2", "#1", "#2", "&1", "&2", "(1", "(2", ")1", ")2", "{1", "{2", "}1",
                          "}2", "[1", "[2", "]1", "]2", "m(1", "m(2", "m)1", "m)2", "|1", "|2", "math1", "math2"}) {
        t[k] = "";
    }
    return t;
}

// A worker whose rule set is empty (no download, an empty shipped copy and
// none in the working folder), with an empty spacing table and no splitting.
class EquationFixture : public ::testing::Test {
protected:
    EquationFixture() : sources_(data_.path()), cwd_(data_.path()) {
        data_.write("latex_replacements_26.json", "{}");
        HwpJobOptions o;
        o.수수 = 1;
        o.띄 = empty_spacing();
        options = o;
    }
    std::unique_ptr<hwpwork> worker() { return make_worker(options); }

    HwpJobOptions options;

private:
    TempFolder data_;
    RuleSources sources_;
    WorkingFolder cwd_;
};

}  // namespace tovi::test
