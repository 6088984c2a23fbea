#include "engine/result/latex_blocks.h"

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

}  // namespace

Text unwrap_tables(Text text) {
    // Every round makes the text shorter, so the loop ends.
    while (contains(text, kTableBegin)) {
        const Pos s = find(text, kTableBegin);
        const Pos e = find(text, kTableEnd, s);
        if (e < 0) {
            text = replace(text, kTableBegin, U"", 1);
            break;
        }
        const Pos after = e + static_cast<Pos>(kTableEnd.size());
        Text block = slice(text, s, after);
        block = caption_setup().sub(U"", block);
        Text caption;
        if (const auto m = caption_group().search(block)) {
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
    while (contains(text, kFigureBegin)) {
        const Pos s = find(text, kFigureBegin);
        const Pos e = find(text, kFigureEnd, s);
        if (e < 0) {
            text = replace(text, kFigureBegin, U"", 1);
            break;
        }
        const Pos after = e + static_cast<Pos>(kFigureEnd.size());
        const Text block = slice(text, s, after);

        Text address;
        const Pos g = find(block, kIncludeGraphics);
        if (g >= 0) {
            const Pos b = find(block, U"{", g);
            const Pos c = b >= 0 ? find(block, U"}", b) : -1;
            if (b >= 0 && c >= 0) address = slice(block, b + 1, c);
        }
        Text caption;
        const Pos p = find(block, kCaption);
        if (p >= 0) {
            const Pos open = p + 9;
            const Pos close = 괄호(block, U"{", U"}", p + 8);
            if (close > open) caption = slice(block, open, close - 1);
        }
        Text replacement;
        if (!address.empty()) {
            replacement = U"![](" + address + U")";
            if (!caption.empty()) replacement += U" " + caption;
        }
        text = slice(text, 0, s) + replacement + slice(text, after);
    }
    return text;
}

}  // namespace tovi::result
