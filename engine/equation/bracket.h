#pragma once
// The delimiter matcher that every group-finding rewrite relies on.

#include "engine/core/text.h"

namespace tovi {

// Position just after the first character of the end token that closes the
// group opened by the first `시작` at or after `시작점`, counting nesting.
// Hits of both tokens are collected with overlap (each search resumes one
// character after the previous hit). When either token is absent from
// `시작점` on, or anything fails, the result is the length of `a`; when the
// group never closes, it is the last end position passed, plus 1. A negative
// `시작점` counts back from the end of the text.
Pos 괄호(TextView a, TextView 시작, TextView 끝, Pos 시작점);

}  // namespace tovi
