// The quick-answer page and the explanation mode on documents made in the
// tests.
#include <gtest/gtest.h>

#include "engine/services/files.h"
#include "tests/macro/macro_docs.h"
#include "tests/macro/macro_rig.h"
#include "tests/support/problem_docs.h"

using namespace tovi;
using namespace tovi::test;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Switches on the quick-answer job and saving only. `extra` must hold at least one key, since the
// fixed part ends in a comma and the JSON would not parse without it.
QString answers(const QString& extra) {
    return QStringLiteral(R"({"checkBox_31":false,"checkBox_37":false,"checkBox_30":false,"checkBox_28":false,)"
                          R"("checkBox_29":true,"checkBox_32":false,"문서저장":true,)") +
           extra + "}";
}

// The paragraphs of the quick-answer page: after "- 빠른정답 " up to the
// page break that follows it.
std::vector<std::string> answer_page(const std::string& body) {
    std::vector<std::string> paras;
    // Empty paragraphs are kept: "a ¶  ¶ b" splits into "a", "" and "b". The last piece is stored
    // before the loop ends, as no separator follows it.
    for (std::size_t from = 0;;) {
        const auto at = body.find(" ¶ ", from);
        paras.push_back(body.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + std::string(" ¶ ").size();
    }
    std::vector<std::string> page;
    bool in = false;
    for (const auto& p : paras) {
        if (p == "<page>- 빠른정답 ") {
            in = true;
            // Skips the check below, which the heading would also match because it starts with
            // "<page>" itself.
            continue;
        }
        if (in && p.rfind("<page>", 0) == 0) break;
        if (in) page.push_back(p);
    }
    // Empty when the heading was never found, so callers check for that before using back().
    return page;
}

// Builds the expected page: entries(3, {2}) gives "1)정답 1", "2)정답 2", an empty string and "3)정답
// 3".
std::vector<std::string> entries(int n, const std::vector<int>& blank_after = {}) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back(std::to_string(i) + ")정답 " + std::to_string(i));
        if (std::find(blank_after.begin(), blank_after.end(), i) != blank_after.end()) out.push_back("");
    }
    return out;
}

}  // namespace

TEST(MacroAnswers, TextStylesGiveOneEntryPerLine) {
    struct Case {
        const char* style;
        std::vector<int> blank_after;
    };
    // With 23 problems the blank lines fall after 10 and 20; there is no third full group.
    const Case cases[] = {{"일반", {}}, {"일반+10개당 한줄 띄기", {10, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(23));
        const auto lines = rig.run("문서", {q(path)}, answers(QStringLiteral(R"("comboBox_9":"%1")").arg(c.style)));
        // The message is built only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_EQ(rig.of(lines, "err").size(), 0u) << rig.of(lines, "err").front();
        auto page = answer_page(Reopened(path).body());
        ASSERT_FALSE(page.empty());
        // One empty paragraph before the closing page break is accepted and does not count as an
        // entry.
        if (page.back().empty()) page.pop_back();
        EXPECT_EQ(page, entries(23, c.blank_after));
        // The page ends with a page break, and the endnotes are as they were.
        EXPECT_EQ(Reopened(path).doc().body.paras.back().brk, hwp::mem::Break::page);
        EXPECT_EQ(Reopened(path).notes().front(), "[#]정답 1");
    }
}

TEST(MacroAnswers, TableStyleFillsRowsOfTheChosenWidth) {
    struct Case {
        const char* columns;
        int cols;
        int rows;
    };
    // 23 answers need 3 rows of 10. A choice of 0 columns falls back to 5, which needs 5 rows.
    const Case cases[] = {{"10열", 10, 3}, {"0열", 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(23));
        const auto lines =
            rig.run("문서", {q(path)},
                    answers(QStringLiteral(R"("comboBox_9":"표 스타일","comboBox_11":"%1")").arg(c.columns)));
        ASSERT_EQ(rig.of(lines, "err").size(), 0u) << rig.of(lines, "err").front();
        Reopened saved(path);
        const hwp::mem::Table* table = nullptr;
        // Dead controls and those with another parent are ignored. There is no break, so the last
        // match is the one examined.
        for (const auto& ctl : saved.doc().controls)
            if (const auto* t = std::get_if<hwp::mem::Table>(&ctl.data); t && ctl.alive && ctl.parent == 0) table = t;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->cols, c.cols);
        EXPECT_EQ(table->rows, c.rows);
        auto cell = [&](int r, int col) { return dump(saved.doc(), table->cells[table->cell_at(r, col)].list); };
        EXPECT_EQ(cell(0, 0), "1)정답 1");
        // The 23rd answer has index 22, so it stands in column 22 % 10 = 2 or 22 % 5 = 2 of the
        // last row.
        EXPECT_EQ(cell(c.rows - 1, (22 % c.cols)), "23)정답 23");
        // Checks the first unused cell, and only if the row has one; with both widths that is
        // column 3.
        if (22 % c.cols + 1 < c.cols) {
            EXPECT_EQ(cell(c.rows - 1, 22 % c.cols + 1), "");
        }
    }
}

TEST(MacroAnswers, RemovalTextLeavesTheEndnotesAlone) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(3));
    // The text to remove includes its trailing blank, so "1)정답 1" on the page becomes "1)1".
    const auto lines = rig.run("문서", {q(path)}, answers(R"("lineEdit":"정답 ")"));
    ASSERT_EQ(rig.of(lines, "err").size(), 0u) << rig.of(lines, "err").front();
    auto page = answer_page(Reopened(path).body());
    if (!page.empty() && page.back().empty()) page.pop_back();
    EXPECT_EQ(page, (std::vector<std::string>{"1)1", "2)2", "3)3"}));
    EXPECT_EQ(Reopened(path).notes(), (std::vector<std::string>{"[#]정답 1", "[#]정답 2", "[#]정답 3"}));
}

TEST(MacroAnswers, PaperWidthPicksTheTemplateWhichIsNeverSavedOver) {
    struct Case {
        long width;
        const char* name;
    };
    // The two widths are one unit apart and mark the boundary: 59528 still takes the a4 template,
    // 59529 already takes b4.
    for (const Case& c : {Case{59528, "양식/a4_1단_세로.hwp"}, Case{59529, "양식/b4_1단_세로.hwp"}}) {
        SCOPED_TRACE(c.width);
        MacroRig rig;
        const auto path = rig.file("a.hwp");
        write_problems(path, numbered_problems(2), {1, 1000, "", 0, c.width});
        const std::string template_path = resource_path(c.name);
        // Read before the run, so that a template saved over by mistake would show up as a
        // difference.
        const std::string template_bytes = read_file(template_path);
        const auto lines = rig.run("문서", {q(path)}, answers(R"("comboBox_9":"일반")"));
        ASSERT_EQ(rig.of(lines, "err").size(), 0u) << rig.of(lines, "err").front();
        EXPECT_FALSE(rig.journal->lines_starting("Open(\"" + template_path + "\"").empty());
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(read_file(template_path) == template_bytes);
        // The answer document went through a temporary file that is gone.
        const auto saves = rig.journal->lines_starting("SaveAs(\"");
        ASSERT_EQ(saves.size(), 1u);
        // The opening SaveAs(" is 8 characters long, and the path runs from there to the next
        // quote.
        const std::string temp = saves[0].substr(8, saves[0].find('"', 8) - 8);
        EXPECT_NE(temp.find(".hwp"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(temp)) << temp;
    }
}

TEST(MacroAnswers, TemplateThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(2));
    const std::string template_path = resource_path("양식/a4_1단_세로.hwp");
    // The fault is tied to the template's path, so opening the problem document still works.
    rig.faults->add({"Open", template_path, 0, hwp::Fault::Effect::raise, "양식 없음"});
    const auto lines = rig.run("문서", {q(path)}, answers(R"("comboBox_9":"일반")"));
    // Two reports in this order: the failed opening itself, then the quick-answer job that needed
    // the template.
    EXPECT_EQ(rig.of(lines, "err"),
              (std::vector<std::string>{
                  "err|한글 열기 오류|" + template_path + "파일 열기 중 오류가 발생했습니다: 양식 없음|",
                  "err|빠른정답 오류|양식 파일을 열 수 없습니다: " + template_path + "|빠른정답"}));
    EXPECT_EQ(lines.back(), "end|문서 작업 완료|" + path.string() + " / 1문서작업 완료되었습니다.");
    // The backup shows that the document went on to be saved although its answer page could not be
    // made.
    EXPECT_TRUE(std::filesystem::exists(rig.file("a_원본.hwp")));
}

TEST(MacroAnswers, UnknownStyleAddsNothing) {
    MacroRig rig;
    const auto path = rig.file("a.hwp");
    write_problems(path, numbered_problems(2));
    const std::string before = Reopened(path).body();
    // A style that is not recognised is no error: the run reports nothing and leaves the body as
    // it was.
    const auto lines = rig.run("문서", {q(path)}, answers(R"("comboBox_9":"다른 모양")"));
    EXPECT_TRUE(rig.of(lines, "err").empty());
    EXPECT_EQ(Reopened(path).body(), before);
}

namespace {

// Needs n to be at least 1, because back() is used on the list. One empty line follows each
// explanation except the last, whose second line shows whether the text is taken right to the end.
void write_explanations(const std::filesystem::path& path, int n) {
    std::vector<ProblemText> list;
    for (int k = 1; k <= n; ++k) list.push_back({"해설 " + std::to_string(k), "x", k == n ? 0 : 1});
    list.back().text += "\n끝 줄";
    write_problems(path, list);
}

}  // namespace

TEST(MacroExplanations, EachEndnoteTakesItsExplanation) {
    MacroRig rig;
    const auto problems = rig.file("문제.hwp");
    const auto explanations = rig.file("해설.hwp");
    write_problems(problems, numbered_problems(3));
    write_explanations(explanations, 3);
    const std::string explanation_bytes = read_file(explanations);
    const auto lines = rig.run("해설", {q(problems)}, R"({"해설종료":true})", QStringList{q(explanations)});
    EXPECT_EQ(lines.back(), "end|해설 작업 완료|" + problems.string() + " 해설작업 완료되었습니다.");
    const auto notes = Reopened(problems).notes();
    ASSERT_EQ(notes.size(), 3u);
    // Only the beginning is compared for the first two notes, which leaves open whether the empty
    // line between explanations comes along.
    EXPECT_EQ(notes[0].rfind("[#]해설 1", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1].rfind("[#]해설 2", 0), 0u) << notes[1];
    // The last one runs to the end of the explanation document.
    EXPECT_EQ(notes[2], "[#]해설 3 ¶ 끝 줄");
    // Closing saved both, each after its backup.
    EXPECT_TRUE(read_file(rig.file("해설_원본.hwp")) == explanation_bytes);
    EXPECT_TRUE(std::filesystem::exists(rig.file("문제_원본.hwp")));
    // One Quit for the problem document and one for the explanations.
    EXPECT_EQ(rig.journal->lines_starting("Quit(").size(), 2u);
}

TEST(MacroExplanations, RefusalsAndFailures) {
    struct Case {
        int problems;
        int explanations;
        std::optional<hwp::Fault> fault;
        std::string report;
    };
    // The first two rows are refused because of the endnote counts. In the third, Paste does
    // nothing, so the job gives up after repeating it more than three times; in the fourth, the
    // move to the next note throws and its text is passed on.
    const Case cases[] = {
        {3, 2, std::nullopt, "err|오류|문제수와 해설수가 다릅니다.|해설"},
        {0, 0, std::nullopt, "err|오류|미주가 없습니다.|해설"},
        {2, 2, hwp::Fault{"Run", "Paste", 0, hwp::Fault::Effect::skip},
         "err|해설작업 중 오류|해설 붙여넣기: 3번을 넘게 반복되어 중단했습니다|해설"},
        {2, 2, hwp::Fault{"Run", "NoteToNext", 0, hwp::Fault::Effect::raise, "이동 실패"},
         "err|해설작업 중 오류|이동 실패|해설"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        MacroRig rig;
        const auto problems = rig.file("문제.hwp");
        const auto explanations = rig.file("해설.hwp");
        // The row with zero problems needs real files without endnotes, which the writers used for
        // the other rows do not produce.
        if (c.problems > 0) {
            write_problems(problems, numbered_problems(c.problems));
            write_explanations(explanations, c.explanations);
        } else {
            for (const auto& p : {problems, explanations}) {
                hwp::MemoryHwp hwp;
                type(hwp, "미주 없음");
                ASSERT_TRUE(hwp.SaveAs(p.string()));
            }
        }
        if (c.fault) rig.faults->add(*c.fault);
        const std::string before = read_file(problems);
        const auto lines = rig.run("해설", {q(problems)}, R"({"해설저장":true})", QStringList{q(explanations)});
        // The report is the last line, so no completion message follows a refusal or a failure.
        EXPECT_EQ(lines.back(), c.report);
        EXPECT_TRUE(read_file(problems) == before) << "document changed";
        // Saving is switched on in the settings, so a missing Save call is due to the failure and
        // not to the options.
        EXPECT_TRUE(rig.journal->lines_starting("Save(").empty());
    }
}

TEST(MacroExplanations, BothDocumentsAreOpenedEvenWhenTheFirstFails) {
    MacroRig rig;
    const auto explanations = rig.file("해설.hwp");
    write_explanations(explanations, 1);
    const auto missing = rig.file("없음.hwp");
    const auto lines = rig.run("해설", {q(missing)}, "", QStringList{q(explanations)});
    // The whole output is compared: the run continues to the explanation step after the error, but
    // no completion line appears.
    EXPECT_EQ(lines, (std::vector<std::string>{"ing2|해설 작업 시작 합니다...",
                                               "err|열기 오류|" + missing.string() + "파일을 찾을 수 없습니다.|",
                                               "ing2|" + missing.string() + " 해설 작업 중..."}));
    // Two paths were given and one Open is journalled.
    EXPECT_EQ(rig.journal->lines_starting("Open(").size(), 1u);
}
