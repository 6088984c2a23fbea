#pragma once
// Small whole-text edits shared by the equation rewriters.
//
// Unlike tovi::slice, `cut` clips a negative bound to the start of the text:
// the rewriters compute bounds from searches that give -1 for "not found",
// and such a bound means "from the start", never "from the end".

#include <algorithm>

#include "engine/core/text.h"
#include "engine/equation/text_phases.h"

namespace tovi::eq {

// Characters i to j - 1, both bounds clipped to [0, length].
inline Text cut(TextView t, Pos i, Pos j) {
    const Pos n = static_cast<Pos>(t.size());
    i = std::clamp<Pos>(i, 0, n);
    j = std::clamp<Pos>(j, 0, n);
    if (j <= i) return {};
    return Text(t.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)));
}
inline Text cut(TextView t, Pos i) { return cut(t, i, static_cast<Pos>(t.size())); }

// Replaces the leftmost occurrence of `from` (non-empty) by `to`.
inline Text replace_first(TextView t, TextView from, TextView to) {
    return from.empty() ? Text(t) : replace(t, from, to, 1);
}

// Removes every markup break "\p", but not the start of a command such as
// "\pi" or "\pm" (a "\p" followed by a Latin letter).
inline Text remove_break_p(TextView t) {
    Text out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == U'\\' && i + 1 < t.size() && t[i + 1] == U'p' && !(i + 2 < t.size() && is_ascii_letter(t[i + 2]))) {
            ++i;
            continue;
        }
        out.push_back(t[i]);
    }
    return out;
}

// True when the brace group opened at or after p closes. The matcher's
// answer is the text's length both when nothing closes and when the
// closing brace is the text's last character (a display equation ending in
// "\sqrt{2}"); this tells the two apart.
inline bool brace_group_closes(TextView t, Pos p) {
    const Pos n = static_cast<Pos>(t.size());
    if (brace_group_end(t, p) < n) return true;
    return n > 0 && t.back() == U'}' && p < n && find(t, U"{", p) >= 0;
}

// Number of occurrences of character c.
inline Pos count_char(TextView t, char32_t c) {
    Pos n = 0;
    for (char32_t x : t) n += (x == c);
    return n;
}

}  // namespace tovi::eq
