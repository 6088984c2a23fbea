#include "engine/equation/bracket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tovi;

TEST(Bracket, MatcherCases) {
    struct Case {
        const char32_t* a;
        const char32_t* open;
        const char32_t* close;
        Pos from;
        Pos want;
    };
    const Case cases[] = {
        {U"a{b}c", U"{", U"}", 0, 4},
        {U"{a{b}c}d", U"{", U"}", 0, 7},
        {U"$x$ y", U"$", U"$", 1, 3},    // identical tokens: first hit from 1, plus 1
        {U"{{{", U"{{", U"}", 0, 3},     // no end: length
        {U"abc", U"{", U"}", 0, 3},      // no tokens: length
        {U"{a{b", U"{", U"}", 0, 4},     // no close at all: length
        {U"{a{b}", U"{", U"}", 0, 5},    // never balanced: last end passed + 1
        {U"}{", U"{", U"}", 0, 1},       // every end before the first start
        {U"x}{a}", U"{", U"}", 0, 5},    // an early end blocks the later ones
        {U"{a}{b}", U"{", U"}", -3, 6},  // negative start counts from the end
        {U"{a}", U"{", U"}", 3, 3},      // start at the end finds nothing
        {U"\\begin{tabular}x\\end{tabular}", U"\\begin{tabular}", U"\\end{tabular}", 0, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(괄호(c.a, c.open, c.close, c.from), c.want) << tovi::u8(c.a);
    }
}

namespace {

// The matcher as defined: collect every hit of both tokens (with overlap),
// then walk the positions from the first start to the last end.
Pos matcher_by_definition(TextView a, TextView open, TextView close, Pos from) {
    const Pos len = static_cast<Pos>(a.size());
    if (from < 0) from = std::max<Pos>(0, len + from);
    if (from >= len) return len;
    const auto hits = [&](TextView token) {
        std::vector<Pos> out;
        for (Pos p = find(a, token, from); p >= 0; p = find(a, token, p + 1)) out.push_back(p);
        return out;
    };
    const std::vector<Pos> starts = hits(open);
    const std::vector<Pos> ends = hits(close);
    if (starts.empty() || ends.empty()) return len;
    int depth = 0;
    size_t si = 0, ei = 0;
    Pos counted = -1;
    for (Pos i = starts.front(); i <= ends.back(); ++i) {
        if (i == starts[si]) {
            ++depth;
            if (si + 1 < starts.size()) ++si;
        }
        if (ei < ends.size() && i == ends[ei]) {
            --depth;
            counted = ends[ei++];
        }
        if (depth == 0) break;
    }
    return counted < 0 ? ends.back() + 1 : counted + 1;
}

}  // namespace

TEST(Bracket, StopsEarlyButAgreesWithTheDefinition) {
    struct Tokens {
        const char32_t* open;
        const char32_t* close;
        std::vector<const char32_t*> texts;
    };
    const Tokens sets[] = {
        {U"{", U"}", {U"a{b{c}d}e", U"}{a}b", U"a}b{c", U"{a{b}c", U"{abc", U"abc", U"x{}", U"{{}}}{", U"}}{", U""}},
        {U"rm{", U"}", {U"rm{a{b}c}", U"rmrm{a}}", U"}rm{a}", U"rm{rm{a}", U"rm{"}},
        {U"\\text", U"}", {U"\\text{ {가나}}", U"\\text\\text{a}}b", U"}\\text{a", U"\\tex\\text}"}},
        {U"[", U"]", {U"[n]{f}", U"[[a]", U"][a]", U"[a"}},
        {U"{{", U"}", {U"{{{a}}}", U"{{{", U"x{{y}}z}"}},  // overlapping start hits
        {U"$", U"$", {U"$a$b$", U"a$", U"$$"}},            // identical tokens
        {U"<<", U">>", {U"<<<a>>>", U"a>>>b<<c>>"}},
    };
    for (const auto& set : sets) {
        for (const char32_t* t : set.texts) {
            const Pos n = static_cast<Pos>(std::char_traits<char32_t>::length(t));
            for (Pos from = -2; from <= n + 1; ++from) {
                EXPECT_EQ(괄호(t, set.open, set.close, from), matcher_by_definition(t, set.open, set.close, from))
                    << tovi::u8(t) << " from " << from;
            }
        }
    }
}
