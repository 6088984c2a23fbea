/*
 * Checks how the Hwp program is looked for in a registry store and in program folders, and how its
 * COM registration is started and reported. A fixture builds a temporary root and points the code
 * under test at it through environment variables, so a test has to plant its store and files
 * before it calls the search. The search cases form one table run by a single parameterised test.
 * The registration tests plant shell scripts named Hwp.exe for the real desktop shell, or pass a
 * shell that starts nothing.
 */
#include "engine/services/hwp_register.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/log/process_log.h"
#include "platform/shell/shell.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The search goes on after the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty text is found at any position and the loop
// would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// A machine of our own: a registry store and two program-files folders under
// one temporary root ("@" in texts stands for the root).
class Machine : public ::testing::Test {
protected:
    // Makes the two folders but no registry.json, so a test that never calls registry() runs with
    // a store path that names no file.
    void SetUp() override {
        fs::create_directories(root_ / "pf86");
        fs::create_directories(root_ / "pf");
    }

    // With the root /tmp/t, "@/hnc/Hwp.exe" becomes "/tmp/t/hnc/Hwp.exe".
    std::string at(const std::string& s) const { return replace_all(s, "@", root_.string()); }

    // Paths relative to the root; a trailing "/" makes a folder.
    void make(const std::vector<std::string>& paths) const {
        for (const auto& p : paths) {
            const fs::path full = root_ / p;
            // back() needs a non-empty path. "pf86/Other/" makes only folders, while "hnc/Hwp.exe"
            // makes hnc first and then a one-byte file in it.
            if (p.back() == '/') {
                fs::create_directories(full);
            } else {
                fs::create_directories(full.parent_path());
                std::ofstream(full) << "x";
            }
        }
    }

    // The temporary stream closes at the end of the statement, so the whole text is written before
    // the search reads it.
    void registry(const std::string& json) const { std::ofstream(root_ / "registry.json") << at(json); }

    void program(const std::string& rel, const std::string& body, bool executable = true) const {
        // make() is called for the parent folders; the "x" it writes is cut off when the next line
        // opens the file again. With mode 0644 the file is still there to be found but cannot be
        // started.
        make({rel});
        std::ofstream(root_ / rel) << "#!/bin/sh\n" << at(body) << "\n";
        ::chmod((root_ / rel).c_str(), executable ? 0755 : 0644);
    }

    // The order of these members matters. They are initialised from top to bottom, so the folder
    // must exist before root_ takes its path, and root_ must be set before the variables are built
    // from it. They are destroyed in reverse, the variables before the folder.
    tovi::test::TempDir temp_;
    const fs::path root_ = temp_.path();
    tovi::test::ScopedEnv pf86_{"ProgramFiles(x86)", (root_ / "pf86").string()};
    tovi::test::ScopedEnv pf_{"ProgramFiles", (root_ / "pf").string()};
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (root_ / "registry.json").string()};
};

// The texts are borrowed pointers, so whatever they point to must live until the last test has
// run.
struct SearchCase {
    const char* name;
    const char* registry;  // the HKEY_LOCAL_MACHINE object, or "" for no store
    std::vector<std::string> files;
    const char* expected;  // "@..." or "" for nothing
};

// GoogleTest finds this by name and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class Search : public Machine, public ::testing::WithParamInterface<SearchCase> {};

// The backslashes are escaped twice, once for C++ and once for JSON: four in the source are two in
// the store's text and one in the key path that a JSON parser reads.
constexpr const char* K1 = "SOFTWARE\\\\HNC\\\\HwpAutomation";
constexpr const char* K2 = "SOFTWARE\\\\WOW6432Node\\\\HNC\\\\HwpAutomation";
constexpr const char* K3 = "SOFTWARE\\\\Hnc\\\\Hwp\\\\Path";
constexpr const char* K4 = "SOFTWARE\\\\WOW6432Node\\\\Hnc\\\\Hwp\\\\Path";

// Writes the keys in the order given. The case "the earlier key wins" lists K3 before K1 and still
// expects K1's path, so the priority must come from the search and not from the order in the
// store.
std::string hklm(const std::vector<std::pair<const char*, std::string>>& keys) {
    std::string s = "{\"HKEY_LOCAL_MACHINE\": {";
    for (size_t i = 0; i < keys.size(); ++i)
        s += (i ? ", \"" : "\"") + std::string(keys[i].first) + "\": " + keys[i].second;
    return s + "}}";
}

// `data` goes in as raw JSON: a string has to bring its own quotes, as in "\"@/hnc\"", while 7 or
// an array is passed bare. An empty name stands for the key's default value.
std::string v(const char* name, const char* data, const char* type = "REG_SZ") {
    return std::string("{\"name\": \"") + name + "\", \"type\": \"" + type + "\", \"data\": " + data + "}";
}

const std::vector<SearchCase>& search_cases() {
    // The cases keep c_str() pointers into these strings, so the vector is static, const and built
    // before them. Cases refer to it by position: a text inserted in the middle shifts the index
    // of those after it, so new ones belong at the end.
    static const std::vector<std::string> regs = {
        hklm({{K1, "[" + v("Exe", "\"@/hnc/HWP.EXE\"") + "]"}}),
        hklm({{K3, "[" + v("", "\"@/hnc\"") + "]"}}),
        hklm({{K1, "[" + v("Path", "\"@/hnc/Hwp.txt\"") + "]"}}),
        hklm({{K1, "[" + v("Path", "[\"@/hnc/Hwp.exe\"]", "REG_MULTI_SZ") + ", " + v("InstallPath", "7", "REG_DWORD") +
                       ", " + v("ExePath", "\"00ff\"", "REG_BINARY") + "]"}}),
        hklm({{K2, "[" + v("", "\"@/x86/Hwp.exe\"") + "]"}}),
        hklm({{K4, "[" + v("Path", "\"@/x86\"") + "]"}}),
        hklm({{K3, "[" + v("", "\"@/a/Hwp.exe\"") + "]"}, {K1, "[" + v("", "\"@/b/Hwp.exe\"") + "]"}}),
        hklm({{K1, "[" + v("InstallPath", "\"@/folder\"") + ", " + v("Other", "\"@/file/Hwp.exe\"") + "]"}}),
        hklm({{K1, "[" + v("P", "\"@/e/Hwp.exe\"", "REG_EXPAND_SZ") + "]"}}),
        hklm({{K1, "{\"denied\": true}"}, {K3, "[" + v("", "\"@/d\"") + "]"}}),
        hklm({{K1, "[{\"name\": \"A\", \"type\": \"DENIED\"}, " + v("B", "\"@/k1/Hwp.exe\"") + "]"},
              {K3, "[" + v("", "\"@/k3\"") + "]"}}),
        hklm({{"software\\\\hnc\\\\HWPAUTOMATION", "[" + v("", "\"@/c/Hwp.exe\"") + "]"}}),
        "{not json",
        hklm({{K3, "[" + v("", "\"@/r\"") + "]"}}),
        hklm({{K1, "[" + v("InstallPath", "\"@/hnc\"") + "]"}}),
    };
    // An empty registry text leaves the decision to the folders. Their names compare as text,
    // highest first: "9.0" beats "2024" and "10.0" because '9' > '2' > '1', and "2024a" beats
    // "2024" because the longer of two names with the same beginning is the greater. In the case
    // of the unreadable value, B names an existing program, yet the answer comes from K3, since A
    // has already ended K1.
    static const std::vector<SearchCase> cases = {
        {"capitals in the registry are returned as stored", regs[0].c_str(), {"hnc/HWP.EXE"}, "@/hnc/HWP.EXE"},
        {"installation folder in the default value", regs[1].c_str(), {"hnc/Hwp.exe"}, "@/hnc/Hwp.exe"},
        {"existing file with another ending is not taken", regs[2].c_str(), {"hnc/Hwp.txt"}, ""},
        {"number, multi-string and binary values are ignored", regs[3].c_str(), {"hnc/Hwp.exe"}, ""},
        {"32-bit view only, program file", regs[4].c_str(), {"x86/Hwp.exe"}, "@/x86/Hwp.exe"},
        {"32-bit view only, folder", regs[5].c_str(), {"x86/Hwp.exe"}, "@/x86/Hwp.exe"},
        {"the earlier key wins", regs[6].c_str(), {"a/Hwp.exe", "b/Hwp.exe"}, "@/b/Hwp.exe"},
        {"enumeration comes before the named values",
         regs[7].c_str(),
         {"folder/Hwp.exe", "file/Hwp.exe"},
         "@/file/Hwp.exe"},
        {"expandable text is taken as stored", regs[8].c_str(), {"e/Hwp.exe"}, "@/e/Hwp.exe"},
        {"a key that cannot be opened moves the search on", regs[9].c_str(), {"d/Hwp.exe"}, "@/d/Hwp.exe"},
        {"an unreadable value ends its key", regs[10].c_str(), {"k1/Hwp.exe", "k3/Hwp.exe"}, "@/k3/Hwp.exe"},
        {"key paths ignore case", regs[11].c_str(), {"c/Hwp.exe"}, "@/c/Hwp.exe"},
        {"a broken store moves on to the folders",
         regs[12].c_str(),
         {"pf/Hnc/2020/Bin/Hwp.exe"},
         "@/pf/Hnc/2020/Bin/Hwp.exe"},
        {"registry wins over the folders", regs[13].c_str(), {"r/Hwp.exe", "pf86/Hnc/2024/Bin/Hwp.exe"}, "@/r/Hwp.exe"},
        {"folder without the program file gives nothing", regs[14].c_str(), {"hnc/"}, ""},
        {"version folders in descending text order",
         "",
         {"pf86/Hnc/10.0/Bin/Hwp.exe", "pf86/Hnc/9.0/Bin/Hwp.exe", "pf86/Hnc/2024/Bin/Hwp.exe"},
         "@/pf86/Hnc/9.0/Bin/Hwp.exe"},
        {"a longer name that begins with another comes first",
         "",
         {"pf86/Hnc/2024/Bin/Hwp.exe", "pf86/Hnc/2024a/Bin/Hwp.exe", "pf86/Hnc/2022/Bin/Hwp.exe"},
         "@/pf86/Hnc/2024a/Bin/Hwp.exe"},
        {"a plain file in Hnc is skipped",
         "",
         {"pf86/Hnc/zzz", "pf86/Hnc/2020/Bin/Hwp.exe"},
         "@/pf86/Hnc/2020/Bin/Hwp.exe"},
        {"one level below the version folder wins over its Bin",
         "",
         {"pf86/Hnc/2022/Bin/Hwp.exe", "pf86/Hnc/2022/HOffice/Bin/Hwp.exe"},
         "@/pf86/Hnc/2022/HOffice/Bin/Hwp.exe"},
        {"ProgramFiles(x86) before ProgramFiles",
         "",
         {"pf/Hnc/9/Bin/Hwp.exe", "pf86/Hnc/1/Bin/Hwp.exe"},
         "@/pf86/Hnc/1/Bin/Hwp.exe"},
        {"ProgramFiles when the other has no Hnc",
         "",
         {"pf86/Other/", "pf/Hnc/2020/Bin/Hwp.exe"},
         "@/pf/Hnc/2020/Bin/Hwp.exe"},
        {"a folder named Hwp.exe is no program", "", {"pf86/Hnc/2020/Bin/Hwp.exe/"}, ""},
        {"nothing anywhere", "", {}, ""},
    };
    return cases;
}

}  // namespace

TEST_P(Search, FindsTheProgramInOrder) {
    const SearchCase& c = GetParam();
    // An empty text writes no store at all, which is a different state from a store that cannot be
    // parsed.
    if (*c.registry) registry(c.registry);
    make(c.files);
    const auto found = tovi::find_hwp_exe();
    if (!*c.expected) {
        // The message is built only when the check fails, and then `found` holds a value, so
        // reading it here is valid.
        EXPECT_FALSE(found.has_value()) << *found;
    } else {
        // ASSERT leaves the test here, so the next line never reads an empty optional.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, at(c.expected));
    }
}

// GoogleTest wants unique test names without spaces or punctuation, so "32-bit view only, folder"
// becomes "32_bit_view_only__folder". Two case names that differ only in punctuation would
// collide. The cast keeps bytes above 127 from reaching isalnum as negative numbers, which is
// undefined.
INSTANTIATE_TEST_SUITE_P(HwpExe, Search, ::testing::ValuesIn(search_cases()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

namespace {

// Stands in for the desktop shell and starts nothing. The call is counted before the throw, so a
// failing call counts too; otherwise a default StartResult is returned.
class CountingShell : public tovi::platform::shell::Shell {
public:
    int calls = 0;
    bool throws = false;
    tovi::platform::shell::StartResult execute(const std::string&, const std::string&, const std::string&,
                                               const std::string&, int) override {
        ++calls;
        if (throws) throw std::runtime_error("셸을 쓸 수 없습니다");
        return {};
    }
};

using Clock = std::chrono::steady_clock;
// The steady clock does not jump when the system time is set, so the measured spans stay valid.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The desktop shell with a short pause in place of the 3 seconds, so that
// the tests wait for the logic, not the clock.
constexpr auto kPause = std::chrono::milliseconds(500);
// Goes through the real desktop shell, so the planted script does run. The time checks below are
// tied to kPause: 0.49 s lies just under it and shows that the pause was waited out, 0.45 s shows
// that it was cut short. Change them together.
std::pair<bool, std::string> register_now() {
    return tovi::try_register_hwp_com(tovi::platform::shell::desktop(), kPause);
}

}  // namespace

using Register = Machine;

// The short text goes to the caller and a longer one to the log, exactly once. Zero calls show
// that the shell is not asked to start anything without a path.
TEST_F(Register, NothingFoundStartsNothing) {
    CountingShell shell;
    tovi::log::Capture log;
    const auto r = tovi::try_register_hwp_com(shell);
    EXPECT_EQ(r, std::make_pair(false, std::string("한글 프로그램을 찾을 수 없습니다.")));
    EXPECT_EQ(shell.calls, 0);
    EXPECT_EQ(log.count("한글 프로그램(Hwp.exe)을 찾을 수 없습니다. 한글이 설치되어 있는지 확인해주세요."), 1);
}

TEST_F(Register, ProgramThatRegistersGivesThePathAfterThePause) {
    // The script writes down its arguments and ends at once with 0, yet the call is expected to
    // last the whole pause.
    program("pf86/Hnc/2024/Bin/Hwp.exe", "echo \"$*\" > @/args.txt\nexit 0");
    tovi::log::Capture log;
    const auto start = Clock::now();
    const auto r = register_now();
    EXPECT_GE(seconds_since(start), 0.49);
    const std::string exe = at("@/pf86/Hnc/2024/Bin/Hwp.exe");
    EXPECT_EQ(r, std::make_pair(true, exe));
    std::string args;
    std::getline(std::ifstream(root_ / "args.txt"), args);
    // "$*" joins all arguments with spaces, so this equality also shows that no second argument
    // was passed.
    EXPECT_EQ(args, "-regserver");
    EXPECT_TRUE(log.contains("한글 프로그램 발견: " + exe)) << log.text();
    // The value logged here is not the script's exit code, which is 0.
    EXPECT_TRUE(log.contains("한글 COM 등록 명령 실행 성공 (반환값: 42)")) << log.text();
}

// The start is accepted, but the registration itself fails: that outcome is
// reported, not a success.
TEST_F(Register, ProgramThatFailsIsReportedAsFailure) {
    program("pf86/Hnc/2024/Bin/Hwp.exe", "exit 3");
    tovi::log::Capture log;
    const auto start = Clock::now();
    const auto r = register_now();
    // The script ends at once with 3, and the call must return on that without sitting out the 500
    // ms.
    EXPECT_LT(seconds_since(start), 0.45);
    EXPECT_EQ(r, std::make_pair(false, std::string("COM 등록 실행 실패 (코드: 3)")));
    EXPECT_TRUE(log.contains("한글 COM 등록 실패")) << log.text();
}

// The script sleeps far longer than the pause. The lower limit shows that the pause was used in
// full, the upper one that the call does not wait 6 seconds for the program to end.
TEST_F(Register, ProgramStillRunningAfterThePauseCountsAsStarted) {
    program("pf86/Hnc/2024/Bin/Hwp.exe", "sleep 6");
    const auto start = Clock::now();
    const auto r = register_now();
    EXPECT_GE(seconds_since(start), 0.49);
    EXPECT_LT(seconds_since(start), 2.5);
    EXPECT_TRUE(r.first) << r.second;
}

TEST_F(Register, RefusedStartGivesTheShellCode) {
    // The search still finds the file, but without the execute bit it cannot start. The code 5
    // therefore comes from the shell, not from the script, which would have ended with 0.
    program("pf86/Hnc/2024/Bin/Hwp.exe", "exit 0", /*executable=*/false);
    tovi::log::Capture log;
    const auto r = register_now();
    EXPECT_EQ(r, std::make_pair(false, std::string("COM 등록 실행 실패 (코드: 5)")));
    EXPECT_EQ(log.count("한글 COM 등록 실패 (ShellExecute 반환값: 5)"), 1) << log.text();
}

TEST_F(Register, ShellFailureGivesItsText) {
    // A plain file is enough, since this shell never runs it. The exception must not leave the
    // call: its bare text becomes the result, and the log adds a prefix.
    make({"pf86/Hnc/2024/Bin/Hwp.exe"});
    CountingShell shell;
    shell.throws = true;
    tovi::log::Capture log;
    const auto r = tovi::try_register_hwp_com(shell);
    EXPECT_EQ(r, std::make_pair(false, std::string("셸을 쓸 수 없습니다")));
    EXPECT_EQ(log.count("한글 COM 등록 중 오류: 셸을 쓸 수 없습니다"), 1) << log.text();
}
