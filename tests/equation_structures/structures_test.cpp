// The single-structure rewriters, called directly.
#include "engine/equation/structures.h"

#include <gtest/gtest.h>

#include "engine/services/core_state.h"
#include "tests/support/core_state.h"

using namespace tovi;

namespace {

struct TextCase {
    const char32_t* in;
    const char32_t* want;
};

struct PosCase {
    const char32_t* in;
    Pos n;
    const char32_t* want;
};

class LiteFlag : public ::testing::Test {
protected:
    void TearDown() override { tovi::test::reset_core_state(); }
};

}  // namespace

TEST(Structures, Radicals) {
    const PosCase cases[] = {
        {U"\\sqrt{x}", 0, U"root{x}"},
        {U"\\sqrt[3]{8}=2", 0, U"root{3}of{8}=2"},
        {U"a+\\sqrt[3]{8}", 2, U"a+root{3}of{8}"},
        {U"\\sqrt[3]{x+1}", 0, U"root{3}of{x+1}"},
        // Only the first radical per call; the loop converts the next one.
        {U"\\sqrt{2}+\\sqrt[3]{2}", 0, U"root{2}+\\sqrt[3]{2}"},
        // An index radical elsewhere makes the first one's "]{" a "}of{" too.
        {U"\\sqrt{a[1]{b}}+\\sqrt[3]{2}", 0, U"root{a[1}of{b}}+\\sqrt[3]{2}"},
        {U"\\sqrt{𝑥}", 0, U"root{𝑥}"},
    };
    for (const auto& c : cases) EXPECT_EQ(u8(root(c.in, c.n)), u8(c.want)) << u8(c.in);
}

TEST_F(LiteFlag, Fractions) {
    struct Case {
        const char32_t* in;
        Pos n;
        const char32_t* normal;
        const char32_t* lite;
    };
    const Case cases[] = {
        {U"\\frac{1}{2}", 1, U"{1}over{2}", U"{1}/{2}"},
        {U"\\frac{a}{b+1}", 1, U"{a}over{b+1}", U"{a}/{b+1}"},
        {U"\\frac{1}{ }", 1, U"{1}over{}", U"{1}/{}"},
        {U"\\frac{\\frac{1}{2}}{3}", 1, U"{\\frac{1}{2}}over{3}", U"{\\frac{1}{2}}/{3}"},
        {U"{\\frac{1}{2}}over{3}", 2, U"{{1}over{2}}over{3}", U"{{1}/{2}}over{3}"},
        {U"x=\\frac{𝑎}{𝑏}", 3, U"x={𝑎}over{𝑏}", U"x={𝑎}/{𝑏}"},
    };
    for (const auto& c : cases) {
        core::set_lite_mode(false);
        EXPECT_EQ(u8(분수(c.in, c.n)), u8(c.normal)) << u8(c.in);
        core::set_lite_mode(true);  // read afresh at every call
        EXPECT_EQ(u8(분수(c.in, c.n)), u8(c.lite)) << u8(c.in);
    }
}

TEST(Structures, CasesEnvironment) {
    const PosCase cases[] = {
        {U"f(x)=\\begin{cases}x & x>0 \\\\ 0 & x \\le 0\\end{cases}", 6, U"f(x)=\\cases{``x & x>0 # 0 & x \\le 0}"},
        {U"\\begin{cases}a \\\\ b\\end{cases}", 1, U"\\cases{``a # b}"},
        // Pieces outside the group count and are filled too.
        {U"a & b # c=\\begin{cases}1 \\\\ 2\\end{cases}", 11, U"a & b # c=\\cases{``1 &# 2}&"},
        {U"f(x)=\\begin{cases}x & x>0 \\\\ 0\\end{cases}+1", 6, U"f(x)=\\cases{``x & x>0 # 0}+1&"},
    };
    for (const auto& c : cases) EXPECT_EQ(u8(케이스(c.in, c.n)), u8(c.want)) << u8(c.in);
}

TEST(Structures, CasesArray) {
    const TextCase cases[] = {
        {U"f(x)=\\left\\{\\begin{array}{ll}x & x>0 \\\\ 0 & x \\le 0\\end{array}\\right.",
         U"f(x)=cases{``x & x>0  # 0 & x \\le 0}"},
        {U"y=\\left\\{\\begin{array}{l}a \\\\ b\\end{array}\\right.", U"y=cases{``a  # b}"},
        // The block ends one character past "\end{array}": the "&" follows it.
        {U"f(x)=\\left\\{\\begin{array}{ll}x & x>0 \\\\ 0\\end{array}\\right.+1", U"f(x)=cases{``x & x>0  # 0}+&1"},
        {U"$y=\\left\\{\\begin{array}{ll}a & 1 \\\\ b\\end{array}\\right.$", U"$y=cases{``a & 1  # b}$&"},
        // ... but never between a backslash or a backquote and what follows it.
        {U"\\left\\{\\begin{array}{ll}x & 1 \\\\ y\\end{array}\\right.\\quad z", U"cases{``x & 1  # y}&\\quad z"},
        {U"\\left\\{\\begin{array}{ll}x & 1 \\\\ y\\end{array}\\right.\\\\ z", U"cases{``x & 1  # y}&\\\\ z"},
        {U"\\left\\{\\begin{array}{ll}x & 1 \\\\ y\\end{array}\\right.`딸`", U"cases{``x & 1  # y}&`딸`"},
        // A column layout after a blank is dropped; a missing one drops nothing.
        {U"\\left\\{\\begin{array} {ll}a & 1 \\\\ b\\end{array}\\right.", U"cases{``a & 1  # b}&"},
        {U"\\left\\{\\begin{array}a \\\\ b\\end{array}\\right.", U"cases{``a  # b}"},
        // No closing "\end{array}": the block runs to the end of the text.
        {U"\\left\\{\\begin{array}{ll}a & 1 \\\\ b", U"cases{``a & 1  # b&"},
        {U"x", U"x"},
    };
    for (const auto& c : cases) EXPECT_EQ(u8(케이스2(c.in)), u8(c.want)) << u8(c.in);
}

TEST(Structures, LongDivision) {
    const TextCase cases[] = {
        {U"\\begin{array}{r}12 \\\\ 3 \\longdiv { 36 } \\\\ \\frac{3}{6} \\\\ \\frac{6}{0}\\end{array}",
         U"LONGDIV{3}{12}{36#3#6#6#0}"},
        {U"\\begin{array}{r}4 \\\\ 3 \\longdiv { 1 2 } \\\\ \\frac { 1 2 } { 0 }\\end{array}",
         U"LONGDIV{3}{4}{12#12#0}"},
        {U"\\begin{array}{r}4 \\\\ 3 \\longdiv { 12 } \\\\ \\frac{12}{0} \\\\\\end{array}", U"LONGDIV{3}{4}{12#12#0}"},
        {U"\\begin{array}{r}3 \\longdiv { 12 }\\end{array}", U"LONGDIV{3}{12}"},
        {U"\\begin{array}{r}\\longdiv { 12 }\\end{array}", U"LONGDIV{}{12}"},
        {U"\\begin{array}{rl}4 \\\\ 3 \\longdiv { 12 }\\end{array}", U"LONGDIV{3}{rl}4{12}"},
        {U"\\begin{array}{r}\\frac{4}{3 \\longdiv{12}}\\end{array}", U"LONGDIV{3}{4}{12}}"},
        // Only the script comes back; the pipeline puts it in place.
        {U"x=\\begin{array}{r}4 \\\\ 3 \\longdiv { 12 } \\\\ \\frac{12}{0}\\end{array}+1", U"LONGDIV{3}{4}{12#12#0}"},
        // Markup breaks "\p" go, commands that start with "\p" stay.
        {U"\\begin{array}{r}2\\pi \\\\ 3 \\longdiv { 6\\pi }\\p\\end{array}", U"LONGDIV{3}{2\\pi}{6\\pi}"},
        // No long division in the span: nothing to build.
        {U"\\begin{array}{r}1 \\\\ 2\\end{array}", U"\\begin{array}{r}1 \\\\ 2\\end{array}"},
    };
    for (const auto& c : cases) {
        const Text a = c.in;
        const Pos als = find(a, U"\\begin{array}");
        const Pos ae = rfind(a, U"\\end{array}") + 1;
        EXPECT_EQ(u8(나누기(a, als, ae)), u8(c.want)) << u8(c.in);
    }
}

TEST(Structures, DigitOnlyEquations) {
    struct Case {
        const char32_t* in;
        const char32_t* body;  // nullptr: converted as an equation
    };
    const Case cases[] = {
        {U"$12$", U"12"}, {U"$ 1 2 $", U" 1 2 "}, {U"$x²$", nullptr},  {U"$²$", U"²"},   {U"$①②$", U"①②"},
        {U"$$", nullptr}, {U"$ $", nullptr},      {U"$1.5$", nullptr}, {U"$١٢$", U"١٢"}, {U"", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = digit_only_body(c.in);
        if (c.body == nullptr)
            EXPECT_FALSE(got.has_value()) << u8(c.in);
        else
            EXPECT_EQ(u8(got.value_or(U"<none>")), u8(c.body)) << u8(c.in);
    }
}
