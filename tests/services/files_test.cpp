#include "engine/services/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/sftp_client.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

TEST(ResourcePath, JoinsTheDataFolderWithTheRelativePathUnchanged) {
    const std::string folder = tovi::data_folder().string();
    EXPECT_EQ(tovi::resource_path("양식/a4_1단_세로.hwp"), folder + "/양식/a4_1단_세로.hwp");
    EXPECT_EQ(tovi::resource_path("ui_img/../x.png"), folder + "/ui_img/../x.png");  // not normalised
    EXPECT_EQ(tovi::resource_path("no/such/file"), folder + "/no/such/file");        // not tested for existence
}

TEST(RemoveFileIfExists, DeletesFilesAndNeverFails) {
    const tovi::test::TempDir temp;
    const fs::path& dir = temp.path();
    const fs::path file = dir / "page.png";
    std::ofstream(file) << "x";
    tovi::remove_file_if_exists(file.string());
    EXPECT_FALSE(fs::exists(file));

    tovi::remove_file_if_exists((dir / "missing.png").string());  // nothing there: returns at once

    // A folder at the path survives every attempt, and the call still returns normally.
    const fs::path folder = dir / "folder.png";
    fs::create_directory(folder);
    tovi::remove_file_if_exists(folder.string());
    EXPECT_TRUE(fs::is_directory(folder));

    // A symbolic link is removed, not what it points to.
    const fs::path target = dir / "target.png";
    std::ofstream(target) << "y";
    fs::create_symlink(target, dir / "link.png");
    tovi::remove_file_if_exists((dir / "link.png").string());
    EXPECT_FALSE(fs::is_symlink(dir / "link.png"));
    EXPECT_TRUE(fs::exists(target));
}

TEST(SftpFingerprint, AcceptsOnlyTheOpenSshForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8", "SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8"},
        {"  SHA256:ab+/Z9=\n", "SHA256:ab+/Z9"},
        {"", ""},
        {"SHA256:", ""},
        {"sha256:abc", ""},
        {"MD5:ab:cd", ""},
        {"SHA256:ab cd", ""},
        {"nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tovi::sftp::normalise_fingerprint(c.in), c.out) << c.in;
}

// Nothing is connected without a pinned host key: the address here would
// refuse a connection, which would give another text.
TEST(SftpUpload, RefusesToConnectWithoutAPinnedKey) {
    tovi::sftp::Target t{"127.0.0.1", 1, "u", "secret-pass", ""};
    try {
        tovi::sftp::Session s(t);
        FAIL() << "connected without a host key";
    } catch (const tovi::sftp::Error& e) {
        EXPECT_NE(std::string(e.what()).find("호스트 키가 설정되지 않아"), std::string::npos) << e.what();
    }
    t.host_key = "not a fingerprint";
    EXPECT_THROW(tovi::sftp::Session s(t), tovi::sftp::Error);
}
