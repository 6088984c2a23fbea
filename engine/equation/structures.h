#pragma once
// Rewriters that turn one LaTeX structure into Hangul equation script.
//
// Each call rewrites one structure and returns the whole new text; the
// structure phases of the equation pipeline call them in loops. None of them
// reads the conversion worker's fields, so they are free functions. Texts are
// UTF-32: every position counts code points.
//
// "\\" in the comments below is the two-character LaTeX row break.

#include <optional>
#include <vector>

#include "engine/core/text.h"

namespace tovi {

// The first radical, whose backslash is at `n` ("\sqrt{x}" -> "root{x}",
// "\sqrt[3]{x}" -> "root{3}of{x}"). When the text holds "sqrt[" anywhere,
// the span from one character before `n` to the radicand's closing brace
// has its first "sqrt[" made "sqrt{" and every "]{" made "}of{"; then the
// first "\sqrt" becomes "root". The caller makes sure a brace group closes
// after `n`.
Text root(TextView b, Pos n);

// The fraction whose numerator group is the first brace group at or after
// `n` (callers pass the "f" of "\frac{"): "}over" (or "}/" while the
// engine's lite flag is set, read at each call) after the numerator, the
// first "\frac{" of the text made "{", the first "{ }" made "{}".
// "\frac{a}{b}" -> "{a}over{b}".
Text 분수(TextView b, Pos n);

// The cases environment whose "begin{cases" (the letter after its
// backslash) is at `n`: becomes "cases{``" + rows joined by "#" + "}".
// Afterwards every "#"-separated piece of the whole text is filled up with
// "&" to the widest piece, so text outside the group and earlier groups are
// filled too; the caller relies on that.
Text 케이스(TextView a, Pos n);

// The first "\left\{\begin{array}{cols}" ... "\end{array}\right." becomes a
// "cases{``" group with " #" between rows and the column layout
// dropped. The block that is filled up with "&" runs from the first
// "cases{" of the text to one character past the closing "\end{array}"
// (not past it when that character is a backslash or a backquote, which
// would split a command or a placeholder). A column layout that follows
// after blanks is dropped too; a missing one drops nothing.
Text 케이스2(TextView a);

// The long-division script of the array from `als` ("\begin{array}") to
// `ae` (the matcher's answer for its "\end{array}"):
// "LONGDIV{divisor}{quotient}{dividend#row#...}". Only the script is
// returned; the caller puts it in place of the array. A span without
// "longdiv" is returned as it stands.
Text 나누기(TextView a, Pos als, Pos ae);

// Fills every row up with "&" to the largest "&" count of any row. Rows
// that would need more "&" than they hold characters (plus kPadSlack) are
// not rows of a real table, and are left as they are: filling them would
// grow the text with the square of its length.
void pad_columns(std::vector<Text>& rows);
inline constexpr Pos kPadSlack = 64;

// The body text of a digit-only equation: the text without "$" when, with
// "$" and blanks removed, it is non-empty and only digits (Unicode numeric
// type Decimal or Digit); otherwise nothing.
std::optional<Text> digit_only_body(TextView a);

}  // namespace tovi
