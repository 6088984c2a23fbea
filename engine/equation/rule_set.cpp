/*
 * Loads a JSON rule document, checks its tables and prepares them as lists of rules that rewrite
 * conversion text. A file goes through parsing and then the shape check, which builds a throwaway
 * math table so that a bad template fails at load and not during a conversion. Both table classes
 * decode names and values once in their constructors; applying them afterwards only searches and
 * replaces. Text passes through the rules in stored order, each rule working on the output of the
 * one before, so reordering a table can change results.
 */
#include "engine/equation/rule_set.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/core/regex.h"

namespace tovi::rules {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Hands back the same table by reference, so a caller can check it and use it in one expression.
// The reference is good only while the document that holds the table lives.
const Json& text_rule_table(const Json& table, std::string_view what) {
    if (!table.is_object()) throw RuleSetError(std::string(what) + " 표가 객체가 아닙니다");
    for (const auto& [name, value] : table.items()) {
        if (!value.is_string()) {
            throw RuleSetError(std::string(what) + " 규칙 \"" + name + "\"의 값이 문자열이 아닙니다");
        }
    }
    return table;
}

// The marks are tested before the leading backslash, so "\left\{" is plain although it begins with
// one, while "\alpha" is not. An empty name is plain too.
bool plain_math_name(const Text& name) {
    static const Text marks[] = {U"\\{", U"\\}", U"\\[", U"\\]"};
    for (const auto& m : marks) {
        if (contains(name, m)) return true;
    }
    return !starts_with(name, U"\\");
}

}  // namespace

Json parse_document(std::string_view bytes, bool accept_bom) {
    // Input shorter than the mark is fine: substr then yields a shorter view, which compares
    // unequal.
    if (bytes.substr(0, kBom.size()) == kBom) {
        if (!accept_bom) throw RuleSetError("UTF-8 BOM으로 시작하는 JSON은 읽지 않습니다");
        bytes.remove_prefix(kBom.size());
    }
    try {
        return parse_json(bytes);
    } catch (const JsonError& e) {
        // Parser errors are rethrown as RuleSetError so that callers meet one error type for an
        // unusable document.
        throw RuleSetError(std::string("JSON 해석 실패: ") + e.what());
    }
}

Json read_document_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuleSetError("파일을 열 수 없습니다: " + path.string());
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw RuleSetError("파일을 읽을 수 없습니다: " + path.string());
    Json doc = parse_document(buf.str(), false);
    check_shape(doc);
    return doc;
}

bool is_empty_value(const Json& v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    // Comparing as double lets 0, 0.0 and -0.0 all count as empty.
    if (v.is_number()) return v.get<double>() == 0.0;
    if (v.is_string()) return v.get_ref<const std::string&>().empty();
    return v.empty();
}

Json member_or_empty(const Json& object, std::string_view name) {
    if (object.is_object()) {
        const auto it = object.find(name);
        // The member is returned as a copy and as it stands: one that is present but null comes
        // back as null, not as an empty object.
        if (it != object.end()) return *it;
    }
    return Json::object();
}

void check_shape(const Json& doc) {
    if (!doc.is_object()) throw RuleSetError("규칙 문서가 JSON 객체가 아닙니다");
    // A const document cannot gain a missing member through a subscript, so each lookup sits
    // behind a contains test.
    if (doc.contains("lite_mode_replacements"))
        text_rule_table(doc["lite_mode_replacements"], "lite_mode_replacements");
    if (doc.contains("math_fonts")) text_rule_table(doc["math_fonts"], "math_fonts");
    if (!doc.contains("normal_mode_replacements")) return;
    const Json& normal = doc["normal_mode_replacements"];
    if (!normal.is_object()) throw RuleSetError("normal_mode_replacements가 객체가 아닙니다");
    if (normal.contains("normal_mode")) text_rule_table(normal["normal_mode"], "normal_mode");
    if (normal.contains("mathematical_mode")) {
        const Json& math = normal["mathematical_mode"];
        // This leaves the whole function, which works because the math table is the last thing
        // checked. A check added below it would be skipped for documents with an empty math table.
        if (is_empty_value(math)) return;
        // The temporary is built only for the exceptions its constructor throws while expanding
        // the templates.
        MathTable{text_rule_table(math, "mathematical_mode")};
    }
}

std::string version_text(const Json& doc) {
    if (!doc.is_object() || !doc.contains("version")) return "unknown";
    const Json& v = doc["version"];
    if (v.is_string()) return v.get<std::string>();
    // Dumping gives 26 as "26", and a null member as "null" instead of "unknown".
    return v.dump();
}

PlainTable::PlainTable(const Json& table) {
    if (!table.is_object()) return;
    rules_.reserve(table.size());
    for (const auto& [name, value] : table.items()) {
        if (!value.is_string()) throw RuleSetError("규칙 \"" + name + "\"의 값이 문자열이 아닙니다");
        rules_.push_back({u32(name), u32(value.get<std::string>())});
    }
}

// With the rules a to b and then b to c, "a" ends as "c"; with the two rules swapped it ends as
// "b".
Text PlainTable::apply(Text text) const {
    for (const auto& r : rules_) {
        // An empty name inserts its value around every character, so it is
        // never skipped.
        if (!r.name.empty() && !contains(text, r.name)) continue;
        text = replace(text, r.name, r.value);
    }
    return text;
}

namespace {

// Hashes whole code points, not bytes, with unsigned wraparound. The table constructor and
// command_words must both use it, since their results are compared for equality.
std::uint64_t word_hash(const char32_t* begin, const char32_t* end) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char32_t* c = begin; c != end; ++c) h = (h ^ static_cast<std::uint64_t>(*c)) * 1099511628211ull;
    return h | 1;  // never 0, which marks "not a letter command"
}

// Hashes of the letter runs that follow each backslash of the text, sorted.
// A command rule of letters only can match only where its letters are such
// a run; a hash that merely collides costs one exact search.
std::vector<std::uint64_t> command_words(const Text& text) {
    std::vector<std::uint64_t> words;
    // The search resumes one past the backslash, so in a double backslash followed by "alpha" the
    // first one yields nothing and the second yields "alpha".
    for (size_t i = text.find(U'\\'); i != Text::npos; i = text.find(U'\\', i + 1)) {
        size_t j = i + 1;
        while (j < text.size() && is_ascii_letter(text[j])) ++j;
        if (j > i + 1) words.push_back(word_hash(text.data() + i + 1, text.data() + j));
    }
    // The binary search in MathTable::apply needs this order; repeated hashes do no harm.
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

MathTable::MathTable(const Json& table) {
    if (!table.is_object()) {
        if (is_empty_value(table)) return;
        throw RuleSetError("mathematical_mode 표가 객체가 아닙니다");
    }
    rules_.reserve(table.size());
    for (const auto& [name, value] : table.items()) {
        if (!value.is_string()) throw RuleSetError("규칙 \"" + name + "\"의 값이 문자열이 아닙니다");
        MathRule r{u32(name), u32(value.get<std::string>()), false};
        r.command = !plain_math_name(r.name);
        // The size test keeps a lone backslash out, since all_of holds for an empty range. "\in"
        // gets the hash of "in", while "\frac{" holds a non-letter, keeps word 0 and is looked up
        // by a plain text search.
        if (r.command && r.name.size() > 1 &&
            std::all_of(r.name.begin() + 1, r.name.end(), [](char32_t c) { return is_ascii_letter(c); })) {
            r.word = word_hash(r.name.data() + 1, r.name.data() + r.name.size());
        }
        if (r.command) {
            // The pattern is the name itself, so the only group is the whole
            // match and the template expands to the same text everywhere.
            Regex::Match whole;
            whole.spans = {{0, static_cast<Pos>(r.name.size())}};
            // The match borrows r.name, so expansion has to finish before r is moved into the
            // list.
            whole.subject = &r.name;
            try {
                r.value = Regex::expand(r.value, whole);
            } catch (const RegexError& e) {
                throw RuleSetError("규칙 \"" + name + "\"의 치환 형식이 잘못되었습니다: " + e.what());
            }
        }
        rules_.push_back(std::move(r));
    }
}

Text MathTable::apply(Text text) const {
    std::vector<std::uint64_t> words = command_words(text);
    for (const auto& r : rules_) {
        if (r.word) {
            // Whole runs are compared: the text "\int" offers only "int", so a rule for "\in" is
            // skipped without scanning the text.
            if (!std::binary_search(words.begin(), words.end(), r.word)) continue;
        } else if (!contains(text, r.name)) {
            continue;
        }
        if (!r.command) {
            text = replace(text, r.name, r.value);
        } else {
            Text out;
            size_t pos = 0;
            size_t from = 0;
            bool hit_any = false;
            while (true) {
                const size_t hit = text.find(r.name, from);
                if (hit == Text::npos) break;
                const size_t after = hit + r.name.size();
                if (after < text.size() && is_ascii_letter(text[after])) {
                    // Only the search position moves on; pos stays, so the passed-over stretch is
                    // copied with the next append. For "\in" to X in "\int \in x", the hit at 0 is
                    // refused, the one at 5 is taken, and the result is "\int X x".
                    from = hit + 1;
                    continue;
                }
                out.append(text, pos, hit - pos);
                out += r.value;
                // Both positions index the old text, so an inserted value is not searched again by
                // the same rule.
                pos = from = after;
                hit_any = true;
            }
            // A hash collision, or a name followed by letters everywhere, ends here with the text
            // unchanged, so the word list is still valid.
            if (!hit_any) continue;
            out.append(text, pos, Text::npos);
            text = std::move(out);
        }
        // What a rule inserted may hold commands for the later rules.
        words = command_words(text);
    }
    return text;
}

}  // namespace tovi::rules
