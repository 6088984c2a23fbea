#include "engine/equation/bracket.h"

#include <algorithm>

namespace tovi {

// Walks the hits of both tokens in position order and stops where the group
// closes, so a call costs the length of the group rather than of the text.
// Hits of one token are found with overlap, each search resuming one
// character after the previous hit.
Pos 괄호(TextView a, TextView 시작, TextView 끝, Pos 시작점) {
    const Pos len = static_cast<Pos>(a.size());
    if (시작.empty() || 끝.empty()) return len;
    Pos from = 시작점;
    if (from < 0) from = std::max<Pos>(0, len + from);
    if (from >= len) return len;
    Pos next_start = find(a, 시작, from);
    Pos next_end = find(a, 끝, from);
    if (next_start < 0 || next_end < 0) return len;

    // An end hit before the first start is never passed: it blocks every
    // later end, so the last end hit of the text decides.
    if (next_end < next_start) return rfind(a, 끝) + 1;

    int depth = 0;
    Pos last_counted = -1;
    while (next_end >= 0) {
        const Pos p = next_start >= 0 ? std::min(next_start, next_end) : next_end;
        if (p == next_start) {
            ++depth;
            next_start = find(a, 시작, p + 1);
        }
        if (p == next_end) {
            --depth;
            last_counted = p;
            next_end = find(a, 끝, p + 1);
        }
        if (depth == 0) return p + 1;
    }
    return last_counted + 1;
}

}  // namespace tovi
