#pragma once
// The conversion text type and the few string operations every rewriter needs.
//
// Conversion text is held as UTF-32 so that every position, length and count
// is a count of code points. Positions are signed; "not found" is -1.
// Everything that leaves the engine (log records, JSON, file names) is UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

using Text = std::u32string;
using TextView = std::u32string_view;
using Pos = std::int64_t;  // a code-point position; -1 means not found

// UTF-8 <-> UTF-32. Invalid UTF-8 bytes become U+FFFD.
Text u32(std::string_view utf8);
std::string u8(TextView text);

// Python-style searches: -1 when not found, `from` clipped to the text.
Pos find(TextView text, TextView needle, Pos from = 0);
Pos rfind(TextView text, TextView needle);
inline bool contains(TextView text, TextView needle) { return find(text, needle) >= 0; }
bool starts_with(TextView text, TextView prefix);
bool ends_with(TextView text, TextView suffix);

// Cut between two positions, clipped to the text (negative positions count
// from the end, as Python slices do).
Text slice(TextView text, Pos from, Pos to);
Text slice(TextView text, Pos from);

// Whole-text replacement: every non-overlapping occurrence from left to right
// (count < 0), or at most `count` of them. Inserted text is never rescanned.
Text replace(TextView text, TextView from, TextView to, Pos count = -1);
// Number of non-overlapping occurrences.
Pos count(TextView text, TextView needle);

std::vector<Text> split(TextView text, TextView separator);
Text join(const std::vector<Text>& parts, TextView separator);
// Strips Unicode white space (see is_space) from both ends / one end.
Text strip(TextView text);
Text lstrip(TextView text);
Text rstrip(TextView text);

// Unicode character tests with Python's str semantics.
bool is_space(char32_t c);    // general category Zs, or bidi class WS, B or S
bool is_digit(char32_t c);    // numeric type Decimal or Digit
bool is_decimal(char32_t c);  // general category Nd
bool is_alpha(char32_t c);    // categories Lu, Ll, Lt, Lm, Lo
bool is_hangul(char32_t c);   // Hangul syllables and jamo
bool is_ascii_letter(char32_t c);
// A letter in the case sense: its full upper-case mapping differs from its
// full lower-case mapping (so "ß" and "Ⓐ" count, Hangul and "①" do not).
bool is_letter(char32_t c);
// No character lower-case or title-case, at least one upper-case (Unicode
// properties); false for the empty text.
bool is_capital_run(TextView text);
// The answer-choice numbers "①" to "⑤".
bool is_choice_number(char32_t c);
// Whole-text tests: false for the empty text.
bool all_digits(TextView text);
bool all_space(TextView text);

// Unicode full case mapping.
Text to_lower(TextView text);
Text to_upper(TextView text);

}  // namespace tovi
