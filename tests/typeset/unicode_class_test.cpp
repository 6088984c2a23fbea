// The character classes the typesetter and the text runs test with.
#include <gtest/gtest.h>

#include "engine/core/text.h"

namespace tovi {
namespace {

// One character with the expected answer of each of the four class tests. A character can be in
// two classes: ① is both a digit and a choice number.
struct Char {
    char32_t c;
    bool digit, space, letter, choice;
};

TEST(UnicodeClasses, CharacterTable) {
    // The borders matter most. Choice numbers end at ⑤, circled digits at ⑨, so ⑩ is in no class.
    // Digits include superscript and full-width ones, and spaces include the no-break and the
    // ideographic space. Hangul is not a letter here, which keeps Korean text out of the letter
    // runs.
    const Char table[] = {
        {U'7', true, false, false, false},   {U'①', true, false, false, true},   {U'⑤', true, false, false, true},
        {U'⑥', true, false, false, false},   {U'⑨', true, false, false, false},  {U'⑩', false, false, false, false},
        {U'²', true, false, false, false},   {U'３', true, false, false, false}, {U' ', false, true, false, false},
        {U'\t', false, true, false, false},  {U'\n', false, true, false, false}, {0xA0, false, true, false, false},
        {0x3000, false, true, false, false}, {U'a', false, false, true, false},  {U'Z', false, false, true, false},
        {U'ß', false, false, true, false},   {U'Ⓐ', false, false, true, false},  {U'ｘ', false, false, true, false},
        {U'α', false, false, true, false},   {U'ж', false, false, true, false},  {U'가', false, false, false, false},
        {U'ㄱ', false, false, false, false}, {U'+', false, false, false, false}, {U'`', false, false, false, false},
    };
    for (const Char& t : table) {
        const std::string shown = u8(Text(1, t.c));
        EXPECT_EQ(is_digit(t.c), t.digit) << shown;
        EXPECT_EQ(is_space(t.c), t.space) << shown;
        EXPECT_EQ(is_letter(t.c), t.letter) << shown;
        EXPECT_EQ(is_choice_number(t.c), t.choice) << shown;
    }
}

TEST(UnicodeClasses, CapitalRuns) {
    // Every character must be a capital, circled ones included. An empty run is refused, so it
    // cannot pass as capitals for want of a counterexample.
    EXPECT_TRUE(is_capital_run(U"AB"));
    EXPECT_TRUE(is_capital_run(U"ⒶB"));
    EXPECT_FALSE(is_capital_run(U"Ab"));
    EXPECT_FALSE(is_capital_run(U"ǅ"));  // title case
    EXPECT_FALSE(is_capital_run(U"ß"));
    EXPECT_FALSE(is_capital_run(U""));
}

}  // namespace
}  // namespace tovi
