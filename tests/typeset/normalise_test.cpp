// The opening rewrites of every typesetter call and the table-body rewrites.
#include "engine/builder/normalise.h"

#include <gtest/gtest.h>

namespace tovi::typeset {
namespace {

// One rewrite: input and expected output as UTF-8, and the `oen` flag, which stays false unless a
// case sets it.
struct Case {
    const char* name;
    const char* in;
    const char* out;
    bool oen = false;
};

class Normalise : public ::testing::TestWithParam<Case> {};

// The result is compared as UTF-8 so that a failure prints readable text, with the case name added
// to identify it.
TEST_P(Normalise, Rewrites) {
    const Case& c = GetParam();
    EXPECT_EQ(u8(normalise(u32(c.in), c.oen)), c.out) << c.name;
}

// Most cases isolate one rule, and pairs mark its limits. A particle joins the formula before it
// only when a blank follows: "$x$ 는 양수" changes, while "$x$ 가나다" and a particle at the very end do
// not. A choice number gains a blank only before a following character, so the last of "①②③" stays
// bare. The closing clean-up case combines several rules: blanks inside parentheses and before a
// comma go, and two blanks after a comma become one.
INSTANTIATE_TEST_SUITE_P(
    Steps, Normalise,
    ::testing::Values(Case{"three blanks become two", "a   b", "a  b"},
                      Case{"four blanks become two", "a    b", "a  b"},
                      Case{"particle loses the blank before it", "$x$ 는 양수", "$x$는 양수"},
                      Case{"repeated particle after one blank", "$x$ 는 는 y", "$x$는는 y"},
                      Case{"particle at the end stays apart", "$x$ 는", "$x$ 는"},
                      Case{"particle beginning a word is left", "$x$ 가나다", "$x$ 가나다"},
                      Case{"two-syllable particle", "$x$ 에서 y", "$x$에서 y"},
                      Case{"three line breaks become two", "a\\p\\p\\pb", "a\\p\\pb"},
                      Case{"empty display goes", "a\\[\\p\\p\\]b", "ab"},
                      Case{"break before a continued choice line goes", "a\\n\\::보기④", "a\\::보기④"},
                      Case{"paragraph mark before a continued choice line goes", "a\\p\\::보기④", "a\\::보기④"},
                      Case{"with oen the break stays", "a\\n\\::보기④", "a\\n\\::보기④", true},
                      Case{"subsup marker goes", "x@subsup{}y", "xy"},
                      Case{"conjoining initials become letters", "\u1100\u1102\u1103\u1105", "ㄱㄴㄷㄹ"},
                      Case{"breaks around a display go", "a\\p\\[x\\]\\pb\\n\\[y\\]\\nc", "a\\[x\\]b\\[y\\]c"},
                      Case{"llcorner keeps its backslash", "\\llcorner", "\\ㄴ"},
                      Case{"dollar before a cell separator", "$x$&y", "$x$ &y"},
                      Case{"full-width punctuation between digits", "1．5，3", "1. 5, 3"},
                      Case{"full-width marks", "：；？！］［〕〔", ":;?!][]["},
                      Case{"typographic quotes become straight", "“a”", "\"a\""},
                      Case{"aligned moves inside the dollar", "\\begin{aligned}$x", "$\\begin{aligned}x"},
                      Case{"letter, full stop and a letter", "ㄱ.참", "ㄱ. 참"},
                      Case{"letter with full stop and blank unchanged", "ㄴ. 참", "ㄴ. 참"},
                      Case{"syllable in parentheses", "(가)참", "(가) 참"},
                      Case{"consecutive choice numbers", "①②③", "① ② ③"},
                      Case{"choice number at the end or before a blank", "① a②", "① a②"},
                      Case{"one before a blank, the next before a letter", "ㄱ. xㄱ.참ㄱ.", "ㄱ. xㄱ. 참ㄱ."},
                      Case{"closing clean-up", "( (a) ) ,b,  c. )", "((a)),b, c.)"}, Case{"empty text", "", ""}));

// Both kinds of break, \p and \n, are tried before \hline and before \end{tabular}, so neither
// place may depend on one kind alone. The first input also loses its leading \p and the blank
// after \hline.
TEST(TableBodyRewrites, BreaksBeforeRulesAndEndsGo) {
    EXPECT_EQ(u8(table_body_rewrites(u32("\\pa\\n\\hline b\\p\\end{tabular}"))), "a\\hlineb\\end{tabular}");
    // The choice-line marker goes but its number stays, and a blank is put before the row
    // separator.
    EXPECT_EQ(u8(table_body_rewrites(u32("\\::보기①&b\\\\c"))), "①&b \\\\c");
    EXPECT_EQ(u8(table_body_rewrites(u32("a\\p\\hline\\n\\end{tabular}"))), "a\\hline\\end{tabular}");
}

}  // namespace
}  // namespace tovi::typeset
