// Whole equations through 수식타이핑, asserting on what reaches the
// automation object.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/equation_support.h"
#include "tests/support/typing_layer.h"

using namespace tovi;
using tovi::test::TypingLayer;

namespace {

// Runs whole equations through 수식타이핑 and compares what was typed with an expected string. Tests
// set options first, then call typed(), which gives each equation a fresh layer, so nothing typed
// earlier leaks into a result. The output keeps typing order, with "eq" marking equations and
// "text" marking body text, so a case checks both the script and how it was typed.
class Pipeline : public tovi::test::EquationFixture {
protected:
    // The typed equations and texts, one " | " between two.
    std::string typed(const Text& a, int c정렬 = 0) {
        TypingLayer layer;
        worker()->수식타이핑(layer.hwp, a, 10, 0, U"글", c정렬);
        std::string out;
        // The separator depends on out being empty, so a result of "" means that nothing visible
        // was typed.
        for (const auto& line : layer.typed()) out += (out.empty() ? "" : " | ") + line;
        return out;
    }
};

struct Case {
    const char32_t* in;
    const char* want;
};

}  // namespace

TEST_F(Pipeline, DigitOnlyEquationsAsBodyText) {
    // With 0, a body of digits and blanks goes out as text, blanks kept: "$ 1 2 $" gives " 1 2 ".
    // The point in "1.5" is enough to make it an equation.
    options.수수 = 0;
    const Case cases[] = {
        {U"$12$", "text 12"}, {U"$ 1 2 $", "text  1 2 "}, {U"$²$", "text ²"}, {U"$1.5$", "eq 1.5"},
        {U"$$", ""},          {U"$x$", "eq x"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.in), c.want) << u8(c.in);
    options.수수 = 1;
    EXPECT_EQ(typed(U"$12$"), "eq 12");
}

TEST_F(Pipeline, StructuresReachTheDocument) {
    // In the long division, the rows 4, 3 \longdiv{12} and 12 over 0 become divisor 3, quotient 4,
    // then 12#12#0. In the first cases row set, the short last row gets its missing "&" after
    // "+1", outside the group.
    const Case cases[] = {
        {U"$\\frac{1}{2}$", "eq {1}over{2}"},
        {U"$\\dfrac{a}{b}+\\tfrac{c}{d}$", "eq {a}over{b}+{c}over{d}"},
        {U"$\\sqrt[3]{8}=2$", "eq root{3}of{8}=2"},
        {U"x=\\sqrt{2}", "eq x=root{2}"},
        {U"$\\sum_{\\substack{i<n\\\\j<m}} a$", "eq sum_{{i<nj<m}} a"},
        {U"$\\underset{n}{\\max} x$", "eq UNDEROVER{ max}_{n} x"},
        {U"$f(x)=\\begin{cases}x & x>0 \\\\ 0\\end{cases}+1$", "eq f(x)= cases{``x & x>0 # 0}+1&"},
        {U"$f(x)=\\left\\{\\begin{array}{ll}x & x>0 \\\\ 0 & x \\le 0\\end{array}\\right.$",
         "eq f(x)=cases{``x & x>0  # 0 & x  le 0}"},
        {U"$\\left(\\begin{array}{cc|c} 1 & 2 & 3 \\\\ 4 & 5 & 6 \\end{array}\\right)$",
         "eq left( matrix {1 & 2 # 4 & 5} right|left.  matrix {3 # 6} right)"},
        {U"$\\left[\\begin{array}{cc}1 & 2\\\\3 & 4\\end{array}\\right]$", "eq left[ matrix {1 & 2`#3 & 4} right]"},
        {U"$\\begin{array}{c|l}a & b\\\\c & d\\end{array}$", "eq a & b#c & d"},
        {U"$x=\\begin{array}{r}4 \\\\ 3 \\longdiv { 12 } \\\\ \\frac{12}{0}\\end{array}+1$",
         "eq x=LONGDIV{3}{4}{12#12#0}+1"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.in), c.want) << u8(c.in);
}

TEST_F(Pipeline, MatrixAlignment) {
    const Text a = U"$\\left(\\begin{array}{cc}1 & 2\\\\3 & 4\\end{array}\\right)$";
    options.행렬정렬 = "좌측정렬";
    EXPECT_EQ(typed(a), "eq left( lpile {1 & 2`#3 & 4} right)");
    options.행렬정렬 = "우측정렬";
    EXPECT_EQ(typed(a), "eq left( rpile {1 & 2`#3 & 4} right)");
}

TEST_F(Pipeline, HangulTextAroundStructures) {
    options.한제 = true;
    // The Hangul \text group ends the equation and is typed as body text; a later formula starts a
    // new equation.
    EXPECT_EQ(typed(U"$\\frac{1}{2} \\text{이다}$"), "eq {1}over{2}  | text 이다");
    EXPECT_EQ(typed(U"$\\sqrt{x} \\text{일 때} \\frac{a}{b}$"), "eq root{x}  | text 일 때 | eq {a}over{b}");
}

TEST_F(Pipeline, WhatCannotBeConvertedIsTypedAsItCame) {
    Text huge = U"$";
    while (huge.size() < (1u << 20)) huge += U"\\frac{\\sqrt{x}}{2}+\\begin{cases}a\\\\b\\end{cases}";
    huge += U"$";
    const auto t0 = std::chrono::steady_clock::now();
    // Past the length limit the input is typed unconverted, so even the "$" signs must survive.
    EXPECT_EQ(typed(huge), "text " + u8(huge));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));

    const Case cases[] = {
        {U"$\\frac{1$", "eq frac{1"},
        {U"$\\end{array}$", ""},
        {U"$𝑥+\\frac{𝑎}{𝑏}$", "eq 𝑥+{𝑎}over{𝑏}"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.in), c.want) << u8(c.in);
}
