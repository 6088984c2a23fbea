/*
 * Checks the code point string type and its helpers, which follow Python's rules for searching,
 * slicing, replacing and classifying. Text enters through u32 and returns through u8, and every
 * index, size and count in between is in code points.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

using namespace tovi;

TEST(Text, CodePointsNotBytesOrUnits) {
    const Text t = u32("가𝑥b");  // Hangul, an astral letter, ASCII
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(find(t, U"b"), 2);
    EXPECT_EQ(u8(t), "가𝑥b");
    EXPECT_EQ(find(t, U"zz"), -1);
    // The stray byte becomes one U+FFFD. The literal is split because "\xffa" would be read as a
    // single, longer hex escape.
    EXPECT_EQ(u32("\xff"
                  "a"),
              Text(U"\uFFFDa"));
}

TEST(Text, FindAgreesWithStringFind) {
    struct Case {
        const char32_t* text;
        const char32_t* needle;
        Pos from;
        Pos want;
    };
    // A negative start counts as 0. An empty needle is found at the start itself, up to and
    // including the end of the text (3 in "abc"), and gives -1 beyond it.
    const Case cases[] = {
        {U"abcabc", U"abc", 1, 3}, {U"aab", U"ab", 0, 1},
        {U"abc", U"", 2, 2},       {U"abc", U"", 3, 3},
        {U"abc", U"", 4, -1},      {U"ab", U"abc", 0, -1},
        {U"abc", U"c", -1, 2},     {U"abc", U"a", -9, 0},
        {U"x𝑥y𝑥", U"𝑥", 2, 3},     {U"\\\\f\\frac{", U"\\frac{", 0, 3},
        {U"", U"a", 0, -1},        {U"aaa", U"aa", 2, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(find(c.text, c.needle, c.from), c.want) << u8(c.text) << " " << u8(c.needle);
    const Text high = {char32_t(0x80000000u), U'a', char32_t(0xFFFFFFFFu), U'b'};  // outside Unicode, as wchar_t < 0
    EXPECT_EQ(find(high, Text{char32_t(0xFFFFFFFFu), U'b'}), 2);
}

TEST(Text, PythonSlicesAndReplacement) {
    EXPECT_EQ(slice(U"abcdef", 2, 100), U"cdef");
    EXPECT_EQ(slice(U"abcdef", -2), U"ef");
    EXPECT_EQ(slice(U"abcdef", 4, 2), U"");
    EXPECT_EQ(replace(U"aaa", U"aa", U"b"), U"ba");
    EXPECT_EQ(replace(U"a-b-c", U"-", U"+", 1), U"a+b-c");
    EXPECT_EQ(replace(U"ab", U"", U"."), U".a.b.");
    EXPECT_EQ(count(U"aaaa", U"aa"), 2);
}

TEST(Text, UnicodeClasses) {
    EXPECT_TRUE(is_digit(U'7'));
    EXPECT_TRUE(is_digit(U'①'));  // numeric type Digit
    EXPECT_TRUE(is_digit(U'٣'));  // Arabic-Indic decimal
    EXPECT_FALSE(is_digit(U'½'));
    EXPECT_TRUE(is_space(U'\u3000'));
    EXPECT_TRUE(is_space(U'\n'));
    EXPECT_TRUE(is_alpha(U'한'));
    EXPECT_FALSE(is_alpha(U'1'));
    EXPECT_EQ(to_upper(U"straße"), U"STRASSE");
}
