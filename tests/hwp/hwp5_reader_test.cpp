// The reader on outside files: memory stays bounded whatever a file
// claims, Open reads only regular files, other formats are named, and
// libgsf's complaints reach our log rather than standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "platform/log/process_log.h"
#include "tests/support/hwp5_bombs.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

namespace {

// Open's failure text, or "" when it opened.
std::string open_error(const fs::path& p) {
    MemoryHwp hwp;
    // Open has something to lose here: the typed line is what the catch branch looks for to show
    // that a failed Open left the earlier document in place.
    type(hwp, "그대로");
    try {
        hwp.Open(p.string());
    } catch (const HwpError& e) {
        EXPECT_EQ(dump(hwp.document()), "그대로") << p;
        return e.what();
    }
    return "";
}

// A document of one line of `text`, saved as `name` in `dir`.
fs::path saved(const fs::path& dir, const char* name, const std::string& text) {
    MemoryHwp made;
    type(made, text);
    const fs::path path = dir / name;
    // A failed save is recorded as a test failure but does not stop the helper, so the path comes
    // back either way.
    EXPECT_TRUE(made.SaveAs(path.string()));
    return path;
}

}  // namespace

TEST(Hwp5Reader, FilesThatClaimHugeContentFailBeforeTheMemoryGoes) {
    const fs::path dir = fresh_dir("hwp5_bombs");
    struct Bomb {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // The table and picture cases are refused on totals, not on a single item: 316 x 316 is 99,856
    // slots, so 2,000 such tables claim about 200 million, and 24 pictures of 64 MiB claim 1.5
    // GiB. The JSON case claims 20 million slots and must meet the same wording as the binary one.
    const Bomb bombs[] = {
        {"2,000 tables of 316 x 316 slots", table_bomb_hwp(), "표 칸이 모두 합쳐 너무 많음"},
        {"24 pictures of 64 MiB each", picture_bomb_hwp(), "그림 자료가 모두 합쳐 너무 큼"},
        {"a body of 63 MiB of zeros", zero_section_hwp(), "알 수 없는 레코드(태그 0)"},
        {"20 tables of 1000 x 1000 slots in the JSON form", table_bomb_json(), "표 칸이 모두 합쳐 너무 많음"},
    };
    for (const Bomb& b : bombs) {
        const fs::path file = dir / "bomb.hwp";
        write_file(file.parent_path(), file.filename().string(), b.bytes);
        const std::string error = open_error(file);
        // A bomb that opened gives an empty error, in which neither text is found, so both checks
        // fail without a separate test for success.
        EXPECT_NE(error.find("문서 형식 오류"), std::string::npos) << b.what << ": " << error;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.what << ": " << error;
    }
}

TEST(Hwp5Reader, OpenReadsOnlyRegularFiles) {
    const fs::path dir = fresh_dir("hwp5_not_regular");
    const fs::path real = saved(dir, "real.hwp", "진짜 문서");
    const fs::path fifo = dir / "pipe.hwp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link leads to an endless character device. Open has to judge what the link points to,
    // since reading until the end would not finish.
    fs::create_symlink("/dev/zero", dir / "zero.hwp");
    fs::create_directory(dir / "folder.hwp");
    // A link to a regular file must still open, so refusing symbolic links outright would break
    // the last case.
    fs::create_symlink(real, dir / "link.hwp");
    // This one is a regular file, so it passes the file type check and is refused for its content:
    // a zip signature followed by the HWPX mimetype.
    write_file(dir, "doc.hwpx", std::string("PK\x03\x04", 4) + "mimetypeapplication/hwp+zip");

    struct Case {
        const char* name;
        const char* says;  // "" when it opens
    };
    const Case cases[] = {
        {"pipe.hwp", "일반 파일이 아님"},
        {"zero.hwp", "일반 파일이 아님"},
        {"folder.hwp", "폴더"},
        {"doc.hwpx", "HWPX 문서는 읽지 않음"},
        {"link.hwp", ""},
    };
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        // A FIFO must not block Open: without a writer it would wait for ever.
        auto result = std::async(std::launch::async, [p] { return open_error(p); });
        // The future of std::async waits for its task when destroyed, so leaving the loop body
        // with Open still blocked would hang the test. That is why the branch below opens the
        // pipe's other end before it continues.
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": Open did not return";
            // With O_NONBLOCK this open fails at once when nobody is reading the pipe, so the test
            // cannot block here itself.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked Open go on
            if (fd >= 0) ::close(fd);
            continue;
        }
        const std::string error = result.get();
        if (*c.says == '\0') {
            EXPECT_EQ(error, "") << c.name;
            continue;
        }
        EXPECT_NE(error.find("문서 형식 오류"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(p.string()), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Hwp5Reader, LibgsfComplaintsGoToTheLogNotStandardError) {
    const fs::path dir = fresh_dir("hwp5_gsf");
    const fs::path good = saved(dir, "good.hwp", "손상");
    // The body stream's directory entry points far past the file's end.
    std::string bytes = read_file(good);
    const std::u16string name = u"Section0";
    // Directory entries hold names in UTF-16, so the eight characters are searched for as 16
    // bytes.
    const std::string utf16(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    const auto entry = bytes.find(utf16);
    ASSERT_NE(entry, std::string::npos);
    // A compound file's directory entry starts with its name and keeps the stream's first sector
    // at offset 116, lowest byte first. The bytes 7f 7f 7f 00 make sector 8,355,711, which with
    // 512-byte sectors lies about 4 GB into the file.
    for (int k = 0; k < 4; ++k) bytes[entry + 116 + static_cast<std::size_t>(k)] = k == 3 ? '\x00' : '\x7f';
    const fs::path bad = dir / "bad.hwp";
    write_file(dir, "bad.hwp", bytes);

    const fs::path err = dir / "stderr.txt";
    // Text still buffered from before must leave now, or it would land in the file that is
    // expected to stay empty.
    std::fflush(stderr);
    // Keeps the real standard error so that it can be put back after the call. From here on the
    // name hides the helper function `saved`.
    const int saved = ::dup(2);
    const int to = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(to, 0);
    ::dup2(to, 2);
    ::close(to);
    tovi::log::Capture log;
    const std::string error = open_error(bad);
    // Flushed while descriptor 2 still points at the file, so that buffered complaints are caught
    // there and not on the restored stream.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    EXPECT_NE(error.find("문서 형식 오류"), std::string::npos) << error;
    EXPECT_EQ(read_file(err), "");
    EXPECT_TRUE(log.contains("Unable to get child")) << log.text();
}
