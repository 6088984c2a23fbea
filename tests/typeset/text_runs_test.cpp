// Text runs: letter runs as equations, the roman prefix, headings.
#include <gtest/gtest.h>

#include "engine/render/letter_runs.h"
#include "engine/services/core_state.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

// Shows how a run is split, as one string. Letter pieces go through letter_run_equation with the
// given font option and are marked eq, other pieces are marked text.
std::string pieces(const std::string& run, const std::optional<std::string>& rm = std::nullopt) {
    std::string out;
    for (const auto& p : render::letter_pieces(u32(run))) {
        if (!out.empty()) out += " | ";
        out += p.letters ? "eq " + u8(render::letter_run_equation(p.text, rm)) : "text " + u8(p.text);
    }
    return out;
}

// Letters are spaced out and the equation ends in a backquote. The rm prefix needs both the roman
// option and a run of capitals only: AB gets it, Ab does not. In arm the letters rm stay together
// as one word. Hangul, digits and ² end a letter run.
TEST(LetterRuns, Table) {
    const std::string roman = "[rm문자+수식글꼴]";
    struct Case {
        const char* run;
        std::optional<std::string> rm;
        const char* want;
    } cases[] = {
        {"3x+2y=5", std::nullopt, "text 3 | eq x` | text +2 | eq y` | text =5"},
        {"AB", roman, "eq rm   A B`"},
        {"AB", std::string("[문서기준]"), "eq A B`"},
        {"Ab", roman, "eq A b`"},
        {"arm", std::nullopt, "eq a rm`"},
        {"가 AB나", std::nullopt, "text 가  | eq A B` | text 나"},
        {"x²", std::nullopt, "eq x` | text ²"},
        {"Ⓐ①", std::nullopt, "eq Ⓐ` | text ①"},
        {"ßΩ", std::nullopt, "eq ß Ω`"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pieces(c.run, c.rm), c.want) << c.run;
}

class TextRuns : public TypesetFixture {};

TEST_F(TextRuns, LetterRunsBecomeEquationsInTheDocument) {
    hwpwork& w = worker();
    // The third argument, 1, turns on the splitting into letter runs; the next test passes 0 and
    // gets one piece of text.
    w.타이핑(hwp, U"3x+2y=5", 1, 10, 0, U"글");
    EXPECT_EQ(body(), "3[eq:x]+2[eq:y]=5");
}

TEST_F(TextRuns, WithoutLetterOptionTheRunIsOnePiece) {
    hwpwork& w = worker();
    w.타이핑(hwp, U"3x+2y=5", 0, 12, 0, U"글");
    // Sizes in the document are a hundred times the argument, so 12 shows as 1200. The paragraph
    // mark keeps 1000.
    EXPECT_EQ(test::shapes(saved(), 0, 0), "3x+2y=5@1200 ¶@1000");
}

TEST_F(TextRuns, EmptyRunWithLetterOptionMakesNoCall) {
    worker().타이핑(hwp, U"", 1, 10, 0, U"글");
    EXPECT_TRUE(journal->lines().empty());
}

TEST_F(TextRuns, LiteModeFlattensFirst) {
    core::set_lite_mode(true);
    worker().타이핑(hwp, U"$\\frac{1}{2}$", 1, 10, 0, U"글");
    // Lite mode is shared by the whole process, so it is switched off again before the check. The
    // fraction has already become 1/2 by the time letter runs are looked for.
    core::set_lite_mode(false);
    EXPECT_EQ(body(), "1/2");
}

TEST_F(TextRuns, WordingInACellSetsNoSize) {
    test::create_table(hwp, 1, 1);
    // With U"표" the size 14 is ignored and the paragraph stays justified, even though the same
    // call with U"글" sets 1400.
    worker().워딩(hwp, U"칸", 14, U"표");
    const auto& doc = saved();
    const auto& t = table_of(doc);
    EXPECT_EQ(test::shapes(doc, t.cells[0].list, 0), "칸@1000 ¶@1000");
    EXPECT_EQ(doc.list(t.cells[0].list).paras[0].align, hwp::mem::Align::justify);
}

TEST_F(TextRuns, WordingSizesItsTextAndLeavesTheLineAtTen) {
    options.c8 = 1;
    worker().워딩(hwp, U"가나", 14, U"글");
    test::type(hwp, "다");
    const auto& doc = saved();
    EXPECT_EQ(test::shapes(doc, 0, 0), "가나@1400 다@1000 ¶@1000");
    EXPECT_EQ(doc.body.paras[0].align, hwp::mem::Align::left);
}

TEST_F(TextRuns, WordingFailureIsLoggedCountedAndTypingGoesOn) {
    faults->add(hwp::Fault{"HAction.Execute", "InsertText", 1, hwp::Fault::Effect::raise, "입력 실패"});
    type("가\\n나");
    // The failing 가 is lost, but its paragraph break and 나 are still typed: the error stays inside
    // the piece and only raises the count.
    EXPECT_EQ(body(), " ¶ 나");
    EXPECT_EQ(worker().skipped_pieces(), 1);
}

TEST_F(TextRuns, SizesAndBoldLandInTheCellAfterGetPos) {
    // Inside a cell GetPos names the cell's list; the restore must come back there.
    test::create_table(hwp, 1, 2);
    // The second cell is used because a restore to the wrong list would put text into the first
    // cell or the body.
    hwp.HAction().Run("TableRightCell");
    worker().제목(hwp, U"머리", "1", 10, 0, 0, 0);
    test::type(hwp, "뒤");
    const auto& doc = saved();
    const auto& t = table_of(doc);
    EXPECT_EQ(test::shapes(doc, t.cells[1].list, 0), "머리@1000b 뒤@1000 ¶@1000");
    EXPECT_EQ(test::dump(doc, t.cells[0].list), "");
}

TEST_F(TextRuns, HeadingLosesDoubledBackslashes) {
    // Inside an equation the typesetter would keep them.
    const char* cases[][2] = {{"$a\\\\b$", "[eq:ab]"}, {"$a\\\\\\b$", "[eq:a b]"}};
    for (const auto& c : cases) {
        hwp::MemoryHwp fresh;
        worker().제목(fresh, u32(c[0]), "1", 10, 0, 0, 0);
        EXPECT_EQ(test::dump(fresh.document()), c[1]) << c[0];
    }
}

}  // namespace
}  // namespace tovi::test
