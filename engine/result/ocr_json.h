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

// Parses a result file body. Not JSON (or a number too large for a double,
// or nesting deeper than kMaxJsonDepth): "결과 파일이 JSON 형식이 아닙니다: ...".
Json parse_result_json(std::string_view body);

// The same depth limit for a document that did not come through
// parse_result_json (a copy handed in by a caller): deeper nesting throws
// ConversionError before anything copies or compares it.
void check_result_depth(const Json& document);

// The text form a number was written in: digits for a whole number, the
// shortest decimal form with a fraction otherwise ("1654.0", "12.5").
std::string number_text(const Json& number);

// Python's int() of a text: optional blanks, an optional sign, digits.
// No value when the text is not one (a fraction, an exponent, nothing).
std::optional<long long> whole_number(std::string_view text);

// Truncation toward zero of a value that must fit a whole number; `what`
// names the value in the failure text.
long long truncate_checked(double value, std::string_view what);

// Names an object of the result in failure texts, such as
// "결과 파일 2번째 쪽 3번째 줄의 region"; built only when a failure is.
struct Where {
    long long page = -1;  // position in `pages`
    long long line = -1;  // index in the page's `lines`
    const char* part = nullptr;
    std::string text() const;
};

// Members; a missing one or one of another kind throws.
const Json& member(const Json& object, const char* name, const Where& where);
const Json& array_member(const Json& object, const char* name, const Where& where);
const Json& number_member(const Json& object, const char* name, const Where& where);
// A text member; null counts as the empty text.
Text text_member(const Json& object, const char* name, const Where& where);

}  // namespace tovi::result
