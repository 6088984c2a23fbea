// The document mode on problem documents made in the tests: gaps, endnote
// marks, outline numbers, the column layout, equations, fonts, and the
// failures of every step.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/macro/macro_docs.h"
#include "tests/macro/macro_rig.h"
#include "tests/support/problem_docs.h"

using namespace tovi;
using namespace tovi::test;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Every job off and saving on; `extra` switches jobs on.
QString only(const QString& extra = {}) {
    QString text = QStringLiteral(R"({"checkBox_31":false,"checkBox_37":false,"checkBox_30":false,"checkBox_28":false,)"
                                  R"("checkBox_29":false,"checkBox_32":false,"문서저장":true)");
    // Keys in `extra` may repeat ones from the fixed part, as with "checkBox_32":true after the
    // earlier false. This relies on the reader keeping the later value.
    if (!extra.isEmpty()) text += "," + extra;
    return text + "}";
}

std::string end_line(const std::filesystem::path& p, int n = 1) {
    return "end|문서 작업 완료|" + p.string() + " / " + std::to_string(n) + "문서작업 완료되었습니다.";
}

// Returns an empty string when there is no error line. A failed check does not imply one, and
// front() on an empty list would be undefined.
std::string first_err(MacroRig& rig, const std::vector<std::string>& lines) {
    const auto errs = rig.of(lines, "err");
    return errs.empty() ? std::string() : errs.front();
}

// Every message-box mode 3 is followed by a 0 before the next 3.
void expect_quiet_modes_closed(const hwp::Journal& journal) {
    // Counts quiet modes still waiting for their 0: the calls 3, 0, 3, 0 end at 0, while 3, 3, 0
    // ends at 1 and fails. A 0 with nothing open is ignored.
    int open = 0;
    for (const auto& l : journal.lines_starting("SetMessageBoxMode(")) {
        if (l.rfind("SetMessageBoxMode(3)", 0) == 0) ++open;
        if (l.rfind("SetMessageBoxMode(0)", 0) == 0 && open > 0) --open;
    }
    EXPECT_EQ(open, 0);
}

}  // namespace

TEST(MacroGap, ProblemsEndUpWithTheChosenNumberOfEmptyLines) {
    struct Case {
        int empty_between;
        const char* gap;
        const char* body;
    };
    // In the expected bodies n empty lines show as n + 1 separators in a row, so "2줄" gives three.
    // The result depends on the chosen gap and not on the 0, 1 or 5 lines the document started
    // with; "auto" settles on one.
    const Case cases[] = {
        {0, "2줄", "[note]문제 1 ¶  ¶  ¶ [note]문제 2"}, {1, "2줄", "[note]문제 1 ¶  ¶  ¶ [note]문제 2"},
        {5, "2줄", "[note]문제 1 ¶  ¶  ¶ [note]문제 2"}, {5, "0줄", "[note]문제 1 ¶ [note]문제 2"},
        {0, "auto", "[note]문제 1 ¶  ¶ [note]문제 2"},   {5, "auto", "[note]문제 1 ¶  ¶ [note]문제 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.empty_between) + " " + c.gap);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, {{"문제 1", "1", c.empty_between}, {"문제 2", "2", 0}});
        const auto lines =
            rig.run("문서", {q(path)}, only(QStringLiteral(R"("checkBox_32":true,"comboBox_6":"%1")").arg(c.gap)));
        EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
        EXPECT_EQ(Reopened(path).body(), c.body);
        expect_quiet_modes_closed(*rig.journal);
    }
}

TEST(MacroMarks, BlanksAfterTheReferenceGoOnlyWhenAsked) {
    struct Case {
        const char* text;
        bool remove;
        const char* body;
    };
    // The second row has nothing to remove and must not lose its first letter. The third runs the
    // mark job without the removal, so its three blanks stay.
    const Case cases[] = {
        {"   문제", true, "[note]문제 ¶ [note]끝"},
        {"문제", true, "[note]문제 ¶ [note]끝"},
        {"   문제", false, "[note]   문제 ¶ [note]끝"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, {{c.text, "1", 0}, {"끝", "2", 0}});
        const auto lines =
            rig.run("문서", {q(path)},
                    only(QStringLiteral(R"("checkBox_30":true,"checkBox_38":%1)").arg(c.remove ? "true" : "false")));
        EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
        EXPECT_EQ(Reopened(path).body(), c.body);
    }
}

TEST(MacroMarks, EachReferenceTakesTheMarkColourAndSize) {
    struct Case {
        const char* settings;
        const char* reference;  // height/colour
    };
    // Heights are hundredths of a point and red is the low byte of a colour, so [255,0,0] reads
    // 255 and white reads 16777215. Without a size option the mark shrinks to 100. With the
    // same-as-body option it follows the text: 1000 as written, or 1200 once the font job has set
    // 12 pt.
    const Case cases[] = {
        {R"("checkBox_30":true)", "100/16777215"},
        {R"("checkBox_30":true,"comboBox_7":"본문크기동일","pushButton_20_color":[255,0,0])", "1000/255"},
        {R"("checkBox_30":true,"checkBox_31":true,"comboBox":"12 pt","comboBox_7":"본문크기동일")", "1200/16777215"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(3));
        const auto lines = rig.run("문서", {q(path)}, only(c.settings));
        EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
        // The saved file keeps sizes; colours are read from the document
        // the run worked on.
        ASSERT_FALSE(rig.factory.documents().empty());
        Reopened saved(rig.factory.documents().front());
        // Position 0 of a problem's paragraph is the reference and position 1 its first letter,
        // which serves as the sample of untouched text.
        const std::string text_shape = saved.shape_at(0, 1);
        // The problems sit in every second paragraph, with an empty one between them.
        for (int para : {0, 2, 4}) {
            EXPECT_EQ(saved.shape_at(para, 0), c.reference) << para;
            // The problem's own text keeps its colour.
            EXPECT_EQ(saved.shape_at(para, 1), text_shape);
        }
        // A colour of 0 shows that the mark's colour did not spread to the text; comparing the
        // paragraphs with each other would miss it if all had changed alike.
        EXPECT_EQ(text_shape.substr(text_shape.find('/')), "/0");
    }
}

TEST(MacroMarks, AReferenceAtTheVeryEndOfTheBody) {
    // Blanks up to the end of the body, or nothing at all after the last
    // reference: the deletion ends there.
    for (const char* last : {"  ", ""}) {
        SCOPED_TRACE(std::string("\"") + last + "\"");
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        // The second problem has no paragraph after it, so a deletion that waits for following
        // text would have nowhere to stop.
        write_problems(path, {{"문제", "1", 0}, {last, "2", 0}});
        const auto lines = rig.run("문서", {q(path)}, only(R"("checkBox_30":true,"checkBox_38":true)"));
        EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
        EXPECT_EQ(Reopened(path).body(), "[note]문제 ¶ [note]");
    }
}

TEST(MacroLayout, AutomaticLayoutPushesProblemsToTheirSlotsAndStartsColumns) {
    // 40 lines per column of 10 pt text, two problems per column.
    const long paper = 40 * 1550 + 2 * 4252;
    // Returns n lines for n of 1 or more; the first has its own wording and the loop adds the
    // remaining n - 1.
    auto lines_of = [](int n) {
        std::string t = "첫 줄";
        for (int i = 2; i <= n; ++i) t += "\n줄";
        return t;
    };
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    // Problem 2 starts on line 12, goes to its slot line 20 and ends on 23;
    // problem 3 then starts on line 25, below line 20: a new column.
    write_problems(path, {{lines_of(10), "1", 1}, {lines_of(4), "2", 1}, {lines_of(2), "3", 0}}, {2, 1000, "", paper});
    const auto lines = rig.run("문서", {q(path)}, only(R"("checkBox_32":true,"comboBox_6":"auto")"));
    EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
    Reopened saved(path);
    // Each pair is column and line, one for each problem in order.
    EXPECT_EQ(saved.problem_places(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 20}, {2, 1}}));
}

TEST(MacroLayout, ProblemsOnTheFirstThreeLinesAreNeverPushedDown) {
    const long paper = 40 * 1550 + 2 * 4252;
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, {{"하나", "1", 1}, {"둘", "2", 0}}, {2, 1000, "", paper});
    const auto lines = rig.run("문서", {q(path)}, only(R"("checkBox_32":true)"));
    EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
    EXPECT_EQ(Reopened(path).problem_places(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}}));
}

TEST(MacroEndnotes, DocumentWithoutEndnotes) {
    struct Case {
        const char* jobs;
        bool refused;
    };
    // Only the first row gets by without endnotes. The second adds one job that needs them to a
    // job that does not, and the whole document is refused.
    const Case cases[] = {
        {R"("checkBox_31":true,"checkBox_37":true)", false},
        {R"("checkBox_31":true,"checkBox_28":true)", true},
        {R"("checkBox_30":true)", true},
        {R"("checkBox_29":true)", true},
        {R"("checkBox_32":true)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        const auto next = rig.file("b.hwp");
        {
            // The block ends the writing instance before the run opens the file.
            hwp::MemoryHwp hwp;
            type(hwp, "미주 없는 글");
            ASSERT_TRUE(hwp.SaveAs(path.string()));
        }
        // A second, valid document shows whether the run stops at the refusal or moves on.
        write_problems(next, numbered_problems(1));
        const std::string before = read_file(path);
        const auto lines = rig.run("문서", {q(path), q(next)}, only(c.jobs));
        if (c.refused) {
            EXPECT_EQ(lines.back(),
                      "err|미주오류|" + path.string() + " 파일에 미주가 없어 작업이 중단되었습니다.|문서");
            EXPECT_TRUE(read_file(path) == before) << "document changed";
            // A single Open means the refusal ended the whole run and the second file was never
            // reached.
            EXPECT_EQ(rig.journal->lines_starting("Open(").size(), 1u);
        } else {
            // The count of 2 in the final line proves that both documents were processed.
            EXPECT_EQ(lines.back(), end_line(next, 2)) << first_err(rig, lines);
        }
    }
}

TEST(MacroOutline, DefaultStoredAndBrokenOutlineRecords) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        std::vector<std::string> items;
        bool fails;
    };
    // A stored record replaces only the values it names: 14.5 becomes Height=1450, while the font
    // name keeps its default. Text that is not JSON and a colour that cannot be read both end the
    // job.
    const Case cases[] = {
        {nullptr,
         {"StrFormatLevel0=\"^1.\"", "FaceNameHangul=\"한컴 윤체 B\"", "Height=1200", "RatioHangul=95",
          "TextColor=2575190", "ShadowType=0"},
         false},
        {R"({"font_size": 14.5, "shadow": true})",
         {"Height=1450", "FaceNameLatin=\"한컴 윤체 B\"", "ShadowType=1", "ShadowOffsetX=10", "ShadowColor=11711154"},
         false},
        {"not json", {}, true},
        {R"({"font_color": "purple"})", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        MacroRig rig;
        if (c.stored) rig.store_value("개요설정", c.stored);
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(2));
        // Opened before the run, so it still holds the document's own font types and not those the
        // job writes.
        Reopened japanese_default(path);
        const auto lines = rig.run("문서", {q(path)}, only(R"("checkBox_28":true)"));
        const auto executes = rig.journal->lines_starting("HAction.Execute(\"OutlineNumber\"");
        if (c.fails) {
            // Only the start of the report is compared; the failure text after the line break is
            // left open.
            EXPECT_EQ(
                lines.back().rfind("err|문서작업 중 오류|" + path.string() + " 오류로 작업이 중단되었습니다. \n", 0),
                0u)
                << lines.back();
            // No outline call was made, so a bad record is noticed before the document is touched.
            EXPECT_TRUE(executes.empty());
            continue;
        }
        EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
        ASSERT_EQ(executes.size(), 2u);
        for (const auto& item : c.items) EXPECT_NE(executes[0].find(item), std::string::npos) << item;
        // The Japanese group keeps the font type the document gave it; the
        // others get the detected one.
        auto& sec = japanese_default.hwp.HParameterSet("HSecDef");
        japanese_default.hwp.HAction().GetDefault("OutlineNumber", sec);
        const auto level0 = sec.Item("OutlineShape").as_set().Item("CharShapeLevel0").as_set();
        EXPECT_NE(executes[0].find("FontTypeJapanese=" + level0.Item("FontTypeJapanese").to_string()),
                  std::string::npos);
        // The six other groups are all expected to carry type 1, so Japanese is the one exception.
        for (const char* g : {"Hangul", "Latin", "Hanja", "Other", "Symbol", "User"})
            EXPECT_NE(executes[0].find(std::string("FontType") + g + "=1"), std::string::npos) << g;
        Reopened saved(path);
        for (const auto& p : saved.doc().body.paras)
            if (!p.items.empty()) {
                EXPECT_EQ(p.outline, 1);
            }
    }
}

TEST(MacroEquations, SizesScriptsAndVersions) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    {
        hwp::MemoryHwp hwp;
        type_problems(hwp, {{"식", "1", 0}});
        hwp.MovePos(hwp::moveBottomOfFile);
        for (int i = 0; i < 25; ++i) equation(hwp, "x rm {cm} + " + std::to_string(i), 9);
        // The 26th equation is built by hand because it needs an empty version and a line break in
        // its script.
        auto& eq = hwp.HParameterSet("HEqEdit");
        hwp.HAction().GetDefault("EquationCreate", eq);
        eq.SetItem("Version", "");
        eq.SetItem("string", "a\r\nrm {cm}");
        hwp.HAction().Execute("EquationCreate", eq);
        ASSERT_TRUE(hwp.SaveAs(path.string()));
    }
    // The size option says no change, so only the script text and the version may differ
    // afterwards.
    const auto lines =
        rig.run("문서", {q(path)}, only(R"("checkBox_37":true,"comboBox_8":"변경안함","lineEdit_2":"rm {cm}")"));
    EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
    auto progress = rig.of(lines, "ing");
    // Other progress lines share the "ing" kind and are dropped, leaving those of the equation
    // job.
    progress.erase(std::remove_if(progress.begin(), progress.end(),
                                  [](const std::string& l) { return l.find("수식 작업 중") == std::string::npos; }),
                   progress.end());
    // A report comes after every tenth equation; with 26 of them there are two, and none for the
    // remaining six.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"ing|수식 작업 중... 10개 처리됨", "ing|수식 작업 중... 20개 처리됨"}));
    Reopened saved(path);
    // Removal takes out exactly the given text, so the blanks on both sides of it remain and stand
    // together.
    EXPECT_EQ(nth<hwp::mem::Equation>(saved.doc(), 0).script, "x  + 0");
    EXPECT_EQ(nth<hwp::mem::Equation>(saved.doc(), 0).base_unit, 900);
    // The line break before the removed text is kept as it was.
    EXPECT_EQ(nth<hwp::mem::Equation>(saved.doc(), 25).script, "a\r\n");
    // An empty version is filled in.
    EXPECT_EQ(nth<hwp::mem::Equation>(saved.doc(), 25).version, "Equation Version 60");
}

TEST(MacroFailures, AFailingCallEndsTheRunUnsavedWithQuietModesClosed) {
    struct Case {
        hwp::Fault fault;
        const char* jobs;
        const char* text;  // the failure text in the report
    };
    using E = hwp::Fault::Effect;
    // A raised fault supplies the text found in the report. A skipped call does nothing, so the
    // last two rows test that the loops around Delete and MoveLeft notice the lack of progress and
    // stop instead of running forever.
    const Case cases[] = {
        {{"HAction.Execute", "Goto", 1, E::raise, "찾기 실패"}, R"("checkBox_30":true)", "찾기 실패"},
        {{"HAction.Execute", "CharShape", 0, E::raise, "모양 실패"}, R"("checkBox_30":true)", "모양 실패"},
        {{"KeyIndicator", "", 0, E::raise, "표시 실패"}, R"("checkBox_32":true)", "표시 실패"},
        {{"PageSetup.GetDefault", "", 0, E::raise, "용지 실패"}, R"("checkBox_32":true)", "용지 실패"},
        {{"HAction.Execute", "OutlineNumber", 0, E::raise, "개요 실패"},
         R"("checkBox_28":true,"checkBox_32":true)",
         "개요 실패"},
        {{"Run", "BreakPara", 0, E::raise, "나누기 실패"}, R"("checkBox_32":true)", "나누기 실패"},
        {{"Run", "Delete", 0, E::skip}, R"("checkBox_32":true)", "빈 줄 지우기: 더 나아가지 않아 중단했습니다"},
        {{"Run", "MoveLeft", 0, E::skip}, R"("checkBox_32":true)", "빈 줄 건너가기: 더 나아가지 않아 중단했습니다"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.call + " " + c.fault.arg);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        // Three empty lines after the first problem give the gap job something to step over and
        // delete, so the faults on those calls are reached.
        write_problems(path, {{"문제 1", "1", 3}, {"문제 2", "2", 0}});
        const std::string before = read_file(path);
        rig.faults->add(c.fault);
        const auto lines = rig.run("문서", {q(path)}, only(c.jobs));
        EXPECT_EQ(lines.back(),
                  "err|문서작업 중 오류|" + path.string() + " 오류로 작업이 중단되었습니다. \n" + c.text + "|문서");
        EXPECT_TRUE(read_file(path) == before) << "document changed";
        // The backup belongs to saving, and a failed run never gets that far.
        EXPECT_FALSE(std::filesystem::exists(rig.file("a_원본.hwp")));
        // Holds even if the exception strikes while a quiet mode is on, so the mode has to be
        // reset on the way out as well.
        expect_quiet_modes_closed(*rig.journal);
    }
}

TEST(MacroSizes, WithoutTheFontJobTheBodySizeIsReadInTheBodyNotInAnEndnote) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    // The body is written at 1200 and the endnote at 800, so the two possible sources of the size
    // can be told apart.
    write_problems(path, {{"문제", "1", 0, "x+1", 0, 800}}, {1, 1200});
    const auto lines = rig.run("문서", {q(path)}, only(R"("checkBox_37":true,"checkBox_30":true)"));
    EXPECT_EQ(lines.back(), end_line(path)) << first_err(rig, lines);
    Reopened saved(path);
    // 1200 shows the equation took the body's size; reading it inside the endnote would have given
    // 800.
    EXPECT_EQ(nth<hwp::mem::Equation>(saved.doc()).base_unit, 1200);
}
