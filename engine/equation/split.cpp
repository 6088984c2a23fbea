/*
 * Cuts an equation script into smaller scripts, cleans each one for insertion and pads its symbols
 * with values from a spacing table. The splitters walk the text and track brackets by parity or
 * depth to tell separators at the top level from enclosed ones. Cleaning, spacing and finishing
 * are meant to run in that order, because each adds or removes characters that the others act on.
 * The spacing steps also have a fixed order, tied to the order of the key list.
 */
#include "engine/equation/split.h"

#include <stdexcept>

#include "engine/equation/text_phases.h"
#include "platform/error/error.h"

namespace tovi::eq {
namespace {

// The test looks at the whole text, so a single such construct anywhere stops all comma and equals
// splitting of it.
bool keeps_whole(const Text& t) { return contains(t, U"cases{") || contains(t, U"longdiv"); }

// Parity of bracket counts over a stretch of text.
struct Parity {
    // True means an odd count so far. Opening and closing brackets flip the same flag, so "f(x)"
    // ends with paren false.
    bool paren = false, brace = false, square = false;
    void see(char32_t c) {
        if (c == U'(' || c == U')') paren = !paren;
        if (c == U'{' || c == U'}') brace = !brace;
        if (c == U'[' || c == U']') square = !square;
    }
};

// Keys come in pairs, before and then after, so step n reads entries 2n and 2n + 1: step 3 takes
// "(1" and "(2" at 6 and 7. The order must agree with the step numbers in apply_spacing.
constexpr std::array<std::string_view, 24> kSpacingKeys = {",1", ",2", "#1",  "#2",  "&1",  "&2",  "(1",    "(2",
                                                           ")1", ")2", "[1",  "[2",  "]1",  "]2",  "{1",    "{2",
                                                           "}1", "}2", "m(1", "m(2", "m)1", "m)2", "math1", "math2"};

// One bracket step: the keyword form ("left(") counts as one occurrence, any
// other bracket character as another.
Text space_bracket(const Text& text, TextView keyword, char32_t symbol, const Text& before, const Text& after) {
    // Looking for the symbol alone is enough, because each keyword passed in contains it.
    if ((before.empty() && after.empty()) || text.find(symbol) == Text::npos) return text;
    Text out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        // The keyword is tried first and consumed whole, so its bracket is not padded a second
        // time. With "<" and ">" as values, "left(a(" becomes "<left(>a<(>".
        if (text.compare(i, keyword.size(), keyword) == 0) {
            out += before;
            out += keyword;
            out += after;
            i += keyword.size();
        } else if (text[i] == symbol) {
            out += before;
            out.push_back(symbol);
            out += after;
            ++i;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

Text around(const Text& text, TextView what, TextView becomes, const Text& before, const Text& after) {
    // Empty values are a reason to stop only if the text itself stays the same; "@m1" must still
    // turn into "left(" without any padding.
    if ((before.empty() && after.empty() && what == becomes) || !contains(text, what)) return text;
    return replace(text, what, before + Text(becomes) + after);
}

Text twice(const Text& v) { return v + v; }

}  // namespace

Text lone_closing_brace(const Text& script) {
    if (script == U"$  right}  $" || script == U"$right}  $" || script == U"$right}$") return U"$\\}$";
    return script;
}

std::vector<Text> comma_pieces(const Text& script) {
    if (keeps_whole(script)) return {script};
    std::vector<Text> pieces;
    Text current;
    Parity parity;
    for (char32_t c : script) {
        // In "f(x,y),z" the first comma follows one parenthesis and is kept, the second follows
        // two and cuts, giving "f(x,y)" and "z".
        if (c == U',' && !parity.paren && !parity.brace && !parity.square) {
            pieces.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next piece
            // is collected.
            current.clear();
            parity = {};
            continue;
        }
        current.push_back(c);
        parity.see(c);
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::vector<Text> equal_parts(const Text& piece) {
    if (keeps_whole(piece)) return {piece};
    std::vector<Text> parts;
    size_t start = 0;
    while (true) {
        const size_t eq = piece.find(U'=', start);
        if (eq == Text::npos) break;
        bool odd_brace = false, odd_paren = false;
        for (size_t i = start; i < eq; ++i) {
            if (piece[i] == U'{' || piece[i] == U'}') odd_brace = !odd_brace;
            if (piece[i] == U'(' || piece[i] == U')') odd_paren = !odd_paren;
        }
        if (!odd_brace && !odd_paren) {
            parts.push_back(piece.substr(start, eq - start));
            start = eq + 1;
            continue;
        }
        // An enclosed "=" stays in its part, which then runs to the next "=". "f(a=b)=c" gives
        // "f(a=b)" and "=c".
        const size_t second = piece.find(U'=', eq + 1);
        if (second == Text::npos) {
            parts.push_back(piece.substr(start));
            // Marks the text as used up, so the push after the loop does not add the same rest
            // again.
            start = piece.size();
            break;
        }
        parts.push_back(piece.substr(start, second - start));
        start = second + 1;
    }
    if (start < piece.size()) parts.push_back(piece.substr(start));
    // The first part had no "=" before it and is left alone: "a=b=c" becomes "a", "=b" and "=c".
    for (size_t i = 1; i < parts.size(); ++i) parts[i].insert(parts[i].begin(), U'=');
    return parts;
}

std::vector<Text> array_rows(const Text& part) {
    std::vector<Text> rows;
    size_t start = 0;
    Pos depth = 0;
    for (size_t i = 0; i < part.size(); ++i) {
        // Only braces count here. "a#&{b#&c}#&d" gives "a", "{b#&c}" and "d", since the middle
        // mark is met at depth 1.
        if (part[i] == U'#' && i + 1 < part.size() && part[i + 1] == U'&' && depth == 0) {
            rows.push_back(part.substr(start, i - start));
            start = i + 2;
            // Together with the loop's own increment this steps over both characters of the mark.
            ++i;
            continue;
        }
        if (part[i] == U'{') ++depth;
        if (part[i] == U'}') --depth;
    }
    if (start < part.size()) rows.push_back(part.substr(start));
    return rows;
}

RowSplit row_split_kind(const Text& part) {
    const bool m = contains(part, U"matrix"), r = contains(part, U"rpile"), l = contains(part, U"lpile");
    // Tested before keeps_whole, so a part with all three words is split into array rows even if
    // it also holds "cases{". A part with just one or two of them is inserted whole.
    if (m && r && l) return RowSplit::array_rows;
    if (!m && !r && !l && !keeps_whole(part)) return RowSplit::plain_rows;
    return RowSplit::whole;
}

Text strip_row_start(const Text& row) {
    const size_t i = row.find_first_not_of(U"& ");
    return i == Text::npos ? Text() : row.substr(i);
}

std::optional<Text> clean_for_insertion(const Text& script) {
    Text t = replace(script, U"$", U"");
    replace_in(t, U"left ", U"left");
    replace_in(t, U"right ", U"right");
    // A copy without blanks, line breaks and backquotes, used only for the two tests below, so "{
    // }" counts as empty too. The text itself keeps those characters.
    Text compare;
    for (char32_t c : t) {
        if (c != U' ' && c != U'\n' && c != U'`') compare.push_back(c);
    }
    if (compare == U"right}") replace_in(t, U"right}", U"\\}");
    if (compare == U"{}") return std::nullopt;
    const size_t lead = t.find_first_not_of(U' ');
    t = lead == Text::npos ? Text() : t.substr(lead);
    // Blanks go first so that an "&" behind them is at the front by now; one "&" and one backquote
    // are dropped. " &x`" ends as "x".
    if (!t.empty() && t.front() == U'&') t.erase(0, 1);
    if (!t.empty() && t.back() == U'`') t.pop_back();
    return t;
}

// Has to follow both earlier stages: the clean-up would strip the dollar sign put in here, and the
// "#" spacing step would pad the sharp.
Text finish_for_insertion(Text text) {
    replace_in(text, U"`딸`", U" $ ");
    replace_in(text, U"`토비`", U" \\# ");
    replace_in(text, U"hline", U"");
    return text;
}

SpacingValues::SpacingValues(const std::map<std::string, std::string>& table) {
    for (size_t i = 0; i < kSpacingKeys.size(); ++i) {
        const auto it = table.find(std::string(kSpacingKeys[i]));
        // A key present with an empty string is set and means no padding; only an absent key
        // leaves the entry unset.
        if (it != table.end()) values_[i] = u32(it->second);
    }
}

// Returns references into this object, which must outlive them. The step is not range-checked and
// must be 0 to 11. If both keys are missing, the error names the first.
std::pair<const Text&, const Text&> SpacingValues::step(size_t step) const {
    for (size_t i : {2 * step, 2 * step + 1}) {
        if (!values_[i]) throw Error(ErrorKind::outside_input, "'" + std::string(kSpacingKeys[i]) + "'");
    }
    return {*values_[2 * step], *values_[2 * step + 1]};
}

Text apply_spacing(const Text& script, const SpacingValues& v, Text* done) {
    Text t = script;
    // Set before any step runs, so a failure in step 0 leaves the caller with the unchanged
    // script.
    if (done) *done = t;
    const auto step = [&](Text next) {
        t = std::move(next);
        if (done) *done = t;
    };
    {
        const auto [b, a] = v.step(0);
        step(around(t, U",", U",", b, a));
    }
    {
        const auto [b, a] = v.step(1);
        step(around(t, U"#", U"#", b, a));
    }
    {
        const auto [b, a] = v.step(2);
        step(around(t, U"&", U"&", b, a));
    }
    {
        const auto [b, a] = v.step(3);
        step(space_bracket(t, U"left(", U'(', b, a));
    }
    {
        const auto [b, a] = v.step(4);
        step(space_bracket(t, U"right)", U')', b, a));
    }
    {
        const auto [b, a] = v.step(5);
        step(space_bracket(t, U"left[", U'[', b, a));
    }
    {
        const auto [b, a] = v.step(6);
        step(space_bracket(t, U"right]", U']', b, a));
    }
    {
        const auto [b, a] = v.step(7);
        // Brace values are doubled on each side, and only the "left{" form is padded; a bare "{"
        // is left alone.
        step(around(t, U"left{", U"left{", twice(b), twice(a)));
    }
    {
        const auto [b, a] = v.step(8);
        step(around(t, U"right}", U"right}", twice(b), twice(a)));
    }
    {
        const auto [b, a] = v.step(9);
        // The placeholders become brackets only after the bracket steps. Done earlier, the new
        // "left(" would also receive the values for "(".
        Text n = around(t, U"@m1", U"left(", b, a);
        n = around(n, U"@m2", U"left[", b, a);
        step(around(n, U"@m3", U"left|", b, a));
    }
    {
        const auto [b, a] = v.step(10);
        Text n = around(t, U"@m4", U"right)", b, a);
        n = around(n, U"@m5", U"right]", b, a);
        step(around(n, U"@m6", U"right|", b, a));
    }
    {
        const auto [b, a] = v.step(11);
        // Comes last so that symbols inside these outer values are not padded by the other steps.
        step(b + t + a);
    }
    return t;
}

}  // namespace tovi::eq
