/*
 * Rewrites LaTeX array environments in an equation's text into equation-script matrices and piles.
 * The text handed from phase to phase is the only state. array_markers has to run first: it folds
 * the delimiters written around an array into the marks @m1 to @m6, and delimited_arrays works
 * only while an opening mark still stands before an array. plain_arrays comes last and merely
 * strips the environment and its layout from what is left, keeping the cells.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "engine/equation/bracket.h"
#include "engine/equation/repeat.h"
#include "engine/equation/structure_phases.h"
#include "engine/equation/structures.h"
#include "engine/equation/text_edit.h"
#include "engine/equation/text_phases.h"

namespace tovi::eq {

namespace {
constexpr TextView kBeginArray = U"\\begin{array}";
constexpr TextView kEndArray = U"\\end{array}";

Pos length(TextView t) { return static_cast<Pos>(t.size()); }

bool only_of(TextView t, TextView allowed) {
    return std::all_of(t.begin(), t.end(), [&](char32_t c) { return allowed.find(c) != TextView::npos; });
}

// Rows joined with "`#"; an empty joined text takes the next row as it is.
Text join_plain_rows(const std::vector<Text>& rows) {
    Text joined;
    for (const Text& row : rows) {
        // Empty rows at the start vanish without a separator, while later ones keep theirs: "",
        // "a", "b" gives "a`#b".
        if (joined.empty())
            joined = row;
        else
            joined += U"`#" + row;
    }
    return joined;
}

// One matrix per column group of the column layout, the groups separated
// by a vertical rule.
Text rule_matrices(const Text& layout, const std::vector<Text>& rows) {
    std::vector<size_t> widths;
    for (const Text& piece : split(layout, U"|")) widths.push_back(piece.size());

    std::vector<std::vector<Text>> groups(widths.size());  // one row text per row
    for (const Text& row : rows) {
        const std::vector<Text> cells = split(row, U"&");
        // `next` runs on across the groups: with layout "c|cc" the row "1&2&3" puts "1" in the
        // first group and "2 & 3" in the second. A row that is too short is filled up with "`",
        // and cells past the layout's width are not read.
        size_t next = 0;
        for (size_t g = 0; g < widths.size(); ++g) {
            std::vector<Text> mine;
            for (size_t k = 0; k < widths[g]; ++k, ++next)
                mine.push_back(next < cells.size() ? strip(cells[next]) : U"`");
            groups[g].push_back(join(mine, U" & "));
        }
    }
    std::vector<Text> blocks;
    for (const auto& g : groups) blocks.push_back(join(g, U" # "));
    // Layout "c|c" with rows "1&2" and "3&4" becomes "\matrix {1 # 3} right|left. \matrix {2 #
    // 4}".
    return U"\\matrix {" + join(blocks, U"} right|left. \\matrix {") + U"}";
}

// The array's command becomes a blank and its end a closing brace.
void unconverted_array(Text& text) {
    text = replace_first(text, kBeginArray, U" ");
    text = replace_first(text, kEndArray, U"}");
}

// One pass of the delimited-array phase on the first array of the text.
void first_array_to_matrix(Text& text, const std::string& 정렬) {
    const Pos s = find(text, kBeginArray);
    // The begin token is 13 code points long, so s + 13 is the layout's opening brace and s + 14
    // its first character.
    const Pos g = brace_group_end(text, s + 13);
    const Text layout = cut(text, s + 14, g - 1);
    const bool ruled = contains(layout, U"|");
    if (!ruled && !only_of(layout, U"crl")) return unconverted_array(text);

    // The result is one past the backslash of the closing "\end{array}", which has 11 code points.
    // The body therefore ends at e - 1 and the rest starts at e + 10.
    const Pos e = 괄호(text, kBeginArray, kEndArray, s);
    // An array that never closes keeps its last character.
    const bool closed = e < length(text);
    const Text before = cut(text, 0, s);
    Text body = closed ? cut(text, s + 13, e - 1) : cut(text, s + 13);
    const Text after = closed ? cut(text, e + 10) : Text();
    body = cut(body, brace_group_end(body, 0));
    std::vector<Text> rows = split(body, U"\\\\");

    if (!ruled) {
        pad_columns(rows);
        const TextView opening = 정렬 == "좌측정렬" ? U"\\lpile {" : 정렬 == "우측정렬" ? U"\\rpile {" : U"\\matrix {";
        text = before + Text(opening) + join_plain_rows(rows) + U"}" + after;
        return;
    }
    // Layout "c|cc" with 2 rows asks for 6 cells. rule_matrices writes something for each of them,
    // present in the row or not, so the bound is tested before that call and while the text is
    // still untouched.
    size_t cells = 0;
    for (const Text& piece : split(layout, U"|")) cells += piece.size() * rows.size();
    // A column layout wider than the array could fill is not one.
    if (cells > body.size() + static_cast<size_t>(kPadSlack)) return unconverted_array(text);
    text = before + rule_matrices(layout, rows) + after;
    if (정렬 == "좌측정렬")
        text = replace(text, U"\\matrix", U"\\lpile");
    else if (정렬 == "우측정렬")
        text = replace(text, U"\\matrix", U"\\rpile");
}

bool has_marked_array(const Text& t) {
    return contains(t, U"@m1\\begin{array}") || contains(t, U"@m2\\begin{array}") || contains(t, U"@m3\\begin{array}");
}

}  // namespace

Text array_markers(Text text) {
    static const std::array<std::pair<TextView, TextView>, 12> kMarkers{{
        {U"\\left(\\begin{array}", U"@m1\\begin{array}"},
        {U"\\left\\(\\begin{array}", U"@m1\\begin{array}"},
        {U"\\left[\\begin{array}", U"@m2\\begin{array}"},
        {U"\\left\\[\\begin{array}", U"@m2\\begin{array}"},
        {U"\\left|\\begin{array}", U"@m3\\begin{array}"},
        {U"\\left\\|\\begin{array}", U"@m3\\begin{array}"},
        {U"\\end{array}\\right)", U"\\end{array} @m4"},
        {U"\\end{array}\\right\\)", U"\\end{array} @m4"},
        {U"\\end{array}\\right]", U"\\end{array} @m5"},
        {U"\\end{array}\\right\\]", U"\\end{array} @m5"},
        {U"\\end{array}\\right|", U"\\end{array} @m6"},
        {U"\\end{array}\\right\\|", U"\\end{array} @m6"},
    }};
    for (const auto& [from, to] : kMarkers) text = replace(text, from, to);
    return text;
}

Text delimited_arrays(Text text, const std::string& 행렬정렬) {
    // Each pass takes away the first "\begin{array}", which need not be the
    // marked one.
    for (Pos budget = count(text, kBeginArray); budget > 0 && has_marked_array(text); --budget) {
        first_array_to_matrix(text, 행렬정렬);
    }
    return text;
}

Text plain_arrays(Text text) {
    repeat_passes(text, kBeginArray, [](Text& t, Pos) {
        t = replace_first(t, kEndArray, U"");
        const Pos n = length(t);
        // Taking out the end token may have moved the begin token, so it is looked up again. `n`
        // is taken after that removal, so only a stripped layout counts as progress.
        const Pos s = find(t, kBeginArray);
        const Pos g = brace_group_end(t, s + 13);
        const Text layout = cut(t, s + 13, g);
        const auto plain = std::count_if(layout.begin(), layout.end(),
                                         [](char32_t c) { return TextView(U"crl|: ").find(c) != TextView::npos; });
        // The 2 stands for the braces: "{cc}" has 4 code points, 2 of them plain, and goes. With
        // another layout the begin token stays and the pass returns false, since the next one
        // would meet the same token again.
        if (plain == length(layout) - 2) t = cut(t, 0, s) + cut(t, g);
        return length(t) != n;
    });
    return text;
}

}  // namespace tovi::eq
