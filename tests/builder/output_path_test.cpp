// Output names: the safe stem of a job file name, the name's parts, the
// counter that skips taken names, and the folder levels.

#include "engine/builder/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/test_env.h"

using namespace tovi;
using namespace tovi::builder;
namespace fs = std::filesystem;

// Rows pin the order of the rules. Only a final .pdf in either case goes, so "기말.최종.pdf" keeps its
// inner dot. Separators, control characters and the U+202E direction mark become underscores,
// which is why "///" gives "___" while a name with nothing left falls back to "문서". Device names
// match on the whole part before the first dot: "com1.x" gets a leading underscore, COM10 and
// CONSOLE do not.
TEST(OutputStem, KeepsTheVisibleNameAndRemovesWhatCouldLeaveTheFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"중간고사.pdf", "중간고사"},
        {"기말.최종.pdf", "기말.최종"},
        {"확률과 통계", "확률과 통계"},
        {"3월 모의고사 (1).PDF", "3월 모의고사 (1)"},
        {"../../etc/passwd.pdf", ".._.._etc_passwd"},
        {"C:\\Users\\민수\\문제.pdf", "C__Users_민수_문제"},
        {"폴더.v2/문제", "폴더.v2_문제"},
        {"a<b>c:d\"e|f?g*h.pdf", "a_b_c_d_e_f_g_h"},
        {"탭\t줄\n끝\x7F.pdf", "탭_줄_끝_"},
        {"방향\u202Efdp.exe.pdf", "방향_fdp.exe"},
        {"끝점들...pdf", "끝점들"},
        {"  앞뒤 공백  .pdf", "앞뒤 공백"},
        {"..", "문서"},
        {".pdf", "문서"},
        {"", "문서"},
        {"///", "___"},
        {"CON.pdf", "_CON"},
        {"nul", "_nul"},
        {"com1.x.pdf", "_com1.x"},
        {"COM10.pdf", "COM10"},
        {"CONSOLE.pdf", "CONSOLE"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(output_stem(name), want) << name;
}

TEST(OutputStem, LongNamesAreCutOnACharacterBoundary) {
    std::string name;
    for (int i = 0; i < 100; ++i) name += "가";  // 3 bytes each
    const std::string stem = output_stem(name + ".pdf");
    // The 100 syllables take 300 bytes; 180 bytes hold exactly 60 of them.
    EXPECT_EQ(stem.size(), 180u);
    EXPECT_EQ(stem, name.substr(0, 180));
}

TEST(OutputName, IsStemDateAndCounter) {
    EXPECT_EQ(output_file_name("중간고사", "2026-12-15", 7), "중간고사_2026-12-15_7.hwp");
    // The date comes from the clock, so only its shape can be checked.
    EXPECT_TRUE(std::regex_match(today(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
}

TEST(OutputName, TakenNamesAreSkippedByRaisingTheCounter) {
    tovi::test::TempDir dir;
    long long n = 3;
    // The first function raises the shared number and returns it, the second only reads it.
    JobCounter counter{[&] { return ++n; }, [&] { return n; }};
    for (int i : {3, 4, 6}) std::ofstream(dir.path() / output_file_name("시험", "2026-12-15", i)) << "earlier";
    // 3 is taken, the counter moves to 4, also taken, then to 5, which is free.
    EXPECT_EQ(free_output_path(dir.path(), "시험", "2026-12-15", 3, counter).filename(), "시험_2026-12-15_5.hwp");
    EXPECT_EQ(n, 5);
    // 7 is free at once, so the counter is not raised and stays at 5.
    EXPECT_EQ(free_output_path(dir.path(), "시험", "2026-12-15", 7, counter).filename(), "시험_2026-12-15_7.hwp");
    EXPECT_EQ(n, 5);
}

TEST(OutputFolders, SettingFolderOnlyWhenItExists) {
    tovi::test::TempDir dir;
    const OutputFolders f{dir.path() / "home", dir.path() / "tmp"};
    EXPECT_EQ(primary_folder(dir.path().string(), f), dir.path() / "토비토비완료");
    // The test creates neither home nor Desktop, so the fallback cannot depend on finding them.
    EXPECT_EQ(primary_folder("", f), dir.path() / "home" / "Desktop" / "토비토비완료");
    EXPECT_EQ(primary_folder((dir.path() / "없음").string(), f), dir.path() / "home" / "Desktop" / "토비토비완료");
    EXPECT_EQ(temp_folder(f), dir.path() / "tmp" / "토비토비완료");
}

TEST(OutputFolders, TemplateNameFromPaperColumnsAndOrientation) {
    EXPECT_EQ(template_name("a4", "2", "세로"), "양식/a4_2단_세로.hwp");
    EXPECT_EQ(template_name("b4", "1", "가로"), "양식/b4_1단_가로.hwp");
}

TEST(OutputName, LinksAreTakenNamesAndNoTakenNameIsEverGiven) {
    tovi::test::TempDir dir;
    long long n = 1;
    JobCounter counter{[&] { return ++n; }, [&] { return n; }};
    // The link's target does not exist, so a check that follows links would call this name free.
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / output_file_name("시험", "2026-12-15", 1));
    EXPECT_EQ(free_output_path(dir.path(), "시험", "2026-12-15", 1, counter).filename(), "시험_2026-12-15_2.hwp");
    // Past the limit of taken names the answer is an error, not a taken name.
    for (int i = 2; i <= 10002; ++i) std::ofstream(dir.path() / output_file_name("시험", "2026-12-15", i));
    // The call above raised the counter to 2.
    n = 1;
    // Number 10003 is still free, so the error shows that the search itself stops.
    EXPECT_THROW(free_output_path(dir.path(), "시험", "2026-12-15", 1, counter), std::filesystem::filesystem_error);
}
