/*
 * Holds the regular expression wrapper to Python's rules for substitution, with patterns given as
 * UTF-8 and subjects as code point strings. Bad patterns, bad templates and runaway matching are
 * all expected as RegexError.
 */
#include "engine/core/regex.h"

#include <gtest/gtest.h>

using namespace tovi;

TEST(Regex, PythonSubstitutionSemantics) {
    struct Case {
        const char* pattern;
        const char* tmpl;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(x*)", "-", "abxd", "-a-b--d-"},
        {R"(\\frac\{(\w+)\})", R"(\1 over)", R"(\frac{ab} c)", "ab over c"},
        {R"((?P<n>\d+))", R"(<\g<n>>)", "a12b3", "a<12>b<3>"},
        {R"(\d)", R"(\g<0>\g<0>)", "a٣", "a٣٣"},
        {R"(\s+)", " ", "a\u3000\u3000b", "a b"},
        {R"(가(?!나))", "X", "가나가다", "가나X다"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u8(Regex(std::string_view(c.pattern)).sub(u32(c.tmpl), u32(c.in))), c.out) << c.pattern;
    }
}

TEST(Regex, PositionsCountCodePoints) {
    const Text s = u32("𝑥가b12");
    auto m = Regex(std::string_view(R"(\d+)")).search(s);
    ASSERT_TRUE(m);
    // Three code points precede the digits. UTF-16 units would give 4, and bytes 8.
    EXPECT_EQ(m->start(), 3);
    EXPECT_EQ(m->group(), U"12");
}

TEST(Regex, BadPatternAndBadTemplateRaise) {
    EXPECT_THROW(Regex(std::string_view("(")), RegexError);
    EXPECT_THROW(Regex(std::string_view("a")).sub(U"\\2", U"a"), RegexError);
}

TEST(Regex, CatastrophicBacktrackingIsBounded) {
    // The closing "!" defeats the final $, which leaves the three groups a huge number of ways to
    // divide the 40 letters.
    Text s(40, U'a');
    s += U"!";
    EXPECT_THROW(Regex(std::string_view("^(a|aa)*(a|aa)*(a|aa)*$")).search(s), RegexError);
}
