#pragma once
// The engine's one JSON type and its reader of outside JSON.
//
// `Json` keeps the members of an object in file order (the rule set applies
// its rules in that order) and tells "1654" (number_integer) from "1654.0"
// (number_float).
//
// Every document that comes from outside (a result file, the rule set, a
// gateway reply) is read through parse_json, which refuses nesting deeper
// than kMaxJsonDepth before the parser builds anything: a deeply nested
// document would otherwise exhaust the stack of whoever copies, compares or
// destroys it. Documents built in memory can be checked with json_depth.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/error/error.h"

namespace tovi {

using Json = nlohmann::ordered_json;

// Deeper than any document the service writes (result files nest about six
// levels), far below what a 1 MB thread stack survives.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Outside JSON that cannot be read. what() says why, quoting at most a
// short excerpt of the input.
class JsonError : public Error {
public:
    explicit JsonError(const std::string& text) : Error(ErrorKind::outside_input, text) {}
};

// Parses `bytes` (UTF-8). Throws JsonError for text that is not JSON and for
// arrays and objects nested deeper than `max_depth`. The same value as
// Json::parse (members in file order; a repeated name keeps its first place
// and its last value), in time linear in the size of the text.
Json parse_json(std::string_view bytes, std::size_t max_depth = kMaxJsonDepth);

// The deepest nesting of arrays and objects in `value` (0 for a scalar),
// found without recursion.
std::size_t json_depth(const Json& value);

// Throws JsonError when `value` nests deeper than `max_depth`; `what` names
// the document in the text.
void check_json_depth(const Json& value, std::string_view what, std::size_t max_depth = kMaxJsonDepth);

// At most `limit` bytes of `text` for an error message, cut at a character
// boundary, with "..." when something was left out.
std::string json_excerpt(std::string_view text, std::size_t limit = 80);
// A value as JSON text, shortened the same way: what an error text quotes
// of a bad value.
std::string json_value_excerpt(const Json& value, std::size_t limit = 80);

}  // namespace tovi
