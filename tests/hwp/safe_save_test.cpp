// safe_hwp_save on our automation object: the wanted name, the numbered
// fall-backs, the checks and the exact log records.
#include "engine/services/safe_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/hwp/memory/memory_hwp.h"
#include "platform/log/process_log.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"

using namespace tovi;
using namespace tovi::hwp;
using tovi::test::fresh_dir;
using tovi::test::read_file;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order: the probe must exist before the hwp made with it, and
// the log capture is running before the constructor types the text. Journal and fault plan are
// shared pointers, so a fault added through probe after construction still reaches hwp.
struct Saver {
    Probe probe{std::make_shared<Journal>(), std::make_shared<FaultPlan>()};
    MemoryHwp hwp{probe};
    log::Capture log{log::Level::debug};
    Saver() { test::type(hwp, "문서"); }
    // Counts attempts, not successes: a SaveAs that a fault turns into false, an exception or a
    // no-op is in the journal too, and the expected counts of 2 and 100 below rest on that.
    int save_calls() const { return static_cast<int>(probe.journal->lines_starting("SaveAs(").size()); }
    // Keeps the order of logging, so a test can compare the whole list; one extra, missing or
    // moved record of that level fails the comparison.
    std::vector<std::string> messages(log::Level level) const {
        std::vector<std::string> out;
        for (const auto& r : log.records())
            if (r.level == level) out.push_back(r.message);
        return out;
    }
};

}  // namespace

TEST(SafeSave, WantedNameInAMissingFolderTree) {
    const fs::path dir = fresh_dir("tree");
    const std::string wanted = (dir / "a" / "b" / "시험.hwp").string();
    Saver s;
    EXPECT_EQ(safe_hwp_save(s.hwp, wanted), wanted);
    EXPECT_TRUE(fs::is_regular_file(wanted));
    EXPECT_EQ(test::validation_report(read_file(wanted)), "");
    // The folder record comes before the SaveAs call and names only the deepest folder, although
    // both a and b have to be made.
    EXPECT_EQ(
        s.messages(log::Level::info),
        (std::vector<std::string>{"safe_hwp_save 시작: " + wanted, "디렉토리 생성: " + (dir / "a" / "b").string(),
                                  "hwp.SaveAs 호출: " + wanted, "hwp.SaveAs 결과: True", "파일 저장 성공: " + wanted}));
    EXPECT_EQ(s.hwp.Path(), wanted);
}

TEST(SafeSave, BareNameSavesInTheCurrentFolder) {
    const fs::path dir = fresh_dir("bare");
    // The current folder belongs to the whole process, so it is put back right after the save,
    // before the checks run.
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    Saver s;
    const auto got = safe_hwp_save(s.hwp, "bare.hwp");
    fs::current_path(was);
    EXPECT_EQ(got, "bare.hwp");
    EXPECT_TRUE(fs::is_regular_file(dir / "bare.hwp"));
    // A bare name has no parent part, so there is no folder to make and no record of making one.
    EXPECT_FALSE(s.log.contains("디렉토리 생성"));
}

// The two blocks share the folder but not the Saver: the name.hwp saved in the first is the
// existing file of the second, while faults and log start afresh.
TEST(SafeSave, OverAnExistingFileOnlyWhenItsTimeMovesOn) {
    const fs::path dir = fresh_dir("existing");
    const std::string wanted = (dir / "name.hwp").string();
    {
        Saver s;
        ASSERT_TRUE(s.hwp.SaveAs(wanted));
        // Drops what the set-up save may have logged, because the record below is picked by its
        // position.
        s.log.clear();
        EXPECT_EQ(safe_hwp_save(s.hwp, wanted), wanted);
        const auto info = s.messages(log::Level::info);
        ASSERT_GE(info.size(), 2u);
        const std::string prefix = "기존 파일 존재. 수정시간: ";
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // starts-with test.
        ASSERT_EQ(info[1].rfind(prefix, 0), 0u) << info[1];
        const double logged = std::stod(info[1].substr(prefix.size()));
        // 1.6e9 seconds after the Unix epoch falls in September 2020, so a raw file-clock count
        // from a much later epoch, which would be negative, fails here.
        EXPECT_GT(logged, 1.6e9);
        EXPECT_NE(info[1].find('.'), std::string::npos);  // seconds with fraction
    }
    {
        // SaveAs says yes but leaves the file as it was.
        Saver s;
        // The fault names only the wanted path, so the save under name_1.hwp goes through. The
        // file is already there, which makes the unchanged time the failure reason; with no file
        // before, the same effect is reported as no file created, as the next test shows.
        s.probe.faults->add({"SaveAs", wanted, 1, Fault::Effect::skip, ""});
        const std::string before = read_file(wanted);
        EXPECT_EQ(safe_hwp_save(s.hwp, wanted), (dir / "name_1.hwp").string());
        EXPECT_EQ(s.messages(log::Level::warning),
                  (std::vector<std::string>{"기본 파일명 저장 실패: " + wanted + ",파일 수정 시간이 변경되지 않음"}));
        EXPECT_EQ(read_file(wanted), before);
        EXPECT_TRUE(s.log.contains("대체 파일명으로 저장 성공: " + (dir / "name_1.hwp").string()));
    }
}

// Each row makes only the wanted name fail, each in another way, and expects the same outcome: one
// warning with the reason, then a save as name_1.hwp.
TEST(SafeSave, FailuresOfTheWantedNameLeadToNumberedNames) {
    struct Case {
        const char* what;
        Fault::Effect effect;
        bool file_there;     // name.hwp exists before
        const char* reason;  // text after "기본 파일명 저장 실패: <path>,"
        const char* error;   // error record of the wanted name, "" none
    };
    const Case cases[] = {
        {"SaveAs false", Fault::Effect::return_false, false,
         "hwp.SaveAs가 False를 반환함. 파일: <p>, 디렉토리 존재: True",
         "hwp.SaveAs가 False를 반환함. 파일: <p>, 디렉토리 존재: True"},
        {"no file made", Fault::Effect::skip, false, "파일이 생성되지 않음", ""},
        {"SaveAs raises", Fault::Effect::raise, true, "파일이 잠겨 있음", ""},
    };
    for (const auto& c : cases) {
        const fs::path dir = fresh_dir("wanted");
        const std::string wanted = (dir / "name.hwp").string();
        // The temporary stream is closed at the end of the statement, so the content is on file
        // before the save looks at it.
        if (c.file_there) std::ofstream(wanted) << "locked";
        Saver s;
        // The message text shows up only in the raising row; the other two expect a reason worded
        // by safe_hwp_save itself.
        s.probe.faults->add({"SaveAs", wanted, 0, c.effect, "파일이 잠겨 있음"});
        // The table is fixed text while the folder is known only at run time, so the three
        // characters of the <p> mark are swapped for the real path; text without the mark passes
        // unchanged.
        auto sub = [&wanted](std::string t) {
            if (auto at = t.find("<p>"); at != std::string::npos) t.replace(at, 3, wanted);
            return t;
        };
        EXPECT_EQ(safe_hwp_save(s.hwp, wanted), (dir / "name_1.hwp").string()) << c.what;
        EXPECT_EQ(s.messages(log::Level::warning),
                  (std::vector<std::string>{"기본 파일명 저장 실패: " + wanted + "," + sub(c.reason)}))
            << c.what;
        const auto errors = s.messages(log::Level::error);
        EXPECT_EQ(errors, *c.error ? std::vector<std::string>{sub(c.error)} : std::vector<std::string>{}) << c.what;
        // One call for the wanted name and one for name_1.hwp: a failed name is not tried again.
        EXPECT_EQ(s.save_calls(), 2) << c.what;
        if (c.file_there) {
            EXPECT_EQ(read_file(wanted), "locked");
        }
    }
}

TEST(SafeSave, ExistingNumberedNamesAreLeftAlone) {
    const fs::path dir = fresh_dir("numbered");
    const std::string wanted = (dir / "name.hwp").string();
    std::ofstream(wanted) << "locked";
    std::ofstream(dir / "name_1.hwp") << "one";
    std::ofstream(dir / "name_2.hwp") << "two";
    Saver s;
    s.probe.faults->add({"SaveAs", wanted, 0, Fault::Effect::raise, "Permission denied"});
    EXPECT_EQ(safe_hwp_save(s.hwp, wanted), (dir / "name_3.hwp").string());
    EXPECT_EQ(read_file(dir / "name_1.hwp"), "one");
    EXPECT_EQ(read_file(dir / "name_2.hwp"), "two");
    // The two calls are those for name.hwp and name_3.hwp.
    EXPECT_EQ(s.save_calls(), 2);  // existing numbered names cost no SaveAs
    EXPECT_EQ(s.messages(log::Level::debug),
              (std::vector<std::string>{"대체 파일명 1 저장 실패: 대체 파일명 1 새 파일 생성 실패",
                                        "대체 파일명 2 저장 실패: 대체 파일명 2 새 파일 생성 실패"}));
}

TEST(SafeSave, WhenEveryNameFailsNothingIsReturned) {
    struct Case {
        const char* what;
        Fault::Effect effect;
        const char* attempt_error;  // after "대체 파일명 N "
    };
    const Case cases[] = {
        {"SaveAs false everywhere", Fault::Effect::return_false, "hwp.SaveAs가 False를 반환함"},
        {"SaveAs raising everywhere", Fault::Effect::raise, ""},
        {"no file ever made", Fault::Effect::skip, "새 파일 생성 실패"},
    };
    for (const auto& c : cases) {
        const fs::path dir = fresh_dir("all");
        const std::string wanted = (dir / "name.hwp").string();
        Saver s;
        s.probe.faults->add({"SaveAs", "", 0, c.effect, "디스크 오류"});
        EXPECT_EQ(safe_hwp_save(s.hwp, wanted), std::nullopt) << c.what;
        const auto debug = s.messages(log::Level::debug);
        // Stops the row here on a wrong count, since the loop below indexes up to debug[98].
        ASSERT_EQ(debug.size(), 99u) << c.what;
        for (int n = 1; n <= 99; ++n) {
            const std::string num = std::to_string(n);
            // A raised error supplies the whole reason, while the other failures repeat the number
            // in theirs. For n = 7 the record ends in "저장 실패: 디스크 오류" in the raising row and in
            // "저장 실패: 대체 파일명 7 새 파일 생성 실패" when no file is made.
            const std::string text = *c.attempt_error ? "대체 파일명 " + num + " " + c.attempt_error : "디스크 오류";
            EXPECT_EQ(debug[static_cast<std::size_t>(n - 1)], "대체 파일명 " + num + " 저장 실패: " + text);
        }
        const auto records = s.log.records();
        EXPECT_EQ(records.back().level, log::Level::error);
        EXPECT_EQ(records.back().message, "모든 대체 파일명 저장 실패: " + wanted);
        // The wanted name plus name_1 to name_99; after that the search gives up.
        EXPECT_EQ(s.save_calls(), 100) << c.what;
        // Failed attempts must leave nothing behind, not even an empty file under one of the
        // hundred names.
        EXPECT_TRUE(fs::is_empty(dir)) << c.what;
    }
}

TEST(SafeSave, AFolderThatCannotBeMadeStillTriesTheNumberedNames) {
    const fs::path dir = fresh_dir("blocked");
    // A regular file stands where a parent folder is needed, so creating the folder below it fails
    // for any user, root included.
    std::ofstream(dir / "file") << "x";
    const std::string folder = (dir / "file" / "sub").string();
    const std::string wanted = folder + "/name.hwp";
    Saver s;
    EXPECT_EQ(safe_hwp_save(s.hwp, wanted), std::nullopt);
    const auto errors = s.messages(log::Level::error);
    ASSERT_EQ(errors.size(), 2u);
    const std::string prefix = "디렉토리 생성 실패: " + folder + ", 오류: ";
    // What follows the prefix is the system's own error text, so only the prefix is fixed; the
    // warning must then repeat the full record.
    EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
    EXPECT_EQ(s.messages(log::Level::warning),
              (std::vector<std::string>{"기본 파일명 저장 실패: " + wanted + "," + errors[0]}));
    EXPECT_EQ(s.messages(log::Level::debug).size(), 99u);
    // One fewer than when every SaveAs fails: the wanted name is given up at the folder step,
    // before any SaveAs, but the 99 numbered names are still tried.
    EXPECT_EQ(s.save_calls(), 99);
}

TEST(SafeSave, AFolderWithoutWriteAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "write permissions do not bind root";
    const fs::path dir = fresh_dir("readonly");
    // Read and execute still allow listing and entering the folder, but without write no entry can
    // be created in it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string wanted = (dir / "name.hwp").string();
    Saver s;
    EXPECT_EQ(safe_hwp_save(s.hwp, wanted), std::nullopt);
    EXPECT_TRUE(s.log.contains("기본 파일명 저장 실패: " + wanted + ",디렉토리 쓰기 권한 없음: " + dir.string()));
    // Gives write access back, without which nothing could be created in or deleted from the
    // folder later.
    fs::permissions(dir, fs::perms::owner_all);
}

// The extension starts at the last dot of the last path component, and dots leading that component
// do not count. So "/d/..x" has none, where std::filesystem::path would give ".x", and the dot in
// "/d.x/name" belongs to the folder. Stem and extension joined give back the path in each row.
TEST(SafeSave, StemAndExtension) {
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"/d/name.hwp", {"/d/name", ".hwp"}}, {"name.hwp", {"name", ".hwp"}}, {"/d.x/name", {"/d.x/name", ""}},
        {"/d/.hwp", {"/d/.hwp", ""}},         {"x.tar.gz", {"x.tar", ".gz"}}, {"..a.b", {"..a", ".b"}},
        {"/d/..x", {"/d/..x", ""}},           {"/d/name.", {"/d/name", "."}},
    };
    for (const auto& [path, want] : cases) {
        const auto [stem, ext] = split_extension(path);
        EXPECT_EQ(stem, want.first) << path;
        EXPECT_EQ(ext, want.second) << path;
    }
}

namespace {

// Another program that creates `victim` with its own content the moment our
// SaveAs starts, as one that checks for a free name at the same time would.
class Intruder : public RecordingHwp {
public:
    // The wrapper gets an empty probe of its own; faults added to the Saver's probe still act,
    // because calls are passed on to inner.
    Intruder(HwpObject& inner, std::string victim) : RecordingHwp(inner, Probe{}), victim_(std::move(victim)) {}
    bool SaveAs(const std::string& path, std::string_view format, std::string_view options) override {
        // symlink_status does not follow links, so a dangling link counts as a taken name and is
        // not written through here.
        if (path == victim_ && !fs::exists(fs::symlink_status(path))) {
            std::ofstream(path) << "theirs";
            created = true;
        }
        return RecordingHwp::SaveAs(path, format, options);
    }
    bool created = false;

private:
    std::string victim_;
};

}  // namespace

TEST(SafeSave, LinksAndLateFilesAreNeverSavedThroughOrReplaced) {
    struct Case {
        const char* what;
        const char* link_at;   // "" none; a link to `outside/target`
        bool target_exists;    // whether the link's target exists
        const char* intruder;  // "" none; a name another program creates meanwhile
        const char* saved_as;  // the name saved under
    };
    const Case cases[] = {
        {"dangling link as the wanted name", "name.hwp", false, "", "name_1.hwp"},
        {"link to a file as the wanted name", "name.hwp", true, "", "name_1.hwp"},
        {"dangling link as a numbered name", "name_1.hwp", false, "", "name_2.hwp"},
        {"a file made while the wanted name is saved", "", false, "name.hwp", "name.hwp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh_dir("links"), outside = fresh_dir("outside");
        const fs::path target = outside / "target";
        if (c.target_exists) std::ofstream(target) << "not yours";
        // Creating a link does not need its target, which is how the dangling rows are made.
        if (*c.link_at) fs::create_symlink(target, dir / c.link_at);
        // The wanted name fails for the numbered case too, as a locked file would.
        Saver s;
        // Without this fault name.hwp would succeed and the link at name_1.hwp would never be
        // reached.
        if (std::string(c.link_at) == "name_1.hwp")
            s.probe.faults->add({"SaveAs", (dir / "name.hwp").string(), 0, Fault::Effect::return_false, ""});
        Intruder hwp(s.hwp, *c.intruder ? (dir / c.intruder).string() : "");
        const auto got = safe_hwp_save(hwp, (dir / "name.hwp").string());
        ASSERT_TRUE(got.has_value());
        const fs::path saved(*got);
        EXPECT_EQ(saved.filename(), c.saved_as);
        EXPECT_EQ(test::validation_report(read_file(saved)), "");
        // exists follows the link, so in the dangling rows a target that appeared would show that
        // the save went through it.
        EXPECT_EQ(fs::exists(target), c.target_exists);
        if (c.target_exists) {
            EXPECT_EQ(read_file(target), "not yours");
        }
        if (*c.link_at) {
            // The link itself must survive too, neither removed nor replaced by a regular file.
            EXPECT_TRUE(fs::is_symlink(dir / c.link_at));
        }
        // In the last row name.hwp must hold a valid document, which "theirs" is not, so the row
        // passes only if created stayed false: no SaveAs for that path found the name still free.
        if (hwp.created) {
            EXPECT_EQ(read_file(dir / c.intruder), "theirs");
        }
    }
}
