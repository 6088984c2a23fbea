#include "engine/equation/bracket.h"

#include <vector>

namespace tovi {
namespace {

std::vector<Pos> hits(TextView a, TextView token, Pos from) {
    std::vector<Pos> out;
    if (token.empty()) return out;
    size_t pos = static_cast<size_t>(from);
    while (pos < a.size()) {
        const size_t h = a.find(token, pos);
        if (h == TextView::npos) break;
        out.push_back(static_cast<Pos>(h));
        pos = h + 1;
    }
    return out;
}

}  // namespace

Pos 괄호(TextView a, TextView 시작, TextView 끝, Pos 시작점) {
    const Pos len = static_cast<Pos>(a.size());
    Pos from = 시작점;
    if (from < 0) from = std::max<Pos>(0, len + from);
    if (from >= len) return len;
    const std::vector<Pos> starts = hits(a, 시작, from);
    const std::vector<Pos> ends = hits(a, 끝, from);
    if (starts.empty() || ends.empty()) return len;

    int depth = 0;
    size_t si = 0;
    size_t ei = 0;
    Pos last_counted = -1;
    for (Pos i = starts.front(); i <= ends.back(); ++i) {
        if (i == starts[si]) {
            ++depth;
            if (si + 1 < starts.size()) ++si;
        }
        if (ei < ends.size() && i == ends[ei]) {
            --depth;
            last_counted = ends[ei];
            ++ei;
        }
        if (depth == 0) break;
    }
    if (last_counted < 0) return ends.back() + 1;
    return last_counted + 1;
}

}  // namespace tovi
