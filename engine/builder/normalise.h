#pragma once
// The tidying every typesetter call does before it types anything, and the
// extra rewrites of a table body. Pure text to text; no document involved.

#include "engine/core/text.h"

namespace tovi::typeset {

// The opening rewrites of every call, in their fixed order: blanks before
// particles, doubled breaks, breaks around display equations and before a
// continued answer-choice line (not with `oen`), full-width punctuation,
// conjoining initial consonants, and a blank after list markers and choice
// numbers.
Text normalise(TextView text, bool oen);

// What a table body loses before its cells are read: the choice-line marker,
// breaks before a rule or the table's end, the blank after a rule; a blank
// goes before every row end and one leading "\p" goes.
Text table_body_rewrites(TextView text);

}  // namespace tovi::typeset
