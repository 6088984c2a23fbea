#pragma once
// The steps that both answer-choice layouts share: guarding choice numbers
// inside equations, the chain test, the bounded removal of line breaks and
// the report of a runaway removal.

#include <string>

#include "engine/core/text.h"

namespace tovi::result {

// "(1)" .. "(5)" inside equations take the spaced form "( 1 )" .. "( 5 )";
// the others are left as they are.
Text guard_choice_numbers(const Text& text);

// Chain test on a guarded text: when "(5)" occurs with a "(4)" before it, a
// "(3)" before that and so on down to "(1)", the position of the last "(1)"
// of the whole text (the start of the choice tail); otherwise -1.
Pos choice_tail_start(const Text& guarded);

// Deletes every "\p" of the tail that lies outside equations, pass after
// pass while one is left (a deletion can join a backslash and a "p"), at
// most `limit` passes. False when a "\p" is still there after the limit.
bool remove_line_breaks(Text& tail, int limit = 100);

}  // namespace tovi::result
