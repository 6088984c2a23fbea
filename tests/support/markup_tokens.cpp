/*
 * Cuts markup into tokens from left to right. At each position the loop in tokens() tries the
 * block openers, then the fixed tokens and the short marks; a match is taken whole, and a
 * character without one joins the pending run. The run is flushed before a token is added, which
 * keeps the tokens in source order.
 */
#include "tests/support/markup_tokens.h"

#include <algorithm>

#include "engine/equation/bracket.h"

namespace tovi::test {
namespace {

// A token that would reach past the end compares unequal, but i itself must not exceed t.size(),
// or compare() throws.
bool at(TextView t, size_t i, TextView token) { return t.compare(i, token.size(), token) == 0; }

// Tokens of fixed characters; empty when none starts at i.
TextView fixed_at(TextView t, size_t i) {
    for (TextView token : {TextView(U"f>>"), TextView(U"\\미주"), TextView(U"\\::보기"), TextView(U"::::")}) {
        if (at(t, i, token)) return token;
    }
    return {};
}

}  // namespace

Tokens tokens(TextView t) {
    Tokens out;
    Text run;
    auto flush = [&] {
        if (!run.empty()) out.push_back(u8(run));
        run.clear();
    };
    auto take = [&](size_t from, size_t to) {
        flush();
        out.push_back(u8(t.substr(from, to - from)));
    };
    size_t i = 0;
    while (i < t.size()) {
        const TextView rest = t.substr(i);
        if (at(t, i, U"\\begin{tabular}")) {
            const Pos end = 괄호(rest, U"\\begin{tabular}", U"\\end{tabular}", 0);
            // The end is an offset into rest, so i is added. The 12 is the length of the closer
            // less one, like the 1 for "\]" below and nothing for ")".
            const size_t stop = std::min(t.size(), i + static_cast<size_t>(end) + 12);
            take(i, stop);
            i = stop;
        } else if (at(t, i, U"![](")) {
            const Pos end = 괄호(rest, U"(", U")", 0);
            take(i, i + static_cast<size_t>(end));
            i += static_cast<size_t>(end);
        } else if (at(t, i, U"\\[")) {
            const Pos end = 괄호(rest, U"\\[", U"\\]", 0);
            const size_t stop = std::min(t.size(), i + static_cast<size_t>(end) + 1);
            take(i, stop);
            i = stop;
        } else if (t[i] == U'$') {
            // The search starts after the opening sign, which would otherwise close itself. "$x$"
            // at i = 0 gives close = 2 and stop = 3.
            const Pos close = find(t, U"$", static_cast<Pos>(i) + 1);
            const size_t stop = close < 0 ? t.size() : static_cast<size_t>(close) + 1;
            take(i, stop);
            i = stop;
        } else if (at(t, i, U"\\:f<")) {
            const Pos close = find(t, U">>", static_cast<Pos>(i));
            const size_t stop = close < 0 ? t.size() : static_cast<size_t>(close) + 2;
            take(i, stop);
            i = stop;
        } else if (const auto fixed = fixed_at(t, i); !fixed.empty()) {
            take(i, i + fixed.size());
            i += fixed.size();
        } else if (t[i] == U'\\' && i + 1 < t.size() &&
                   (t[i + 1] == U'n' || t[i + 1] == U'p' || t[i + 1] == U'q' || t[i + 1] == U't')) {
            take(i, i + 2);
            i += 2;
        } else if (t[i] == U'\n' || t[i] == U'\t') {
            flush();
            // Named, so that a real line feed cannot be confused with the two-character token
            // "\n".
            out.push_back(t[i] == U'\n' ? "LF" : "TAB");
            ++i;
        } else if (t[i] >= U'①' && t[i] <= U'⑤') {
            take(i, i + 1);
            ++i;
        } else {
            run.push_back(t[i]);
            ++i;
        }
    }
    flush();
    return out;
}

Tokens tokens(const std::string& utf8) { return tokens(u32(utf8)); }

std::string show(const Tokens& tokens) {
    std::string s;
    for (size_t i = 0; i < tokens.size(); ++i) s += (i ? " | " : "") + tokens[i];
    return s;
}

// Compares whole tokens: a text run "ab" does not count for "a".
int count(const Tokens& tokens, const std::string& token) {
    return static_cast<int>(std::count(tokens.begin(), tokens.end(), token));
}

}  // namespace tovi::test
