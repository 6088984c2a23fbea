// The typesetter's token chain and edge cases, asserted on the saved document.
#include <gtest/gtest.h>

#include "engine/render/markup_text.h"
#include "engine/services/core_state.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

// 수수 defaults to 1, which types numbers as equations. A case has to pass 0 to keep them as text.
struct ChainCase {
    const char* name;
    const char* markup;
    const char* body;
    int 수수 = 1;
};

// GoogleTest builds a new fixture for each parameter, so no case sees the document or the options
// of another.
class TokenChain : public TypesetFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(TokenChain, TypesTheSavedDocument) {
    const ChainCase& c = GetParam();
    options.수수 = c.수수;
    type(c.markup);
    EXPECT_EQ(body(), c.body) << c.name;
    // An empty list means that no character had to be dropped by the stall guard tested further
    // down.
    EXPECT_TRUE(reports.empty()) << c.name;
}

// Each case is aimed at one border between tokens. In "x-1" the minus goes to the number, giving x
// and [eq:-1], while in "- 3" the blank parts them and the minus is typed as text. ① to ⑤ stay in
// the text run, but ⑥ counts as a number. The unclosed cases fix what is kept when the closing
// mark never comes: an open equation or display takes the text to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenChain,
    ::testing::Values(
        ChainCase{"run, equation, glued particle, number, run", "넓이는 $x$ 는 3이다", "넓이는 [eq:x]는 [eq:3]이다"},
        ChainCase{"number as text without 수수", "넓이는 3이다", "넓이는 3이다", 0},
        ChainCase{"blank between two equations is dropped", "$a$ $b$", "[eq:a][eq:b]"},
        ChainCase{"signed number is one piece", "-12", "[eq:-12]"},
        ChainCase{"lone minus then the number", "- 3", "-[eq:3]"},
        ChainCase{"a letter run ends before a signed number", "x-1", "x[eq:-1]"},
        ChainCase{"digits at the end", "값 42", "값 [eq:42]"},
        ChainCase{"choice numbers stay in the run, six starts a number", "①②⑥", "① ② [eq:⑥]"},
        ChainCase{"unclosed inline equation takes the rest", "a $x+1", "a [eq:x+1]"},
        ChainCase{"escaped dollar inside an equation", "$a\\$b$", "[eq:a $ b]"},
        ChainCase{"escaped dollar after an even count becomes a blank and a dollar", "$a$ 값 \\$5",
                  "[eq:a] 값  [eq:5]"},
        ChainCase{"a backslash before a dollar at the front is dropped", "가\\$x$", "가[eq:x]"},
        ChainCase{"a real ??$ of the text survives", "a??$x$", "a??[eq:x]"},
        ChainCase{"one-character display is dropped", "a\\[x\\]b", "ab"},
        ChainCase{"display with its own breaks", "a\\[x+1\\]b", "a ¶ [eq:x+1] ¶ b"},
        ChainCase{"unclosed display keeps its last character", "a\\[x+1", "a ¶ [eq:x+1] ¶ "},
        ChainCase{"footnote content in place", "\\footnotetext{주석}다음", "주석다음"},
        ChainCase{"footnote without braces loses only the command", "\\footnotetext 다음", " 다음"},
        ChainCase{"footnote without its closing brace keeps the text", "\\footnotetext{주석", "주석"},
        ChainCase{"break tokens", "a\\nb\\pc\\qd", "a ¶ b ¶ c ¶ <col>d"},
        ChainCase{"newline is a paragraph break", "a\nb", "a ¶ b"}, ChainCase{"shift token", "a\\tb", "ab"},
        ChainCase{"backslash command loses its backslash", "\\c가", "c가"},
        ChainCase{"escaped ampersand goes", "a\\&b", "ab"}, ChainCase{"lone closing brace is dropped", "}", ""},
        ChainCase{"closing brace ends no run", "a}", "a"},
        ChainCase{"ampersands in body text go with the next run", "&&가", "&&가"},
        ChainCase{"tabular without backslash", "begin{tabular}{c}가\\end{tabular}", "[tbl:1x1]"},
        ChainCase{"heading without braces is typed as text", "\\section 제목", " 제목"}));

TEST(MarkupText, CutsClampInsteadOfCountingFromTheEnd) {
    // A matcher answer of -1 or beyond the text must not wrap around.
    EXPECT_EQ(u8(typeset::cut(U"abcdef", -1, 3)), "abc");
    // As an unsigned size, -1 would mean everything up to the end; here a negative count cuts
    // nothing.
    EXPECT_EQ(u8(typeset::cut(U"abcdef", 4, -1)), "");
    EXPECT_EQ(u8(typeset::cut(U"abcdef", 2, 99)), "cdef");
    // A start beyond the text gives an empty piece, where the substr of a standard string would
    // throw.
    EXPECT_EQ(u8(typeset::cut(U"abcdef", 99)), "");
}

TEST_F(TypesetFixture, EmptyTextMakesNoCall) {
    type("");
    // Blanks alone count as empty too: no call may reach the document.
    type("  ");
    EXPECT_TRUE(journal->lines().empty());
}

TEST_F(TypesetFixture, FontBlocksNest) {
    type("\\:f<12>>가\\:f<8>>나f>>다f>>라", 10);
    // Each f>> returns to the size of the block around it: 10 to 12, 12 to 8, back to 12 for 다 and
    // back to 10 for 라.
    EXPECT_EQ(test::shapes(saved(), 0, 0), "가@1200 나@800 다@1200 라@1000 ¶@1000");
}

TEST_F(TypesetFixture, UnclosedFontBlockRunsToTheEnd) {
    type("\\:f<12>>가나", 10);
    EXPECT_EQ(test::shapes(saved(), 0, 0), "가나@1200 ¶@1000");
}

TEST_F(TypesetFixture, FontBlockSizeMustBeANumber) {
    EXPECT_THROW(type("앞\\:f<x>>가f>>"), std::runtime_error);
    // The text before the bad block was typed before its size was read, and it stays in the
    // document after the throw.
    EXPECT_EQ(body(), "앞");
}

TEST_F(TypesetFixture, HeadingIsBoldAndTheTextAfterItIsNot) {
    type("\\section*{제목}본문");
    EXPECT_EQ(test::shapes(saved(), 0, 0), "제목@1000b 본문@1000 ¶@1000");
}

TEST_F(TypesetFixture, EmptyHeadingLeavesBoldOff) {
    type("\\section*{}본문");
    // With nothing typed between switching bold on and off, bold must still not carry over to the
    // text that follows.
    EXPECT_EQ(test::shapes(saved(), 0, 0), "본문@1000 ¶@1000");
}

TEST_F(TypesetFixture, SectionWithDollarStar) {
    type("\\section $*{A}$x$");
    // The dollar before the star is taken as part of the heading command, and the x after the
    // heading comes out as text, not as [eq:x].
    EXPECT_EQ(body(), "Ax");
}

struct EndnoteCase {
    const char* markup;
    const char* body;
};

TEST_F(TypesetFixture, EndnoteNumberAfterTheMark) {
    options.미뒤 = true;
    // With 미뒤 set, a number directly after the mark or in dollars is typed as plain text behind
    // the note. After a blank the number goes through the usual chain and becomes an equation.
    const EndnoteCase cases[] = {
        {"\\미주12 문제", "[note]12 문제"},
        {"\\미주 $3$ 문제", "[note]3 문제"},
        {"\\미주 7 문제", "[note][eq:7] 문제"},
    };
    for (const auto& c : cases) {
        // All cases share one fixture. The document is replaced by an empty one and the cursor
        // moved to its top, otherwise each body would also hold the text of the cases before it.
        hwp.document() = hwp::mem::Document();
        hwp.editor();
        TypesetFixture::hwp.MovePos(hwp::moveTopOfFile);
        type(c.markup);
        EXPECT_EQ(body(), c.body) << c.markup;
    }
}

TEST_F(TypesetFixture, EndnoteRemovesTheBreakInTheTestedWindow) {
    type("\\미주xyzw\\pv>>\\pu");
    // Of the two \p breaks only the one after >> goes; the one before v is kept.
    EXPECT_EQ(body(), "[note]xyzw ¶ v>>u");
}

TEST_F(TypesetFixture, OutlineNumberAfterTheEndnote) {
    options.개요 = true;
    type("\\미주문제");
    const auto a = actions();
    ASSERT_GE(a.size(), 3u);
    // CloseEx has to come before PutOutlineNumber: the outline number belongs in the body, and
    // without leaving the note first it would be put inside it.
    EXPECT_EQ((std::vector<std::string>(a.begin(), a.begin() + 3)),
              (std::vector<std::string>{"InsertEndnote", "CloseEx", "PutOutlineNumber"}));
}

TEST_F(TypesetFixture, LiteDisplayEquationIsTextWithItsBreaks) {
    options.그중 = true;
    core::set_lite_mode(true);
    type("a\\[x+1\\]b");
    core::set_lite_mode(false);
    // The display loses its equation in lite mode but keeps the paragraph breaks on both sides.
    EXPECT_EQ(body(), "a ¶ x+1 ¶ b");
}

TEST_F(TypesetFixture, FailingHeadingIsNotMadeBold) {
    faults->add(hwp::Fault{"HAction.Execute", "InsertText", 1, hwp::Fault::Effect::raise, "실패"});
    faults->add(hwp::Fault{"HAction.Run", "ParagraphShapeAlignJustify", 2, hwp::Fault::Effect::raise, "정렬 실패"});
    // A failed InsertText alone is swallowed as a skipped piece, so it takes the failing alignment
    // step to bring the error out of type. No Bold in the journal shows that the heading is made
    // bold only after its text has been typed without an error.
    EXPECT_THROW(type("\\section*{가$x$나}뒤"), hwp::HwpError);
    for (const auto& l : journal->lines()) EXPECT_EQ(l.find("Bold"), std::string::npos) << l;
}

TEST_F(TypesetFixture, StallGuardDropsTheAmpersandAndReportsOnce) {
    type("12&");
    // An ampersand is normally typed together with the run after it. Here no run follows, so the
    // pass makes no progress and the guard drops that one character to get on.
    EXPECT_EQ(body(), "[eq:12]");
    EXPECT_EQ(reports, std::vector<std::string>{"2"});
}

TEST_F(TypesetFixture, LongStallingRunEndsQuickly) {
    std::string markup, want;
    for (int i = 0; i < 2000; ++i) {
        markup += "![]";
        want += "[]";
    }
    type(markup);
    EXPECT_EQ(body(), want);
    // Each ![] stalls once, on its exclamation mark. 2000 of them therefore give 2000 reports and
    // leave 2000 pairs of brackets.
    EXPECT_EQ(reports.size(), 2000u);
}

TEST_F(TypesetFixture, DeepNestingFailsInsteadOfOverflowing) {
    std::string markup;
    for (int i = 0; i < 300; ++i) markup += "\\:f<9>>";
    // The nesting has a depth limit that throws an ordinary exception. The call after it shows
    // that the depth does not stay raised once the exception has passed.
    EXPECT_THROW(type(markup + "가"), std::runtime_error);
    type("뒤");  // the next group types normally
    EXPECT_EQ(body(), "뒤");
}

TEST_F(TypesetFixture, PictureMarkerWithoutHttpStallsPast) {
    type("a![]b");
    // Without an http address this is no picture. Only the exclamation mark is dropped and the
    // brackets are typed as text.
    EXPECT_EQ(body(), "a[]b");
    EXPECT_EQ(reports, std::vector<std::string>{"2"});
}

TEST_F(TypesetFixture, ChoiceLineGetsItsStyleAndTheBreakStyleZero) {
    // The new style is appended after the one with index 0, so 보기 is style 1 in the checks below.
    hwp.document().styles.push_back({"보기", hwp::mem::Align::left, 0});
    type("\\::보기\\n다음\\n\\::보기① 가\\n끝");
    const auto& doc = saved();
    ASSERT_EQ(doc.body.paras.size(), 4u);
    EXPECT_EQ(doc.body.paras[0].style, 1);
    // The break directly behind the style command sets the following paragraph back to style 0.
    EXPECT_EQ(doc.body.paras[1].style, 0);
    // The break after the choice text comes in a later pass: the style stays.
    EXPECT_EQ(doc.body.paras[2].style, 1);
    EXPECT_EQ(doc.body.paras[3].style, 1);
    EXPECT_EQ(hwp.message_box_mode(), 0x111111);
}

TEST_F(TypesetFixture, LiteModeTypesEquationsAsText) {
    core::set_lite_mode(true);
    type("넓이 $x$ 와 3");
    core::set_lite_mode(false);
    // Neither x nor 3 becomes an equation, yet the blank before 와 is still dropped as it is after
    // a real equation.
    EXPECT_EQ(body(), "넓이 x와 3");
}

TEST_F(TypesetFixture, PictureLeftOutKeepsItsBreak) {
    options.이제 = true;
    type("![](http:1654~//img.example/p-1.jpg?width=10&height=10)뒤");
    // With 이제 set the picture itself is left out, but its paragraph break remains, so 뒤 starts the
    // second paragraph.
    EXPECT_EQ(body(), " ¶ 뒤");
}

}  // namespace
}  // namespace tovi::test
