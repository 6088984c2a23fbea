#pragma once
// Reading an OCR result document: parsing, member access with failures that
// say where they happened, number text forms and checked whole numbers.
//
// Every function throws result::ConversionError; none lets a library error
// of another kind through.

#include <optional>
#include <string>
#include <string_view>

#include "engine/result/result_types.h"

namespace tovi::result {

// Parses a result file body. Not JSON (or a number too large for a double):
// "결과 파일이 JSON 형식이 아닙니다: ...".
Json parse_result_json(std::string_view body);

// The text form a number was written in: digits for a whole number, the
// shortest decimal form with a fraction otherwise ("1654.0", "12.5").
std::string number_text(const Json& number);

// Python's int() of a text: optional blanks, an optional sign, digits.
// No value when the text is not one (a fraction, an exponent, nothing).
std::optional<long long> whole_number(std::string_view text);

// Truncation toward zero of a value that must fit a whole number; `what`
// names the value in the failure text.
long long truncate_checked(double value, std::string_view what);

// Members. `where` names the object in failure texts, for example
// "결과 파일 2번째 쪽 3번째 줄".
const Json& member(const Json& object, const char* name, const std::string& where);
const Json& array_member(const Json& object, const char* name, const std::string& where);
const Json& number_member(const Json& object, const char* name, const std::string& where);
// A text member; null counts as the empty text.
Text text_member(const Json& object, const char* name, const std::string& where);

std::string page_where(size_t position);
std::string line_where(size_t page_position, size_t line_index);

}  // namespace tovi::result
