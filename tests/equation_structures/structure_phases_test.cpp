// The structure phases as the pipeline runs them, on whole equations.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/equation/equation_converter.h"
#include "engine/services/core_state.h"

using namespace tovi;

namespace {

struct Case {
    const char32_t* in;
    const char32_t* want;
    const char* align = "중앙정렬";
};

// The equation converter alone: a fields value and clients that reach nothing.
Text structure(const Text& in, const std::string& align = "중앙정렬") {
    const JobFields f = JobFields::from_options({.행렬정렬 = align});
    eq::EquationConverter converter(f, Clients::offline());
    return converter.수식구조(in);
}

void expect_all(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(u8(structure(c.in, c.align)), u8(c.want)) << u8(c.in) << " / " << c.align;
}

}  // namespace

TEST(StructurePhases, SubscriptsUnderSetsFractionsRadicals) {
    expect_all({
        {U"\\substack{a\\\\b}", U"{ab}"},
        {U"\\sum_{\\substack{i<n\\\\j<m}}", U"\\sum_{{i<nj<m}}"},
        {U"\\underset{n}{\\max}", U"\\UNDEROVER{\\max}_{n}"},
        {U"$\\underset{x \\to 0}{\\lim} f(x)$", U"$\\UNDEROVER{\\lim}_{x \\to 0} f(x)$"},
        {U"$\\frac{1}{2}$", U"${1}over{2}$"},
        {U"\\frac{\\frac{1}{2}}{3}", U"{{1}over{2}}over{3}"},
        {U"\\frac{a}{b}+\\frac{c}{ }", U"{a}over{b}+{c}over{}"},
        {U"\\sqrt{2}+\\sqrt[3]{2}", U"root{2}+root{3}of{2}"},
        // A group that closes at the very end of the text (a display
        // equation has no "$" after it) still closes.
        {U"\\sqrt{\\frac{1}{2}}", U"root{{1}over{2}}"},
        {U"x=\\sqrt{2}", U"x=root{2}"},
        {U"\\frac{a}", U"{a}over"},
        // No group after a radical: it and every later radical stay.
        {U"x\\sqrt 2", U"x\\sqrt 2"},
        {U"\\sqrt{2}+\\sqrt 3", U"root{2}+\\sqrt 3"},
        {U"\\frac{1}{2", U"{1}over{2"},
        {U"\\frac{1", U"\\frac{1"},
    });
}

TEST(StructurePhases, CasesAndLongDivision) {
    expect_all({
        {U"f(x)=\\begin{cases}x & x>0 \\\\ 0\\end{cases}+1", U"f(x)=\\cases{``x & x>0 # 0}+1&"},
        {U"\\begin{cases}a & 1 \\\\ b & 2\\end{cases}, \\begin{cases}c & 3 \\\\ d\\end{cases}",
         U"\\cases{````a & 1 &# b & 2}, \\cases{c & 3 # d}&&"},
        {U"\\left\\{\\begin{aligned}x&=1 \\\\ y&=2\\end{aligned}\\right.", U"\\cases{``x&=1 # y&=2}"},
        {U"\\left\\{\\begin{array}{ll}a & 1 \\\\ b & 2\\end{array}\\right. \\left\\{\\begin{array}{ll}c & 3 \\\\ d & "
         U"4\\end{array}\\right.",
         U"cases{````a & 1  & # b & 2} cases{c & 3  # d & 4}&"},
        {U"\\begin{array}{r}12 \\\\ 3 \\longdiv { 36 } \\\\ \\frac{3}{6} \\\\ \\frac{6}{0}\\end{array}",
         U"LONGDIV{3}{12}{36#3#6#6#0}"},
        // The text around a long division stays in place.
        {U"x=\\begin{array}{r}4 \\\\ 3 \\longdiv { 12 } \\\\ \\frac{12}{0}\\end{array}+1",
         U"x=LONGDIV{3}{4}{12#12#0}+1"},
        {U"$\\begin{array}{r}3 \\longdiv { 12 }\\end{array}$", U"$LONGDIV{3}{12}$"},
        // The long division is the array that reaches over the command.
        {U"\\begin{array}{c}a\\end{array}=\\begin{array}{r}4 \\\\ 3 \\longdiv { 12 }\\end{array}",
         U"a=LONGDIV{3}{4}{12}"},
        {U"3 \\longdiv { 12 }", U"3 \\longdiv { 12 }"},
        // "begin{cases*}" is another environment: its rows stay LaTeX.
        {U"\\begin{cases*}a \\\\ b\\end{cases*} \\begin{cases}c \\\\ d\\end{cases}",
         U"\\begin{cases*}a \\\\ b\\end{cases*} \\cases{``c # d}"},
    });
}

TEST(StructurePhases, ArraysBecomeMatrices) {
    const char32_t* ruled = U"\\left(\\begin{array}{cc|c} 1 & 2 & 3 \\\\ 4 & 5 & 6 \\end{array}\\right)";
    const char32_t* plain = U"\\left(\\begin{array}{ccc} 1 & 2 & 3 \\\\ 4 & 5 & 6 \\end{array}\\right)";
    expect_all({
        {ruled, U"@m1\\matrix {1 & 2 # 4 & 5} right|left. \\matrix {3 # 6} @m4"},
        {ruled, U"@m1\\rpile {1 & 2 # 4 & 5} right|left. \\rpile {3 # 6} @m4", "우측정렬"},
        {ruled, U"@m1\\lpile {1 & 2 # 4 & 5} right|left. \\lpile {3 # 6} @m4", "좌측정렬"},
        {plain, U"@m1\\matrix { 1 & 2 & 3 `# 4 & 5 & 6 } @m4"},
        {plain, U"@m1\\lpile { 1 & 2 & 3 `# 4 & 5 & 6 } @m4", "좌측정렬"},
        {plain, U"@m1\\rpile { 1 & 2 & 3 `# 4 & 5 & 6 } @m4", "우측정렬"},
        {U"\\left[\\begin{array}{ccc}1 & 2\\\\3\\end{array}\\right]", U"@m2\\matrix {1 & 2`#3&} @m5"},
        {U"\\left|\\begin{array}{cc|c}1 & 2\\end{array}\\right|", U"@m3\\matrix {1 & 2} right|left. \\matrix {`} @m6"},
        {U"\\left\\|\\begin{array}{c c|c}1 & 2 & 3\\end{array}\\right\\|",
         U"@m3\\matrix {1 & 2 & 3} right|left. \\matrix {`} @m6"},
        {U"\\left\\(\\begin{array}{|c|}a\\end{array}\\right\\)",
         U"@m1\\matrix {} right|left. \\matrix {a} right|left. \\matrix {} @m4"},
        {U"\\left(\\begin{array}{p{2cm}}a\\end{array}\\right)", U"@m1 {p{2cm}}a} @m4"},
        {U"\\left(\\begin{array}{}a\\\\b\\end{array}\\right)", U"@m1\\matrix {a`#b} @m4"},
        // An unmarked array before a marked one is taken first, delimiters or not.
        {U"\\begin{array}{c}x\\end{array}+\\left(\\begin{array}{c}y\\end{array}\\right)",
         U"\\matrix {x}+@m1\\matrix {y} @m4"},
        {U"\\left\\{\\begin{array}{l}a\\\\b\\end{array}\\right. + \\left(\\begin{array}{c}y\\end{array}\\right)",
         U"\\left\\{\\matrix {a`#b}\\right. + @m1\\matrix {y} @m4"},
        // Plain arrays lose their command and column layout, or only their end.
        {U"\\begin{array}{c|l}a & b\\\\c & d\\end{array}", U"a & b\\\\c & d"},
        {U"\\begin{array}{p{1cm}}a\\end{array}", U"\\begin{array}{p{1cm}}a"},
        {U"\\begin{array}{c}\\begin{array}{c}a\\end{array}\\end{array}", U"a"},
        // An array that never closes keeps every character.
        {U"\\left(\\begin{array}{cc}1&2", U"@m1\\matrix {1&2}"},
    });
}

TEST(StructurePhases, FractionCommandsEnd) {
    expect_all({
        {U"\\dfrac{a}{b}", U"{a}over{b}"},
        {U"\\tfrac{1}{2}+\\frac{3}{4}", U"{1}over{2}+{3}over{4}"},
        {U"\\frac{1}{2}+\\dfrac{3}{4}", U"{1}over{2}+{3}over{4}"},
        {U"\\cfrac{1}{1+\\cfrac{1}{x}}", U"{1}over{1+{1}over{x}}"},
        {U"frac{a}{b}", U"{a}over{b}"},
        {U"xfrac{a}{b}+\\frac{c}{d}", U"x{a}over{b}+{c}over{d}"},
        {U"\\dfrac{a", U"\\dfrac{a"},
    });
}

TEST(StructurePhases, BadInputEndsAndStaysBounded) {
    const char32_t* cases[] = {
        U"",
        U"$$",
        U"\\end{array}",
        U"\\end{array}\\begin{array}",
        U"}{",
        U"{{{{",
        U"\\frac{",
        U"\\frac}{a}{b}",
        U"\\sqrt",
        U"\\sqrt[",
        U"\\sqrt[3]",
        U"\\begin{cases}",
        U"\\end{cases}\\begin{cases}",
        U"\\begin{cases}\\begin{cases}a\\end{cases}",
        U"\\left\\{\\begin{array}",
        U"\\left\\{\\begin{array}\\left\\{\\begin{array}",
        U"\\left\\{\\begin{aligned}",
        U"\\underset",
        U"\\underset{",
        U"\\substack",
        U"longdiv",
        U"\\begin{array}longdiv",
        U"\\begin{array}{r}\\longdiv\\end{array}\\longdiv",
        U"\\begin{array}{r}longdiv{\\frac{\\frac{}\\end{array}",
        U"\\left(\\begin{array}",
        U"\\left(\\begin{array}{",
        U"\\left(\\begin{array}{c|",
        U"@m1\\begin{array}\\begin{array}\\begin{array}",
        U"\\begin{array}{c}\\begin{array}",
        U"𝑥^{𝟚}\\frac{𝑎}{\\sqrt{𝑏}}\\begin{cases}😀\\\\🙂\\end{cases}",
        U"\\frac{\\frac{\\frac{\\frac{",
        U"\\dfrac{\\dfrac{\\dfrac{}}}",
    };
    std::vector<Text> inputs(std::begin(cases), std::end(cases));
    // Filling rows up with "&", or short rows with "`" cells, would grow
    // these with the square of their length.
    auto times = [](const Text& t, int n) {
        Text out;
        for (int i = 0; i < n; ++i) out += t;
        return out;
    };
    inputs.push_back(U"$\\begin{cases}" + times(U"&", 3000) + times(U"\\\\x", 3000) + U"\\end{cases}$");
    inputs.push_back(U"$\\left\\{\\begin{array}{ll}" + times(U"&", 3000) + times(U"\\\\x", 3000) +
                     U"\\end{array}\\right.$");
    inputs.push_back(U"$\\left(\\begin{array}{ccc}" + times(U"&", 3000) + times(U"\\\\x", 3000) +
                     U"\\end{array}\\right)$");
    inputs.push_back(U"$\\left(\\begin{array}{" + times(U"c|", 3000) + U"}" + times(U"\\\\x", 3000) +
                     U"\\end{array}\\right)$");
    for (const Text& a : inputs) {
        const Text got = structure(a);
        EXPECT_LE(got.size(), 4 * a.size() + 64) << u8(a.substr(0, 80));
    }
}

TEST(StructurePhases, LongInputStaysFast) {
    // Many structures in one text: every pass rescans it, so the cost grows
    // with the square of the length. This is a quarter of the longest
    // equation the pipeline converts; that one takes about a second in a
    // release build.
    Text a = U"$";
    const Text unit = U"\\frac{1}{\\sqrt{x}}+\\begin{cases}a\\\\b\\end{cases}";
    while (a.size() + unit.size() < eq::EquationConverter::kLongestEquation / 4) a += unit;
    a += U"$";
    const auto t0 = std::chrono::steady_clock::now();
    const Text got = structure(a);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(got.find(U"\\frac"), Text::npos);
    EXPECT_EQ(got.find(U"begin{cases}"), Text::npos);
    EXPECT_LT(ms, 15000);  // about 0.1 s in a release build; a runaway loop takes far longer
}
