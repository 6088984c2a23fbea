#include <gtest/gtest.h>

#include "engine/equation/bracket.h"

using namespace tovi;

TEST(Bracket, MatcherCases) {
    struct Case { const char32_t* a; const char32_t* open; const char32_t* close; Pos from; Pos want; };
    const Case cases[] = {
        {U"a{b}c", U"{", U"}", 0, 4},
        {U"{a{b}c}d", U"{", U"}", 0, 7},
        {U"$x$ y", U"$", U"$", 1, 3},           // identical tokens: first hit from 1, plus 1
        {U"{{{", U"{{", U"}", 0, 3},            // no end: length
        {U"abc", U"{", U"}", 0, 3},              // no tokens: length
        {U"{a{b", U"{", U"}", 0, 4},            // no close at all: length
        {U"{a{b}", U"{", U"}", 0, 5},           // never balanced: last end passed + 1
        {U"}{", U"{", U"}", 0, 1},              // every end before the first start
        {U"x}{a}", U"{", U"}", 0, 5},           // an early end blocks the later ones
        {U"{a}{b}", U"{", U"}", -3, 6},         // negative start counts from the end
        {U"{a}", U"{", U"}", 3, 3},              // start at the end finds nothing
        {U"\\begin{tabular}x\\end{tabular}", U"\\begin{tabular}", U"\\end{tabular}", 0, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(괄호(c.a, c.open, c.close, c.from), c.want) << tovi::u8(c.a);
    }
}
