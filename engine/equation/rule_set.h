#pragma once
// The LaTeX rule set: its JSON document, its tables and how each table is
// applied to conversion text.
//
// A rule set is one JSON object:
//   "version"                                     label, only logged
//   "lite_mode_replacements"                      table (lite pre-pass, lite conversion)
//   "normal_mode_replacements"."normal_mode"      table (normal-mode pre-pass)
//   "normal_mode_replacements"."mathematical_mode" table (rules for each equation)
//   "math_fonts"                                  table (font commands inside equations)
// A table is an object whose member names are the texts to find and whose
// values are the replacements; rules apply in file order. A name that occurs
// twice in one object keeps the place of its first occurrence and the value of
// its last.
//
// The worker (hwpwork) keeps the document and its views in per-job caches;
// this header holds the parts that need no worker: reading and checking a
// document, and the prepared tables that apply rules without converting JSON
// text at every call. Everything here is safe to use from several threads on
// distinct objects.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/text.h"
#include "platform/error/error.h"

namespace tovi::rules {

inline constexpr std::string_view kFileName = "latex_replacements_26.json";
inline constexpr std::string_view kWebPath = "/latex/latex_replacements_26.json";

// Parses a rule-set document from UTF-8 bytes. Member order is kept and the
// duplicate-name rule above applies; nesting deeper than kMaxJsonDepth is
// refused. A leading byte-order mark is refused
// unless `accept_bom` (the download accepts one; files do not). Throws
// RuleSetError naming what is wrong.
Json parse_document(std::string_view bytes, bool accept_bom);

// Reads and parses a rule-set file (no byte-order mark) and checks its shape.
Json read_document_file(const std::filesystem::path& path);

// Throws RuleSetError when a document would convert with broken tables:
// not an object; "normal_mode_replacements" not an object; a table that is
// not an object (a mathematical-mode table may also be an empty value of
// another type, which counts as empty); a rule value that is not text; a
// mathematical-mode value that is not a valid substitution template.
void check_shape(const Json& document);

// The "version" member as logged: text as it stands, numbers in decimal,
// "unknown" when absent.
std::string version_text(const Json& document);

// True for null, false, zero, "", [] and {}.
bool is_empty_value(const Json& value);

// Member `name` of an object, or an empty object when absent.
Json member_or_empty(const Json& object, std::string_view name);

// A rule-set document or table that cannot be used.
class RuleSetError : public Error {
public:
    explicit RuleSetError(const std::string& text) : Error(ErrorKind::outside_input, text) {}
};

struct Rule {
    Text name;
    Text value;
};

// A table of plain-replacement rules: every occurrence of each name, left to
// right without overlap, in file order; later rules see what earlier ones
// inserted.
class PlainTable {
public:
    PlainTable() = default;
    // A value that is not an object gives an empty table. Throws
    // RuleSetError when a rule's value is not text.
    explicit PlainTable(const Json& table);
    Text apply(Text text) const;
    bool empty() const { return rules_.empty(); }

private:
    std::vector<Rule> rules_;
};

// The mathematical-mode rules. A rule applies only when its name occurs in
// the text. A name holding "\{", "\}", "\[" or "\]", or not beginning with a
// backslash, is a plain replacement. Any other backslash name matches only
// where no ASCII letter follows it (so "\in" leaves "\int" alone), and its
// value is a substitution template ("\\" for a backslash, "\n" for a line
// break); templates are expanded once, when the table is built.
class MathTable {
public:
    MathTable() = default;
    // An empty value of any type is an empty table. Throws
    // RuleSetError for any other value that is not an object, a rule
    // value that is not text or a template that does not expand.
    explicit MathTable(const Json& table);
    Text apply(Text text) const;
    bool empty() const { return rules_.empty(); }

private:
    struct MathRule {
        Text name;
        Text value;  // expanded for command rules
        bool command = false;
        std::uint64_t word = 0;  // hash of the letters of a name made of a backslash and letters
    };
    std::vector<MathRule> rules_;
};

}  // namespace tovi::rules
