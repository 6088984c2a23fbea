#pragma once
// Small whole-text edits shared by the equation rewriters.
//
// Unlike tovi::slice, `cut` clips a negative bound to the start of the text:
// the rewriters compute bounds from searches that give -1 for "not found",
// and such a bound means "from the start", never "from the end".

#include <algorithm>

#include "engine/core/text.h"
#include "engine/equation/bracket.h"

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
    const Pos p = find(t, from);
    if (from.empty() || p < 0) return Text(t);
    Text out;
    out.reserve(t.size() + to.size());
    out.append(t.substr(0, static_cast<size_t>(p)));
    out.append(to);
    out.append(t.substr(static_cast<size_t>(p) + from.size()));
    return out;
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

// True when 괄호 finds the end token that closes the group opened at or
// after p. Its answer is the text's length both when nothing closes and
// when a one-character end token is the text's last character (a display
// equation ending in "\sqrt{2}"); this tells the two apart.
inline bool group_closes(TextView t, TextView open, TextView close, Pos p) {
    const Pos n = static_cast<Pos>(t.size());
    if (괄호(t, open, close, p) < n) return true;
    return close.size() == 1 && n > 0 && t.back() == close.front() && p < n && find(t, open, p) >= 0;
}

// Number of occurrences of character c.
inline Pos count_char(TextView t, char32_t c) {
    Pos n = 0;
    for (char32_t x : t) n += (x == c);
    return n;
}

}  // namespace tovi::eq
