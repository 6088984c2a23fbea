#include <gtest/gtest.h>

#include "engine/core/text.h"

using namespace tovi;

TEST(Text, CodePointsNotBytesOrUnits) {
    const Text t = u32("가𝑥b");  // Hangul, an astral letter, ASCII
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(find(t, U"b"), 2);
    EXPECT_EQ(u8(t), "가𝑥b");
    EXPECT_EQ(find(t, U"zz"), -1);
    EXPECT_EQ(u32("\xff" "a"), Text(U"\uFFFDa"));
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
    EXPECT_TRUE(is_digit(U'①'));   // numeric type Digit
    EXPECT_TRUE(is_digit(U'٣'));   // Arabic-Indic decimal
    EXPECT_FALSE(is_digit(U'½'));
    EXPECT_TRUE(is_space(U'\u3000'));
    EXPECT_TRUE(is_space(U'\n'));
    EXPECT_TRUE(is_alpha(U'한'));
    EXPECT_FALSE(is_alpha(U'1'));
    EXPECT_EQ(to_upper(U"straße"), U"STRASSE");
}
