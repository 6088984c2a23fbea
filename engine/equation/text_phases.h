#pragma once
// The text phases of the equation pipeline that need no worker: arrows with
// text, text commands, sub- and superscript spacing, font commands, accents,
// aligned groups, the escape table and roman groups. Each takes the whole
// equation text and returns the whole new text; every loop consumes one
// construct per pass, so each ends.
//
// Commands are matched by their whole name: a name counts only where no ASCII
// letter follows it, so "\dot" never takes "\dots" and "\text" never takes
// "\textstyle".

#include <optional>

#include "engine/core/text.h"
#include "engine/equation/bracket.h"

namespace tovi::eq {

// A rewriting loop of these phases stops after this many passes on one
// equation, and the Hangul split after this many pieces or looks at the
// whole text: an equation with more constructs of one kind keeps the rest
// unconverted instead of taking time that grows with the square of its
// length.
inline constexpr int kMaxPasses = 500;
inline constexpr int kMaxTextSplits = 100;

// The end of the brace group opened at or after `from`, as 괄호 gives it.
inline Pos brace_group_end(TextView text, Pos from) { return 괄호(text, U"{", U"}", from); }

// First position at or after `from` where `name` occurs with no ASCII letter
// right after it; -1 when none.
Pos find_command(TextView text, TextView name, Pos from = 0);

// Replaces every occurrence in place (no copy when there is none).
void replace_in(Text& text, TextView from, TextView to);

// "\xrightarrow[below]{above}" and "\xrightarrow{above}" to "REL rarrow".
Text arrows_with_text(Text text);

// A text command: "\text" itself, or one of its font forms ("\textbf",
// "\textit", "\textrm", "\textsf", "\texttt", "\textup", "\textnormal",
// "\textmd", "\textsc", "\textsl"), whose argument is text as well.
struct TextCommand {
    Pos at = -1;
    Pos length = 0;  // of the command name
};
std::optional<TextCommand> find_text_command(TextView text, Pos from = 0);

// Whether a text command found in `text` may be split out as body text:
// the text holds none of the structures that keep Hangul text inside the
// equation ("cases{", "longdiv", "matrix", "rpile", "lpile", "_{\text").
bool hangul_split_allowed(TextView text);

// True when `at` lies outside every brace group and every "\left" ...
// "\right" pair of `text`, so that cutting the text there leaves two
// well-formed equations.
bool at_top_level(TextView text, Pos at);

// Moves the parentheses of "(\text{...})" into the text command.
Text parentheses_into_text(const Text& text);

// Spaces out the text command at `cmd`: its brace group with every blank
// widened to " `` " and every two characters one blank apart; the command
// name is dropped.
Text space_out_text_command(Text text, const TextCommand& cmd);

// "_{ab}^{" becomes "_{ab} ^{`".
Text space_sub_sup(Text text);

// Font commands when they are dropped ("[수식글꼴제외]").
Text drop_font_commands(Text text);
// Font commands as keywords: before and after the rule set's font table.
Text font_keywords_before_table(Text text);
Text font_keywords_after_table(Text text);

// "\ddot", "\dot", "\bar", "\overline", "\widehat" applied to the next
// group; a command with no closed group after it stays, and so do the later
// ones of that command.
Text accents(Text text);

// "\begin{aligned}{...}" loses the command and the group's braces.
Text aligned_groups(Text text);

// The fixed escape table; afterwards no backslash is left.
Text escapes(Text text);

// "rm{...}" becomes "{rm ...} it ".
Text roman_groups(Text text);

}  // namespace tovi::eq
