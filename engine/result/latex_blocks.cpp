/*
 * Replaces table and figure environments by what they hold. Both functions take the first block
 * that next_block finds, build its replacement and join the text again, until no complete block is
 * left. A table keeps its content with the caption moved in front, while a figure shrinks to an
 * image link followed by its caption.
 */
#include "engine/result/latex_blocks.h"

#include <optional>
#include <utility>

#include "engine/core/regex.h"
#include "engine/equation/bracket.h"

namespace tovi::result {
namespace {

constexpr TextView kTableBegin = U"\\begin{table}";
constexpr TextView kTableEnd = U"\\end{table}";
constexpr TextView kFigureBegin = U"\\begin{figure}";
constexpr TextView kFigureEnd = U"\\end{figure}";
constexpr TextView kIncludeGraphics = U"\\includegraphics";
constexpr TextView kCaption = U"\\caption{";

// The patterns are function-local statics, built at the first call and reused afterwards.
const Regex& caption_setup() {
    static const Regex re(std::string_view(R"(\\captionsetup\{[^}]*\})"));
    return re;
}
const Regex& caption_group() {
    static const Regex re(std::string_view(R"(\\caption\{([^}]*)\})"));
    return re;
}
const Regex& caption_any() {
    static const Regex re(std::string_view(R"(\\caption\{[^}]*\})"));
    return re;
}

// The first environment from `begin` to the first `end` after it: its start
// and the position after its end. Without an end the first `begin` is
// deleted and there is none.
std::optional<std::pair<Pos, Pos>> next_block(Text& text, TextView begin, TextView end) {
    const Pos s = find(text, begin);
    if (s < 0) return std::nullopt;
    const Pos e = find(text, end, s);
    // Returning nothing here also ends the caller's loop, which is right: with no end mark after
    // the first begin, no later begin can have one either.
    if (e < 0) {
        text = replace(text, begin, U"", 1);
        return std::nullopt;
    }
    return std::pair{s, e + static_cast<Pos>(end.size())};
}

}  // namespace

Text unwrap_tables(Text text) {
    // Every round makes the text shorter, so the loop ends.
    while (const auto span = next_block(text, kTableBegin, kTableEnd)) {
        const auto [s, after] = *span;
        Text block = slice(text, s, after);
        block = caption_setup().sub(U"", block);
        Text caption;
        if (const auto m = caption_group().search(block)) {
            // The caption is followed by the two characters "\n", a mark of the markup and not a
            // newline. Its text is taken before the command is deleted from the block.
            caption = m->group(1) + U"\\n";
            block = caption_any().sub(U"", block);
        }
        block = replace(block, kTableBegin, U"");
        block = replace(block, kTableEnd, U"");
        block = strip(block);
        text = slice(text, 0, s) + caption + block + slice(text, after);
    }
    return text;
}

Text unwrap_figures(Text text) {
    while (const auto span = next_block(text, kFigureBegin, kFigureEnd)) {
        const auto [s, after] = *span;
        const Text block = slice(text, s, after);

        Text address;
        const Pos g = find(block, kIncludeGraphics);
        if (g >= 0) {
            // Searching for the brace from the command on skips options:
            // "\includegraphics[width=3cm]{u.jpg}" gives "u.jpg".
            const Pos b = find(block, U"{", g);
            const Pos c = b >= 0 ? find(block, U"}", b) : -1;
            if (b >= 0 && c >= 0) address = slice(block, b + 1, c);
        }
        Text caption;
        const Pos p = find(block, kCaption);
        if (p >= 0) {
            // "\caption{" has 9 characters, so its brace is at p + 8 and its text starts at p + 9.
            // 괄호 answers with the position after the closing brace, hence close - 1.
            const Pos open = p + 9;
            const Pos close = 괄호(block, U"{", U"}", p + 8);
            if (close > open) caption = slice(block, open, close - 1);
        }
        Text replacement;
        // An address "u.jpg" with the caption "A" gives "![](u.jpg) A"; without an address the
        // whole figure goes, caption included.
        if (!address.empty()) {
            replacement = U"![](" + address + U")";
            if (!caption.empty()) replacement += U" " + caption;
        }
        text = slice(text, 0, s) + replacement + slice(text, after);
    }
    return text;
}

}  // namespace tovi::result
