#pragma once
// Splits result markup into tokens so that tests can assert on tokens
// instead of long strings. Each token is a UTF-8 string:
//   "\n" "\p" "\q" "\t"      break markers (backslash + letter)
//   "LF" "TAB"               a line-feed or TAB character
//   "\미주" "\::보기" "::::"  endnote, choice line, row join
//   "①" .. "⑤"              circled choice numbers, one token each
//   "\:f<20>>" .. "f>>"      a font block's opener and closer
//   "$x$" "\[x\]"            an equation, whole (an unclosed one takes the rest)
//   "![](...)"               a picture link, whole
//   "\begin{tabular}..\end{tabular}"   a table, whole
// Everything else is collected into text runs.

#include <string>
#include <vector>

#include "engine/core/text.h"

namespace tovi::test {

using Tokens = std::vector<std::string>;

Tokens tokens(TextView markup);
Tokens tokens(const std::string& utf8_markup);

// Tokens joined with " | ", for failure output.
std::string show(const Tokens& tokens);

// Number of tokens equal to `token`.
int count(const Tokens& tokens, const std::string& token);

}  // namespace tovi::test
