/*
 * Checks the single text steps of the equation conversion, from arrows and text commands to
 * escapes and roman groups, each as a function from text to text. Most of them run as tables of
 * input and wanted output through one helper, and a step that needs more than the text is wrapped
 * in a lambda first. No worker, rule set or shared state takes part, so the cases may run in any
 * order. Comparison is exact, so blanks and backquotes in the wanted text count.
 */
#include "engine/equation/text_phases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tovi;

namespace {

struct Case {
    const char32_t* in;
    const char32_t* want;
};

// Takes a std::function so that plain functions and lambdas both fit. All failures are reported
// from this one line, so the message has to name the phase and the input.
void check(const char* phase, const std::function<Text(Text)>& f, std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(f(c.in), c.want) << phase << ": " << u8(c.in);
}

}  // namespace

TEST(TextPhases, ArrowsWithText) {
    // The bracket text goes into the second group, so [b]{a} gives {a}{b}. Without brackets a
    // second group is used if there is one; otherwise a backquote fills its place.
    check("arrows with text", eq::arrows_with_text,
          {
              {U"\\xrightarrow[b]{a}", U" ~REL rarrow  {a}{b}~"},
              {U"\\xrightarrow{a}", U" ~REL rarrow{a}{`}~"},
              {U"\\xrightarrow{f}{g}", U" ~REL rarrow{f}{g}"},
              {U"\\xrightarrow[n]{f}", U" ~REL rarrow  {f}{n}~"},
              {U"A\\xrightarrow{f}B\\xrightarrow{g}C", U"A ~REL rarrow{f}{`}~B ~REL rarrow{g}{`}~C"},
              {U"x\\xrightarrow", U"x ~REL rarrow{`}~"},     // no group: at the end
              {U"\\xrightarrow[n]", U" ~REL rarrow  {n}~"},  // no group after the brackets
              {U"\\xrightarrow[n", U" ~REL rarrow  {}~"},
          });
}

TEST(TextPhases, TextCommandsFoundByWholeName) {
    struct Find {
        const char32_t* text;
        Pos at;
        Pos length;
    };
    // The length covers the backslash and the name, but not a blank or the group after it: both
    // "\text{b}" and "\text {b}" give 5.
    const Find finds[] = {
        {U"a\\text{b}", 1, 5},
        {U"\\text {b}", 0, 5},
        {U"\\textbf{b}", 0, 7},
        {U"\\textnormal{b}", 0, 11},
        {U"\\textstyle x \\text{b}", 13, 5},  // not a text command itself
        {U"\\textcircled{1}", -1, 0},
    };
    for (const auto& f : finds) {
        const auto got = eq::find_text_command(f.text);
        // -1 stands for no match, and the length is compared only when something was found.
        EXPECT_EQ(got ? got->at : -1, f.at) << u8(f.text);
        if (got) {
            EXPECT_EQ(got->length, f.length) << u8(f.text);
        }
    }
    // The result of the search is dereferenced unchecked, so every case below must contain a text
    // command.
    const auto space = [](Text t) { return eq::space_out_text_command(t, *eq::find_text_command(t)); };
    check("text commands", space,
          {
              {U"\\text{cm}", U"{ c m }"},
              {U"\\text{a b}", U"{ a   ` `   b }"},
              {U"x\\textbf{kg}y", U"x{ k g }y"},
              {U"(\\text{단위})", U"({ 단 위 })"},
          });
    EXPECT_EQ(eq::parentheses_into_text(U"(\\text{단위})+(\\text {m})"), U"\\text {(단위)}+\\text {(m)}");
    // The number is the position of the backslash of \text. An open brace or a \left without its
    // \right puts it below the top level; \leftarrow does not count as a \left.
    EXPECT_TRUE(eq::at_top_level(U"$x = \\text{a}", 5));
    EXPECT_FALSE(eq::at_top_level(U"{1}over{\\text{a}}", 8));
    EXPECT_FALSE(eq::at_top_level(U"\\left( x \\text{a}", 9));
    EXPECT_TRUE(eq::at_top_level(U"\\left( x \\right) \\leftarrow \\text{a}", 28));
}

TEST(TextPhases, SubSupFontsAccentsAlignedEscapesRoman) {
    // Subscripts of up to two characters are spaced from the superscript; with three, as in
    // a_{ijk}, the text stays as it is.
    check("spaced sub- and superscripts", eq::space_sub_sup,
          {
              {U"x_{1}^{2}", U"x_{1} ^{`2}"},
              {U"a_{ij}^{2}", U"a_{ij} ^{`2}"},
              {U"a_{ijk}^{2}", U"a_{ijk}^{2}"},
              {U"x_{1}^{2}+x_{1}^{3}+y_{}^{4}", U"x_{1} ^{`2}+x_{1} ^{`3}+y_{} ^{`4}"},
          });
    check("font commands dropped", eq::drop_font_commands,
          {
              {U"\\mathrm{d}", U" {d}"},
              {U"\\mathrm{~kg}", U"{~kg}"},
              {U"\\mathbb{R}", U"{R}"},
              {U"\\operatorname {sgn}", U" {sgn}"},
              {U"\\mathbf{v}+\\boldsymbol{w}", U"\\mathbf{v}+\\boldsymbol{w}"},
          });
    // The rule table would normally run between these two halves. Here nothing does, which is why
    // \in is still present in the output.
    const auto keywords = [](Text t) { return eq::font_keywords_after_table(eq::font_keywords_before_table(t)); };
    check("font keywords", keywords,
          {
              {U"\\mathrm{d}", U"rm{d}"},
              {U"\\operatorname{sgn}", U"rm{sgn}"},
              {U"x\\in\\mathbb R", U"x\\inℝ"},
              {U"\\mathbb{R}", U"bold{R}"},
              {U"\\mathbf{v}", U" bold {v}"},
              {U"\\mathcal{F}\\mathscr{L}", U"{F}\\mathscr{L}"},
          });
    check("accents", eq::accents,
          {
              {U"$\\bar{x}$", U"${bar{x}}$"},
              {U"$\\widehat{AB}$", U"${bar {AB}}$"},
              {U"$\\overline{AB}$", U"${bar{AB}}$"},
              {U"$\\ddot{x}+\\dot{y}$", U"${ddot{x}}+{dot{y}}$"},
              {U"$\\bar{\\bar{x}}$", U"${bar{{bar{x}}}}$"},
              {U"\\bar{x}", U"{bar{x}}"},  // a display equation's content, without "$"
              {U"\\overline{AB}", U"{bar{AB}}"},
              {U"$\\bar{x$", U"$\\bar{x$"},      // never closed
              {U"$\\bar}{x}$", U"${bar}{x}}$"},  // an early "}" decides as the matcher does
              {U"$\\bar x$", U"$\\bar x$"},      // no group: stays
              {U"$\\bar{a}\\bar x$", U"${bar{a}}\\bar x$"},
              {U"$1,2,\\dots,n$", U"$1,2,\\dots,n$"},  // not the dot accent
              {U"$a\\barwedge b$", U"$a\\barwedge b$"},
              {U"$\\dots\\dot{x}$", U"$\\dots{dot{x}}$"},
          });
    check("aligned groups", eq::aligned_groups,
          {
              {U"\\begin{aligned}{x=1}", U"x=1"},
              {U"a\\begin{aligned}{x}\\\\{y}", U"ax\\\\{y}"},
          });
    // Spacing commands become backquotes: one for \, and two for \; then four for \quad and eight
    // for \qquad. A known name such as \pi only swaps its backslash for a blank, while a bare \p
    // is dropped.
    check("escapes", eq::escapes,
          {
              {U"a\\|b", U"a DLINE b"},
              {U"\\begin{aligned}x\\end{aligned}\\end{array}", U"x"},
              {U"a\\\\b", U"a#b"},
              {U"a\\p b", U"a b"},
              {U"\\pi r^2\\pm\\partial\\prime\\perp\\prod\\phi", U" pi r^2 pm partial prime perp prod phi"},
              {U"a\\,b\\;c\\quad d\\qquad e", U"a`b``c```` d```````` e"},
              {U"$_{n}x$", U" $`_ {n}x$"},
              {U"\\alpha+\\matrix {", U" alpha+ matrix {"},
          });
    // The first closing brace ends the roman part, even inside a nested group: in rm{a{b}c} the "
    // it " lands after {b}. Without any closing brace it goes at the end of the text.
    check("roman groups", eq::roman_groups,
          {
              {U"rm{d}x", U"{rm d} it x"},
              {U"rm{a{b}c}", U"{rm a{b} it c}"},
              {U"rm{a}+rm{b}", U"{rm a} it +{rm b} it "},
              {U"rm{a", U"{rm a it "},
          });
}
