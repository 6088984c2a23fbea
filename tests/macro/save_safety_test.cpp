// What the macros' saves leave on disk: a document that cannot be saved
// whole is refused before any job and gets no backup, and the backup is
// never a short copy under its name, whether the disk fills up or the
// process is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/macro/backup_copy.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/records.h"
#include "tests/macro/macro_rig.h"
#include "tests/support/problem_docs.h"

using namespace tovi;
using namespace tovi::test;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Underlines every character shape: our layer keeps no underline, so the
// document opens for reading only.
void underline_everything(const fs::path& path) {
    hwp::hwp5::Streams s = hwp::hwp5::read_compound(read_file(path));
    const std::string info = hwp::hwp5::inflate_raw(s.at("DocInfo"), hwp::hwp5::kMaxStream, "DocInfo");
    hwp::hwp5::RecordWriter out;
    for (const auto& r : hwp::hwp5::split_records(info, "DocInfo")) {
        std::string data(r.data);
        if (r.tag == hwp::hwp5::CHAR_SHAPE) data[46] = static_cast<char>(data[46] | 4);
        out.add(r.tag, r.level, data);
    }
    s["DocInfo"] = hwp::hwp5::deflate_raw(out.data());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << hwp::hwp5::write_compound(s);
}

bool any_line_has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

}  // namespace

TEST(MacroSaveSafety, ADocumentThatCannotBeSavedWholeIsRefusedBeforeAnyJob) {
    const char* kJobs = R"("checkBox_31":true,"checkBox_37":false,"checkBox_30":false,"checkBox_28":false,)"
                        R"("checkBox_29":false,"checkBox_32":false)";
    struct Case {
        const char* what;
        const char* mode;
        const char* save;            // the settings key that asks for a save
        const char* unkept;          // the document that opens for reading only
        const char* report_start;    // the report's start, before the path
        const char* first_job_line;  // document mode: a progress line of a job, never sent
    };
    const Case cases[] = {
        {"document mode, save", "문서", "문서저장", "a.hwp", "err|문서작업 중 오류|", "ing|폰트작업 시작..."},
        {"document mode, close", "문서", "문서종료", "a.hwp", "err|문서작업 중 오류|", "ing|폰트작업 시작..."},
        {"explanation mode, problems", "해설", "해설저장", "a.hwp", "err|해설작업 중 오류|", ""},
        {"explanation mode, explanations", "해설", "해설종료", "b.hwp", "err|해설작업 중 오류|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MacroRig rig;
        write_problems(rig.file("a.hwp"), numbered_problems(2));
        write_problems(rig.file("b.hwp"), numbered_problems(2));
        underline_everything(rig.file(c.unkept));
        const std::string before = read_file(rig.file(c.unkept));
        const QString settings = QStringLiteral("{") + kJobs + ",\"" + c.save + "\":true}";
        const bool explanation = std::string(c.mode) == "해설";
        const auto lines = explanation
                               ? rig.run(c.mode, {q(rig.file("a.hwp"))}, settings, QStringList{q(rig.file("b.hwp"))})
                               : rig.run(c.mode, {q(rig.file("a.hwp"))}, settings);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(c.report_start, 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("이 문서는 읽기만 할 수 있음"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(rig.file(c.unkept).string()), std::string::npos) << lines.back();
        if (explanation) {
            EXPECT_TRUE(rig.journal->lines_starting("Run(\"DeleteBack\")").empty());
        } else {
            EXPECT_FALSE(any_line_has(lines, c.first_job_line));
        }
        EXPECT_TRUE(rig.journal->lines_starting("Save(").empty());
        EXPECT_EQ(entry_names(rig.dir.path()), (std::vector<std::string>{"a.hwp", "b.hwp"}));
        EXPECT_TRUE(read_file(rig.file(c.unkept)) == before);
    }
    // Without a save nothing needs refusing: the jobs run and the document
    // stays open.
    MacroRig rig;
    write_problems(rig.file("a.hwp"), numbered_problems(2));
    underline_everything(rig.file("a.hwp"));
    const auto lines = rig.run("문서", {q(rig.file("a.hwp"))}, QStringLiteral("{") + kJobs + "}");
    EXPECT_EQ(lines.back().rfind("end|문서 작업 완료|", 0), 0u) << lines.back();
    EXPECT_TRUE(any_line_has(lines, "ing|폰트작업 시작..."));
}

TEST(MacroSaveSafety, AFullDiskLeavesNoShortBackup) {
    TempDir dir;
    const fs::path doc = dir.path() / "doc.hwp";
    std::ofstream(doc, std::ios::binary) << std::string(1 << 20, 'd');
    // The child's files may not grow past 256 KiB, as on a disk that is full.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 << 10, 256 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            macro::backup_copy(doc);
        } catch (const Error& e) {
            ::_exit(e.kind() == ErrorKind::file_system ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy must fail with a file-system error";
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"doc.hwp"});
}

TEST(MacroSaveSafety, AKilledCopyNeverLeavesAShortBackupAndItsPartGoesNextTime) {
    TempDir dir;
    const fs::path doc = dir.path() / "doc.hwp";
    const std::string bytes(16 << 20, 'd');
    std::ofstream(doc, std::ios::binary) << bytes;
    for (int i = 0; i < 12; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) macro::backup_copy(doc);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 4 * i));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    int backups = 0;
    for (const std::string& name : entry_names(dir.path())) {
        if (name.find("_원본") == std::string::npos) continue;
        ++backups;
        EXPECT_EQ(fs::file_size(dir.path() / name), bytes.size()) << name << " is a short copy";
    }
    const fs::path next = macro::backup_copy(doc);
    EXPECT_EQ(fs::file_size(next), bytes.size());
    for (const std::string& name : entry_names(dir.path()))
        EXPECT_TRUE(name == "doc.hwp" || name.find("_원본") != std::string::npos) << name << " left behind";
    EXPECT_EQ(static_cast<int>(entry_names(dir.path()).size()), backups + 2);
}
