/*
 * Rewrites one LaTeX structure per call: the bracket matcher finds where it ends, a span is cut
 * out, and the edited span is put back into a copy of the text. The matcher answers one past the
 * start of the closing delimiter, which is why offsets such as +10 reach the end of longer
 * closers. Both cases rewriters turn row breaks into "#" and then share the column padding, while
 * long division assembles a new script from the divisor, quotient and rows.
 */
#include "engine/equation/structures.h"

#include "engine/equation/bracket.h"
#include "engine/equation/text_edit.h"
#include "engine/equation/text_phases.h"
#include "engine/services/core_state.h"

namespace tovi {

using eq::count_char;
using eq::cut;
using eq::replace_first;

namespace {

// Splits at "#", fills every piece up with "&", joins again.
Text pad_rows(TextView text) {
    std::vector<Text> pieces = split(text, U"#");
    pad_columns(pieces);
    return join(pieces, U"#");
}

// A column-layout group holds only column letters, rules and blanks.
bool looks_like_column_layout(TextView inner) {
    for (char32_t c : inner) {
        if (c != U'l' && c != U'c' && c != U'r' && c != U'|' && c != U':' && !is_space(c)) return false;
    }
    // An empty group passes as a layout too.
    return true;
}

// Drops the column layout after the "cases{" at `at` in `block`.
Text drop_column_layout(const Text& block, Pos at) {
    const Pos brace = at + 5;  // the brace of "cases{"
    // The layout directly follows the brace: in "cases{{ll}a&b" the pair "{{" at 5 counts as one
    // opener, the layout's own "}" closes it, f is 10 and "cases{a&b" remains. The group's content
    // is not checked on this path.
    if (find(block, U"{{", brace) == brace) {
        const Pos f = 괄호(block, U"{{", U"}", brace);
        return cut(block, 0, brace + 1) + cut(block, f);
    }
    Pos j = brace + 1;
    while (j < static_cast<Pos>(block.size()) && is_space(block[static_cast<size_t>(j)])) ++j;
    if (j == brace + 1 || j >= static_cast<Pos>(block.size()) || block[static_cast<size_t>(j)] != U'{') return block;
    const Pos f = eq::brace_group_end(block, j);
    // After blanks the group could just as well be a first cell such as "{x}", so it goes only
    // when it closes inside the block and holds nothing but layout characters.
    if (f >= static_cast<Pos>(block.size()) || !looks_like_column_layout(cut(block, j + 1, f - 1))) return block;
    return cut(block, 0, brace + 1) + cut(block, f);
}

// Only the first character is tested, so "{a}b" stays as it is. An empty text stays empty, which
// lets the long division still recognise a missing part.
void enclose(Text& t) {
    if (!t.empty() && t.front() != U'{') t = U"{" + t + U"}";
}

// Closes on the right only; a surplus of "}" is left alone.
void close_braces(Text& t) {
    const Pos missing = count_char(t, U'{') - count_char(t, U'}');
    if (missing > 0) t.append(static_cast<size_t>(missing), U'}');
}

// Repeats because one round can form a new match: "#{{" becomes "#{" and then "#". Every call here
// passes a `to` shorter than its `from`, which is what ends the loop.
Text replace_until_gone(Text t, TextView from, TextView to) {
    while (contains(t, from)) t = replace(t, from, to);
    return t;
}

}  // namespace

void pad_columns(std::vector<Text>& rows) {
    Pos widest = 0;
    Pos size = 0;
    for (const Text& r : rows) {
        widest = std::max(widest, count_char(r, U'&'));
        size += static_cast<Pos>(r.size());
    }
    Pos missing = 0;
    for (const Text& r : rows) missing += widest - count_char(r, U'&');
    // Decided before any row changes, so a refused table stays wholly unpadded. A row of 100 "&"
    // beside two one-letter rows would need 200 more against a size of 102, and 200 is above 102 +
    // 64.
    if (missing > size + kPadSlack) return;
    for (Text& r : rows) {
        const Pos have = count_char(r, U'&');
        if (have < widest) r.append(static_cast<size_t>(widest - have), U'&');
    }
}

Text root(TextView b_in, Pos n) {
    Text b(b_in);
    const Pos k = eq::brace_group_end(b, n);
    // For "\sqrt[3]{x}" with n = 0, k is 11 and the span becomes "\sqrt{3}of{x}"; the last step
    // then gives "root{3}of{x}".
    if (contains(b, U"sqrt[")) {
        const Text span = cut(b, std::max<Pos>(n - 1, 0), k);
        Text fixed = replace_first(span, U"sqrt[", U"sqrt{");
        fixed = replace(fixed, U"]{", U"}of{");
        b = replace_first(b, span, fixed);
    }
    return replace_first(b, U"\\sqrt", U"root");
}

Text 분수(TextView b_in, Pos n) {
    Text b(b_in);
    const Pos k = eq::brace_group_end(b, n);
    // The tail starts at the numerator's closing brace, so its first "}" is the right one. In
    // "\frac{a}{b}" k is 8 and "}{b}" becomes "}over{b}". "\frac{" is shortened only afterwards,
    // because that would shift k.
    const Text tail = cut(b, k - 1);
    const Text fixed = replace_first(tail, U"}", core::g_is_lite_mode() ? U"}/" : U"}over");
    b = replace_first(b, tail, fixed);
    b = replace_first(b, U"\\frac{", U"{");
    return replace_first(b, U"{ }", U"{}");
}

Text 케이스(TextView a_in, Pos n) {
    // The matcher's answer plus 10 lies one character past "end{cases}", so the span carries one
    // following character along when there is one.
    const Pos e = 괄호(a_in, U"begin{cases}", U"end{cases}", n) + 10;
    const Text span = cut(a_in, n, e);
    Text fixed = replace_first(span, U"begin{cases}", U"cases{");
    fixed = replace(fixed, U"\\\\", U"#");
    fixed = replace_first(fixed, U"\\end{cases}", U"}");
    Text a = replace_first(a_in, span, fixed);
    // Padding needs the "#" made above. "\begin{cases}a&b\\c\end{cases}" ends up as
    // "\cases{``a&b#c}&": the backslash before `n` stays, and the last row's "&" lands behind the
    // brace.
    a = pad_rows(a);
    return replace_first(a, U"cases{", U"cases{``");
}

Text 케이스2(TextView a_in) {
    static constexpr TextView opening = U"\\left\\{\\begin{array}";
    Pos opened = find(a_in, opening);
    if (opened < 0) return Text(a_in);
    Text a = replace_first(a_in, opening, U"cases{");
    const Pos right = find(a, U"\\right.");
    if (right >= 0) {
        a.erase(static_cast<size_t>(right), 7);
        // `opened` must keep pointing at the group just made, so removing the 7 characters of
        // "\right." ahead of it moves it back.
        if (right < opened) opened -= 7;
    }

    const Pos s = find(a, U"cases{");
    const Pos e = 괄호(a, U"cases{", U"\\end{array}", s);
    Pos block_end = e + 11;
    // The character after "\end{array}" joins the block, unless appending
    // "&" after it would split an escape, a command or a placeholder.
    if (e + 10 < static_cast<Pos>(a.size())) {
        const char32_t next = a[static_cast<size_t>(e + 10)];
        if (next == U'\\' || next == U'`') block_end = e + 10;
    }
    const Text original = cut(a, s, block_end);

    Text block = original;
    // Comes before the other edits because `opened - s` is an offset into the unedited block. The
    // test skips the step when the new group lies outside the block.
    if (opened >= s && opened < s + static_cast<Pos>(block.size())) block = drop_column_layout(block, opened - s);
    block = replace(block, U"\\\\", U"#");
    block = pad_rows(block);
    block = replace_first(block, U"cases{", U"cases{``");
    // The blank is added after the padding, so the filled "&" stand before it: "a& #", not "a &#".
    block = replace(block, U"#", U" #");
    block = replace_first(block, U"\\end{array}", U"}");
    // The block starts at the first "cases{", so it is its own first occurrence.
    return cut(a, 0, s) + block + cut(a, s + static_cast<Pos>(original.size()));
}

Text 나누기(TextView a, Pos als, Pos ae) {
    const Text span = cut(a, als, ae + 10);
    Text c = replace(span, U" ", U"");
    c = eq::remove_break_p(c);
    c = replace(c, U"&", U"");
    for (TextView gone : {TextView(U"\\begin{array}"), TextView(U"\\end{array}"), TextView(U"{r}"), TextView(U"{l}"),
                          TextView(U"{c}")}) {
        c = replace_first(c, gone, U"");
    }
    const Pos div = find(c, U"longdiv");
    if (div < 0) return span;

    // Dividend and working rows: each fraction's two groups become two rows.
    Text t3 = cut(c, div + 7);
    // "\frac{A}{B}" becomes "{A}#{B}"; the 5 skips the command name, and g is the end of the first
    // group.
    for (Pos f = find(t3, U"\\frac"); f >= 0; f = find(t3, U"\\frac")) {
        const Pos g = eq::brace_group_end(t3, f);
        t3 = cut(t3, 0, f) + cut(t3, f + 5, g) + U"#" + cut(t3, g);
    }
    t3 = replace(t3, U"\\\\", U"#");
    if (!t3.empty() && t3.back() == U'#') t3.pop_back();
    close_braces(t3);

    const Text head = cut(c, 0, find(c, U"\\longdiv"));
    Text p = replace_first(head, U"\\begin{aligned}", U"");
    p = replace_first(p, U"\\frac", U"");
    Text t1;
    Text t2;
    // "\frac{q}{d}" has lost its command by now, so "}{" separates quotient and divisor. Without
    // that pair, the first two rows of the head are taken instead.
    if (const Pos mid = find(p, U"}{"); mid >= 0) {
        t1 = cut(p, 0, mid + 1);
        t2 = cut(p, mid + 1);
    }
    if (t1.empty() || t2.empty()) {
        const Pos r1 = find(p, U"\\\\");
        if (r1 < 0) {
            t1.clear();
            t2.clear();
        } else {
            const Pos r2 = find(p, U"\\\\", r1 + 2);
            t1 = cut(p, 0, r1);
            t2 = r2 < 0 ? cut(p, r1 + 2) : cut(p, r1 + 2, r2);
        }
    }
    enclose(t1);
    enclose(t2);
    enclose(t3);
    close_braces(t1);
    close_braces(t2);
    // With neither part found, the whole head stands in the divisor's place so that its content is
    // kept.
    if (t1.empty() && t2.empty()) t2 = U"{" + head + U"}";

    // The divisor goes first although it is written second: "12\\5\longdiv{60}" gives
    // "LONGDIV{5}{12}{60}".
    Text script = replace_first(U"LONGDIV" + t2 + t1 + t3, U"\\longdiv", U"");
    script = replace_until_gone(std::move(script), U"}#{", U"#");
    script = replace_until_gone(std::move(script), U"#{", U"#");
    return replace_until_gone(std::move(script), U"{}{{", U"{}{");
}

std::optional<Text> digit_only_body(TextView a) {
    Text probe;
    for (char32_t c : a) {
        if (c != U'$' && c != U' ') probe.push_back(c);
    }
    // Only "$" and the plain blank are ignored, so a tab or a sign makes the test fail. The result
    // keeps its blanks: "$ 12 $" gives " 12 ".
    if (!all_digits(probe)) return std::nullopt;
    return replace(a, U"$", U"");
}

}  // namespace tovi
