#pragma once
// Regular expressions over conversion text (PCRE2, 32-bit code units, so
// positions are code points), with Unicode properties on: \d, \w and \s
// follow Unicode as Python's str patterns do.
//
// A compiled Regex is immutable and may be shared between threads.
// Substitution templates use Python's syntax: \1, \g<1>, \g<name>, \n, \\.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/text.h"
#include "platform/error/error.h"

namespace tovi {

// A pattern that does not compile, a bad template, or a match that ran past
// its backtracking limit.
// Patterns and templates come from the rule set, so these count as outside input.
class RegexError : public Error {
public:
    explicit RegexError(const std::string& text) : Error(ErrorKind::outside_input, text) {}
};

class Regex {
public:
    enum Flags : unsigned { none = 0, ignore_case = 1, dotall = 2, multiline = 4 };

    struct Match {
        // Group spans; a group that did not take part is {-1, -1}.
        std::vector<std::pair<Pos, Pos>> spans;
        const Text* subject = nullptr;

        Pos start(size_t g = 0) const { return spans[g].first; }
        Pos end(size_t g = 0) const { return spans[g].second; }
        bool matched(size_t g) const { return g < spans.size() && spans[g].first >= 0; }
        // Text of group g; empty when the group did not take part.
        Text group(size_t g = 0) const;
        size_t size() const { return spans.size(); }
    };

    explicit Regex(TextView pattern, unsigned flags = none);
    explicit Regex(std::string_view utf8_pattern, unsigned flags = none);

    // First match at or after `pos`.
    std::optional<Match> search(const Text& subject, Pos pos = 0) const;
    // Match that starts exactly at `pos`.
    std::optional<Match> match(const Text& subject, Pos pos = 0) const;
    // Match covering the whole subject.
    std::optional<Match> fullmatch(const Text& subject) const;
    // Every non-overlapping match from left to right (Python's finditer rules
    // for empty matches).
    std::vector<Match> find_all(const Text& subject) const;

    // Python's re.sub: `count` 0 means every match.
    Text sub(TextView python_template, const Text& subject, size_t count = 0) const;
    Text sub(const std::function<Text(const Match&)>& replacer, const Text& subject, size_t count = 0) const;
    // Expands a Python template against one match.
    static Text expand(TextView python_template, const Match& m, const Regex* names = nullptr);

    // Python's re.split (without group capture in the result).
    std::vector<Text> split(const Text& subject) const;

    // Index of a named group, or -1.
    int group_index(std::string_view name) const;
    const Text& pattern() const { return pattern_; }

private:
    struct Code;
    std::shared_ptr<const Code> code_;
    Text pattern_;
    std::optional<Match> run(const Text& subject, Pos pos, unsigned options) const;
};

}  // namespace tovi
