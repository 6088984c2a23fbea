#pragma once
// What the choice step counts as inside an equation, and marker rewrites
// that leave equations alone.
//
// A position is inside an equation when the text before it holds an odd
// number of "$", or an odd number of "\[" and "\]" counted together. Break
// markers such as "\p" and "\n" are only markers outside equations; inside
// one they begin LaTeX commands ("\pi", "\neq") and must stay. The marker
// rewrites here do not count an escaped dollar ("\$"), which opens nothing.

#include "engine/core/text.h"

namespace tovi::result {

// True when the character at `i` follows an odd run of backslashes (an
// escaped "$", for instance).
bool escaped(TextView text, size_t i);

// Every non-overlapping occurrence of `from` that starts outside equations,
// left to right, in one pass; the parity is that of the text as given.
Text replace_outside_math(TextView text, TextView from, TextView to);
bool contains_outside_math(TextView text, TextView needle);

}  // namespace tovi::result
