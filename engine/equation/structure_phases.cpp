/*
 * Rewrites LaTeX structures such as fractions, roots, cases and long divisions, one phase per
 * function. Each phase takes the text by value and gives repeat_passes a search string and a
 * lambda that rewrites one occurrence at a time. A lambda returns true after a rewrite, and false
 * with the text untouched when the structure is not closed or not enclosed as needed. Positions
 * refer to the text before the rewrite, so results are put together from cuts of the old text and
 * assigned at the end.
 */
#include "engine/equation/structure_phases.h"

#include "engine/equation/bracket.h"
#include "engine/equation/repeat.h"
#include "engine/equation/structures.h"
#include "engine/equation/text_edit.h"
#include "engine/equation/text_phases.h"

namespace tovi::eq {

namespace {
constexpr TextView kBeginArray = U"\\begin{array}";
constexpr TextView kEndArray = U"\\end{array}";

Pos length(const Text& t) { return static_cast<Pos>(t.size()); }
}  // namespace

Text stacked_subscripts(Text text) {
    repeat_passes(text, U"\\substack", [](Text& t, Pos p) {
        const Pos e = brace_group_end(t, p);
        // The 9 is the length of "\substack". The braces stay and the row breaks go, so
        // "\substack{a\\b}" becomes "{ab}".
        t = cut(t, 0, p) + replace(cut(t, p + 9, e), U"\\\\", U"") + cut(t, e);
        return true;
    });
    return text;
}

Text under_sets(Text text) {
    // The loop runs on "\underset", but each pass takes the first bare word.
    repeat_passes(text, U"\\underset", U"underset", [](Text& t, Pos) {
        const Pos p = find(t, U"underset");
        const Pos e1 = brace_group_end(t, p);
        const Pos e2 = brace_group_end(t, e1);
        t = cut(t, 0, p) + U"UNDEROVER" + cut(t, e1, e2) + U"_" + cut(t, p + 8, e1) + cut(t, e2);
        return true;
    });
    return text;
}

Text long_divisions(Text text) {
    repeat_passes(text, U"longdiv", [](Text& t, Pos p) {
        // Tries arrays from the left, as long as their opening ends before the command, so the
        // outermost array around it is the one converted.
        for (Pos s = find(t, kBeginArray); s >= 0 && s + static_cast<Pos>(kBeginArray.size()) <= p;
             s = find(t, kBeginArray, s + 1)) {
            const Pos e = 괄호(t, kBeginArray, kEndArray, s);
            if (e == length(t)) return false;
            // p + 7 is the end of "longdiv", and e + 10 is where the text after the array resumes
            // in the cut below; the two uses of that offset must change together.
            if (e + 10 < p + 7) continue;  // this array closes before the command
            t = cut(t, 0, s) + 나누기(t, s, e) + cut(t, e + 10);
            return true;
        }
        return false;
    });
    return text;
}

Text fractions(Text text) {
    repeat_passes(text, U"frac{", [](Text& t, Pos p) {
        if (!brace_group_closes(t, p)) return false;
        // The fraction rewrite turns the first "\frac{" into "{"; make the
        // command found here that "\frac{" so that it is the one consumed.
        Pos start = p;
        while (start > 0 && is_ascii_letter(t[static_cast<size_t>(start - 1)])) --start;
        Pos f = p;
        if (start < p && start > 0 && t[static_cast<size_t>(start - 1)] == U'\\') {
            // Drops the letters between the backslash and "frac", so "\dfrac{" becomes "\frac{".
            // In every branch f ends up on the "f" of "frac".
            t.erase(static_cast<size_t>(start), static_cast<size_t>(p - start));
            f = start;
        } else if (p == 0 || t[static_cast<size_t>(p - 1)] != U'\\') {
            // A bare "2frac{" becomes "2\frac{", since 분수 replaces only the form with a backslash.
            t.insert(static_cast<size_t>(p), 1, U'\\');
            f = p + 1;
        }
        t = 분수(t, f);
        return true;
    });
    return text;
}

Text aligned_cases(Text text) {
    repeat_passes(text, U"\\left\\{\\begin{aligned}", [](Text& t, Pos) {
        // Removes the string the loop searches for, so a pass makes progress even if no matching
        // end follows. The "\begin{cases}" it leaves is what cases_environments looks for, so this
        // phase has to run before that one.
        t = replace_first(t, U"\\left\\{\\begin{aligned}", U"\\begin{cases}");
        t = replace_first(t, U"\\end{aligned}\\right.", U"\\end{cases}");
        return true;
    });
    return text;
}

Text cases_environments(Text text) {
    // Only the environment itself: "begin{cases*}" and the like are not it.
    repeat_passes(text, U"begin{cases}", [](Text& t, Pos p) {
        // A result equal to the text length means that no "end{cases}" closes the environment,
        // which is then left as it is.
        if (괄호(t, U"begin{cases}", U"end{cases}", p) == length(t)) return false;
        t = 케이스(t, p);
        return true;
    });
    return text;
}

Text radicals(Text text) {
    repeat_passes(text, U"\\sqrt", [](Text& t, Pos p) {
        if (!brace_group_closes(t, p)) return false;
        t = root(t, p);
        return true;
    });
    return text;
}

Text cases_arrays(Text text) {
    repeat_passes(text, U"\\left\\{\\begin{array}", [](Text& t, Pos) {
        // No position is passed, so 케이스2 has to find the array itself. The search string allows no
        // blank between "\left\{" and "\begin{array}".
        t = 케이스2(t);
        return true;
    });
    return text;
}

}  // namespace tovi::eq
