// The macro thread's frame: settings, stop, opening documents, the backup
// before a save, and the ends of a run.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>

#include "app/macro/backup_copy.h"
#include "tests/macro/macro_rig.h"
#include "tests/support/problem_docs.h"

using namespace tovi;
using namespace tovi::test;
using macro::MacroProcessThread;

namespace {

// Every job off; `extra` adds or overrides keys.
QString jobs_off(const QString& extra = {}) {
    // The braces stay open here: extra keys go in after the last pair and the closing brace comes
    // with the return.
    QString text = QStringLiteral(R"({"checkBox_31":false,"checkBox_37":false,"checkBox_30":false,"checkBox_28":false,)"
                                  R"("checkBox_29":false,"checkBox_32":false)");
    // The comma is added only together with extra keys, since a trailing comma before the brace is
    // invalid JSON and would turn every plain jobs_off() into a settings error.
    if (!extra.isEmpty()) text += "," + extra;
    return text + "}";
}

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Matches the start of a journal line, so a caller that means one exact call includes the bracket,
// as in "Open(" or "Save(".
bool journal_has(const hwp::Journal& j, const std::string& prefix) { return !j.lines_starting(prefix).empty(); }

}  // namespace

TEST(MacroSettings, StoredKeysOverDefaultsAndTextThatIsNoObject) {
    struct Case {
        // key and expected are read only when valid is true, which is why the rejected texts leave
        // them blank.
        const char* text;
        bool valid;
        const char* key;
        QJsonValue expected;
    };
    // Empty and blank text count as valid and yield the defaults, a stored key replaces just its
    // own default, and an unknown key is kept. "[1, 2]" is well-formed JSON but no object, so it
    // is rejected like the truncated text.
    const Case cases[] = {
        {"", true, "comboBox", QStringLiteral("10 pt")},
        {"   ", true, "checkBox_31", true},
        {R"({"comboBox":"12 pt"})", true, "comboBox", QStringLiteral("12 pt")},
        {R"({"comboBox":"12 pt"})", true, "comboBox_2", QStringLiteral("2개")},
        {R"({"unknown":7})", true, "unknown", 7},
        {R"({"pushButton_20_color":[1,2,3]})", true, "pushButton_20_color", QJsonArray{1, 2, 3}},
        {"abc", false, "", {}},
        {"[1, 2]", false, "", {}},
        {R"({"comboBox":)", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The thread is never started: the constructor already parses the settings, so they can be
        // inspected straight away.
        MacroProcessThread t(QStringLiteral("문서"), {}, QString::fromUtf8(c.text));
        EXPECT_EQ(t.settings_valid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(t.settings.value(c.key), c.expected);
            // No text in the table names this key, so false must come from the defaults even when
            // other keys were stored.
            EXPECT_EQ(t.settings.value("문서종료"), QJsonValue(false));
        }
    }
    // Pins the number of defaults; adding or removing one means changing this figure too.
    EXPECT_EQ(macro::macro_settings_defaults().size(), 22);
}

// A layer whose documents stay in a window of their own after the run.
class ShownFactory : public hwp::RecordingFactory {
public:
    ShownFactory() : RecordingFactory(std::make_unique<hwp::MemoryHwpFactory>(), hwp::Probe{}) {}
    // This answer is the only difference from the wrapped in-memory factory, so a changed save
    // default in the test below comes from it alone.
    bool shows_documents() const override { return true; }
};

TEST(MacroSettings, WithNothingStoredRunsSaveWhereNoWindowShowsTheDocuments) {
    hwp::MemoryHwpFactory hidden;
    ShownFactory shown;
    // The rows hold references to the two factories above, which therefore have to outlive both
    // the table and the threads built from it.
    const struct {
        const char* what;
        hwp::HwpFactory& factory;
        const char* text;
        // Expected value of both save keys. It is true only for empty text with no window: the
        // second row stores nothing but a font size, and that alone is enough to keep saving off.
        bool save;
    } cases[] = {
        {"nothing stored, no window", hidden, "", true},
        {"a record, no window", hidden, R"({"comboBox":"12 pt"})", false},
        {"a record choosing not to save", hidden, R"({"문서저장":false,"해설저장":false})", false},
        {"nothing stored, documents shown", shown, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MacroProcessThread t(QStringLiteral("문서"), {}, QString::fromUtf8(c.text), std::nullopt, c.factory);
        EXPECT_EQ(t.settings.value("문서저장"), QJsonValue(c.save));
        EXPECT_EQ(t.settings.value("해설저장"), QJsonValue(c.save));
        EXPECT_EQ(t.settings.value("문서종료"), QJsonValue(false)) << "closing is never implied";
    }

    // Where the member still sees the document, a run without saving ends
    // with the plain report and leaves the file alone.
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(1));
    const std::string before = read_file(path);
    std::vector<std::string> ends;
    {
        // Built by hand because rig.run() always uses the rig's own factory; here the rig serves
        // only to record signals.
        MacroProcessThread t(QStringLiteral("문서"), {q(path)}, jobs_off(), std::nullopt, shown);
        // The recorder has to be connected before start(), or the first signals of the run could
        // be missed.
        rig.record(t);
        t.start();
        t.wait();
        ends = rig.of(rig.recorded(), "end");
    }
    EXPECT_EQ(ends, std::vector<std::string>{"end|문서 작업 완료|" + path.string() + " / 1문서작업 완료되었습니다."});
    // Comparing inside EXPECT_TRUE keeps the binary content out of the failure message.
    EXPECT_TRUE(read_file(path) == before);
}

TEST(MacroRun, SettingsThatAreNoObjectAreReportedByTheRunInItsMode) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(1));
    // The whole list is compared, so the error must be the only signal, with no progress line
    // before it. The last field is empty in document mode, while the other mode puts its own name
    // there.
    EXPECT_EQ(rig.run(QStringLiteral("문서"), {q(path)}, "abc"),
              std::vector<std::string>{"err|설정값 오류|설정값이 없습니다. 설정값을 정해주세요.|"});
    EXPECT_EQ(rig.run(QStringLiteral("해설"), {q(path)}, "[1]", QStringList{q(path)}),
              std::vector<std::string>{"err|설정값 오류|설정값이 없습니다. 설정값을 정해주세요.|해설"});
    // Neither run got as far as creating the application object.
    EXPECT_FALSE(journal_has(*rig.journal, "create_typed"));
}

TEST(MacroRun, StoppedBeforeItStartsOrUnknownModeDoesNothing) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(1));
    // stop() is called before start() here. The run then sends no signal and, as the next check
    // shows, leaves no journal line at all.
    EXPECT_TRUE(rig.run(QStringLiteral("문서"), {q(path)}, "", std::nullopt, true).empty());
    EXPECT_TRUE(rig.journal->lines().empty());
    // Same rig, so the journal carries on from the stopped run; the checks below cover both runs
    // together.
    EXPECT_TRUE(rig.run(QStringLiteral("기타"), {q(path)}, "").empty());
    EXPECT_FALSE(journal_has(*rig.journal, "create_typed"));
    // The thread initialisation is undone either way.
    EXPECT_EQ(rig.journal->lines_starting("initialize_thread").size(),
              rig.journal->lines_starting("uninitialize_thread").size());
}

TEST(MacroRun, SettingThatIsNoNumberEndsTheRunBeforeAnyDocument) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(1));
    // The text is a proper object and passes the settings check; the value fails only when the run
    // reads it as a number. That is why the start line is sent first and the error names the key
    // and the mode.
    const auto lines = rig.run(QStringLiteral("문서"), {q(path)}, jobs_off(R"("comboBox_2":"abc개")"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ing|문서 처리 시작 합니다...");
    EXPECT_EQ(lines[1], "err|오류|설정값 comboBox_2을(를) 숫자로 읽을 수 없습니다: \"abc개\"|문서");
    EXPECT_FALSE(journal_has(*rig.journal, "create_typed"));
}

TEST(MacroOpen, MissingDocumentIsReportedAndNeverCreated) {
    MacroRig rig;
    const auto missing = rig.file("없는.hwp");
    const auto later = rig.file("b.hwp");
    write_problems(later, numbered_problems(1));
    // The missing file comes first, so a run that merely skipped it would go on to open the second
    // one and be caught below.
    const auto lines = rig.run(QStringLiteral("문서"), {q(missing), q(later)}, jobs_off());
    EXPECT_EQ(lines.back(), "err|열기 오류|" + missing.string() + "파일을 찾을 수 없습니다.|");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(rig.of(lines, "end").empty());
    // The run ends there: the later document is not opened.
    EXPECT_FALSE(journal_has(*rig.journal, "Open("));
}

TEST(MacroOpen, FailuresWhileOpeningGiveTheirReports) {
    struct Case {
        hwp::Fault fault;
        std::string report;  // after "err|"; <p> is the path
    };
    // The first row's fault carries no message, so the reason in its report is the program's own;
    // the other rows must pass the raised text through unchanged. A failed creation has its own
    // title and names no path.
    const Case cases[] = {
        {{"Open", "", 0, hwp::Fault::Effect::return_false},
         "한글 열기 오류|<p>파일 열기 중 오류가 발생했습니다: 문서를 열 수 없습니다|"},
        {{"Open", "", 0, hwp::Fault::Effect::raise, "읽기 실패"},
         "한글 열기 오류|<p>파일 열기 중 오류가 발생했습니다: 읽기 실패|"},
        {{"RegisterModule", "", 0, hwp::Fault::Effect::raise, "모듈 없음"},
         "한글 열기 오류|<p>파일 열기 중 오류가 발생했습니다: 모듈 없음|"},
        {{"XHwpWindows.Item(0).Visible", "", 0, hwp::Fault::Effect::raise, "창 없음"},
         "한글 열기 오류|<p>파일 열기 중 오류가 발생했습니다: 창 없음|"},
        {{"create_typed", "", 0, hwp::Fault::Effect::raise, "실행 실패"},
         "한글 실행 오류|한글 프로그램 실행 중 오류가 발생했습니다: 실행 실패|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.call);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(1));
        rig.faults->add(c.fault);
        // Saving is switched on so that the missing "Save(" line proves that the failure prevented
        // it.
        const auto lines = rig.run(QStringLiteral("문서"), {q(path)}, jobs_off(R"("문서저장":true)"));
        std::string expected = "err|" + c.report;
        // The creation report has no placeholder, so find() gives npos and the replacement is
        // skipped.
        if (auto at = expected.find("<p>"); at != std::string::npos) expected.replace(at, 3, path.string());
        EXPECT_EQ(lines.back(), expected);
        EXPECT_TRUE(rig.of(lines, "end").empty());
        EXPECT_FALSE(journal_has(*rig.journal, "Save("));
    }
}

TEST(MacroOpen, CreationRepairsTheCacheOnceThenFallsBackOnLateBinding) {
    struct Case {
        std::vector<hwp::Fault> faults;
        bool opened;
        bool repaired;
        bool late_bound;
    };
    using E = hwp::Fault::Effect;
    // The number in a fault picks the call that fails, 0 meaning each one. Row one: the first
    // creation hits a cache error, the cache is rebuilt, the second succeeds. Row two: a plain
    // failure is retried without a rebuild. Row three: the second try hits a cache error again, so
    // late binding takes over. Row four: the second try fails plainly, and the run gives up
    // without late binding.
    const Case cases[] = {
        {{{"create_typed", "", 1, E::wrapper_cache, "캐시"}}, true, true, false},
        {{{"create_typed", "", 1, E::raise, "첫 실패"}}, true, false, false},
        {{{"create_typed", "", 0, E::wrapper_cache, "캐시"}}, true, true, true},
        {{{"create_typed", "", 1, E::wrapper_cache, "캐시"}, {"create_typed", "", 2, E::raise, "두번째"}},
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh rig, because faults and journal lines would otherwise carry over
        // from the row before.
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(1));
        for (const auto& f : c.faults) rig.faults->add(f);
        const auto lines = rig.run(QStringLiteral("문서"), {q(path)}, jobs_off());
        EXPECT_EQ(journal_has(*rig.journal, "Open("), c.opened);
        EXPECT_EQ(journal_has(*rig.journal, "rebuild_wrapper_cache"), c.repaired);
        EXPECT_EQ(journal_has(*rig.journal, "create_late_bound"), c.late_bound);
        EXPECT_EQ(rig.of(lines, "end").size(), c.opened ? 1u : 0u);
    }
}

TEST(MacroSave, FirstSaveOfARunKeepsTheOriginalBesideItUnderAFreeName) {
    MacroRig rig;
    const auto path = rig.file("시험지.hwp");
    write_problems(path, numbered_problems(2));
    // Has to be read before the run, which saves over this file.
    const std::string original = read_file(path);
    // An earlier run's copy stays as it is.
    write_file(rig.dir.path(), "시험지_원본.hwp", "earlier");

    const auto lines = rig.run(QStringLiteral("문서"), {q(path)}, jobs_off(R"("문서저장":true)"));
    EXPECT_EQ(lines.back(), "end|문서 작업 완료|" + path.string() + " / 1문서작업 완료되었습니다.");
    EXPECT_EQ(read_file(rig.file("시험지_원본.hwp")), "earlier");
    // The plain backup name is taken, so numbering starts at 2, and the copy must hold the bytes
    // from before the run.
    EXPECT_EQ(read_file(rig.file("시험지_원본 (2).hwp")), original);
    EXPECT_EQ(rig.journal->lines_starting("Save(").size(), 1u);
}

TEST(MacroSave, BackupCopyNamesAndFailure) {
    TempDir dir;
    const auto doc = dir.path() / "a.b.hwp";
    write_file(dir.path(), "a.b.hwp", "bytes");
    // Only the last extension is split off: "a.b.hwp" becomes "a.b", the suffix, then ".hwp".
    EXPECT_EQ(macro::backup_copy(doc), dir.path() / "a.b_원본.hwp");
    EXPECT_EQ(macro::backup_copy(doc), dir.path() / "a.b_원본 (2).hwp");
    // A directory occupies the name just as a file does, so the next copy skips 3 and takes 4.
    std::filesystem::create_directory(dir.path() / "a.b_원본 (3).hwp");
    EXPECT_EQ(macro::backup_copy(doc), dir.path() / "a.b_원본 (4).hwp");
    EXPECT_EQ(read_file(dir.path() / "a.b_원본 (4).hwp"), "bytes");
    EXPECT_THROW(macro::backup_copy(dir.path() / "gone.hwp"), Error);
}

TEST(MacroSave, ClosingSavesFirstAndEveryDocumentCountsInTheEndMessage) {
    MacroRig rig;
    QStringList files;
    for (const char* name : {"a.hwp", "b.hwp", "c.hwp"}) {
        write_problems(rig.file(name), numbered_problems(1));
        files << q(rig.file(name));
    }
    // Only closing is requested; the saves and backups checked below follow from that key alone.
    const auto lines = rig.run(QStringLiteral("문서"), files, jobs_off(R"("문서종료":true)"));
    EXPECT_EQ(lines.back(), "end|문서 작업 완료|" + files[2].toStdString() + " / 3문서작업 완료되었습니다.");
    const auto journal = rig.journal->lines();
    std::vector<std::string> saves_and_quits;
    // Both names have four letters, so cutting at four drops the bracket and the arguments.
    for (const auto& l : journal)
        if (l.rfind("Save(", 0) == 0 || l.rfind("Quit(", 0) == 0) saves_and_quits.push_back(l.substr(0, 4));
    // The alternation shows that each document is saved and closed before the next one is saved.
    EXPECT_EQ(saves_and_quits, (std::vector<std::string>{"Save", "Quit", "Save", "Quit", "Save", "Quit"}));
    for (const char* name : {"a_원본.hwp", "b_원본.hwp", "c_원본.hwp"})
        EXPECT_TRUE(std::filesystem::exists(rig.file(name)));
}

TEST(MacroValues, ColourTextsAndLinesPerColumn) {
    // The leading # is optional and both letter cases are read; exactly six hex digits are
    // required, so five, seven or none throw.
    EXPECT_EQ(macro::hex_to_rgb("#564b27"), (std::vector<int>{0x56, 0x4b, 0x27}));
    EXPECT_EQ(macro::hex_to_rgb("FFFFFF"), (std::vector<int>{255, 255, 255}));
    for (const char* bad : {"#12345", "xyzxyz", "", "#1234567"}) EXPECT_THROW(macro::hex_to_rgb(bad), Error) << bad;

    struct Case {
        long p;
        double s;
        int lines;
    };
    // 40.5 and 41.5 lines: halves go to the even neighbour.
    const Case cases[] = {{62775, 10, 40}, {64325, 10, 42}, {62000, 10, 40}, {75640, 10, 49}, {46500, 12.5, 24}};
    for (const Case& c : cases) EXPECT_EQ(macro::lines_per_column(c.p, c.s), c.lines) << c.p << " " << c.s;
}

TEST(MacroOpen, FileThatIsNoDocumentOfOursIsAnOpeningError) {
    MacroRig rig;
    write_file(rig.dir.path(), "글.hwp", "this is not a document");
    const auto path = rig.file("글.hwp");
    const auto lines = rig.run(QStringLiteral("문서"), {q(path)}, jobs_off(R"("문서저장":true)"));
    // Only the start is fixed, since the reason after the colon comes from whatever rejected the
    // content.
    const std::string prefix = "err|한글 열기 오류|" + path.string() + "파일 열기 중 오류가 발생했습니다: ";
    EXPECT_EQ(lines.back().rfind(prefix, 0), 0u) << lines.back();
    // Saving was requested, yet a file that could not be opened must keep its bytes.
    EXPECT_EQ(read_file(path), "this is not a document");
}
