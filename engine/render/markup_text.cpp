/*
 * Small operations on marked-up text: clamped cuts, strict number parsing, escaped dollar signs
 * and the splitting of a picture link. Each works on its own copy and leaves the caller's text
 * alone. The link splitting leans on cut() clamping its bounds, so reading past the end gives a
 * shorter or empty piece.
 */
#include "engine/render/markup_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "engine/equation/bracket.h"
#include "platform/error/error.h"

namespace tovi::typeset {

Text cut(TextView text, Pos from, Pos to) {
    const Pos n = static_cast<Pos>(text.size());
    from = std::clamp<Pos>(from, 0, n);
    to = std::clamp<Pos>(to, 0, n);
    if (to <= from) return Text();
    return Text(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

Text cut(TextView text, Pos from) { return cut(text, from, static_cast<Pos>(text.size())); }

// from_chars takes no leading "+", so it is skipped by hand: " +5 " gives 5. Trailing characters,
// as in "12a", and values outside int throw.
int whole_number(TextView text, const char* what) {
    const std::string s = u8(strip(text));
    int value = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    const auto [end, ec] = std::from_chars(b, e, value);
    if (s.empty() || ec != std::errc() || end != e) {
        throw Error(ErrorKind::outside_input, std::string(what) + "이(가) 정수가 아닙니다: " + s);
    }
    return value;
}

Text escape_dollars(TextView input) {
    // A private-use mark stands for the blank until every "\$" is done, so
    // that a "??$" of the text itself is left alone.
    constexpr char32_t kMark = 0xE000;
    Text t(input);
    // "a$x\$y$" has one dollar before the escape and becomes "a$x`딸`y$"; "5\$" has none and ends
    // as "5 $".
    for (Pos p = find(t, U"\\$"); p >= 0; p = find(t, U"\\$", p)) {
        const Pos dollars = count(TextView(t).substr(0, static_cast<size_t>(p)), U"$");
        const Text by = dollars % 2 == 1 ? Text(U"`딸`") : Text{kMark, U'$'};
        t.replace(static_cast<size_t>(p), 2, by);
    }
    return replace(t, Text{kMark, U'$'}, U" $");
}

PictureMarker picture_marker(TextView text) {
    PictureMarker m;
    Text t(text);
    const Pos i = find(t, U"p:");
    const Pos link_end = 괄호(t, U"(", U")", 1);
    const Pos w = 괄호(t, U":", U"~", 1);
    // The width sits between "http:" and the first "~", inside the link;
    // a link without one keeps its text and reaches the inserter unscaled.
    bool marker = i >= 0 && w - 1 > i + 1 && w - 1 < link_end && t[static_cast<size_t>(w - 1)] == U'~';
    if (marker) {
        for (Pos k = i + 2; k < w - 1; ++k) {
            const char32_t c = t[static_cast<size_t>(k)];
            if (!((c >= U'0' && c <= U'9') || c == U'.' || c == U'-' || c == U'+' || c == U' ')) marker = false;
        }
    }
    if (marker) {
        m.width_field = cut(t, i + 2, w);
        t.erase(static_cast<size_t>(i + 2), m.width_field.size());
    }
    // Searched again because taking out the width moved the closing parenthesis.
    const Pos e = 괄호(t, U"(", U")", 1);
    m.link = cut(t, 0, e);
    const Text after = cut(t, e, e + 2);
    m.rest = (after == U"\\p" || after == U"\\n") ? cut(t, e) : U"\\p" + cut(t, e);
    return m;
}

}  // namespace tovi::typeset
