// The installer's signature check on small PE files signed for this run: only
// the right publisher under the trusted root passes.
#include "platform/codesign/codesign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using tovi::platform::codesign::verify;

namespace {

const char* kPublisher = "토비토비 테스트 게시자";

// Fixtures made once for the suite by the script beside the test data.
class Codesign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new tovi::test::TempDir();
        const std::string cmd = std::string(TOVI_TEST_DATA) + "/codesign/make_signed_installers.sh '" +
                                dir_->path().string() + "' '" + kPublisher + "'";
        made_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string at(const char* name) { return (dir_->path() / name).string(); }
    static tovi::test::TempDir* dir_;
    static bool made_;
};
tovi::test::TempDir* Codesign::dir_ = nullptr;
bool Codesign::made_ = false;

}  // namespace

TEST_F(Codesign, OnlyTheRightSignerUnderTheTrustedRootPasses) {
    ASSERT_TRUE(made_) << "the fixture script failed";
    const struct {
        const char* file;
        const char* publisher;
        bool trusted;
    } cases[] = {
        {"good.exe", kPublisher, true},
        {"unsigned.exe", kPublisher, false},
        {"other.exe", kPublisher, false},
        {"untrusted.exe", kPublisher, false},
        {"tampered.exe", kPublisher, false},
        // The name is compared exactly: no trimming, no case folding, no prefix.
        {"good.exe", "토비토비 테스트 게시자 ", false},
        {"good.exe", "토비토비 테스트", false},
        {"other.exe", "other publisher", false},
        {"other.exe", "Other Publisher", true},
        {"good.exe", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.publisher);
        const auto v = verify(at(c.file), c.publisher, at("ca.pem"));
        EXPECT_EQ(v.trusted, c.trusted) << v.reason;
        if (!c.trusted) {
            EXPECT_FALSE(v.reason.empty());
        }
    }
    // Without a trust store nothing passes.
    EXPECT_FALSE(verify(at("good.exe"), kPublisher, "").trusted);
    EXPECT_FALSE(verify(at("good.exe"), kPublisher, at("missing.pem")).trusted);
}
