/*
 * Holds the tables that tie stored options to widgets, and converts the spacing table to and from
 * its stored JSON text. The window code walks kFields to read and write the option string, and
 * kSpacingCombos to match spacing keys with combo boxes. spacing_text uses that second table for
 * its key order, and parse_spacing reads such text back, keeping only text values.
 */
#include <utility>

#include "app/mainwin/account_options.h"
#include "engine/core/json.h"

namespace tovi::app::options {

// A field's position here is its position in the colon-separated string, so inserting or moving an
// entry would make strings already stored apply to the wrong widgets. kDefaultOptions must keep
// the same order: its "300" is field 22, horizontalSlider.
const std::array<Field, 33> kFields = {{
    {Kind::check, "checkBox_2", nullptr},
    {Kind::check, "checkBox_4", nullptr},
    {Kind::check, "checkBox_5", nullptr},
    {Kind::check, "checkBox_3", nullptr},
    {Kind::fixed, nullptr, "X"},
    {Kind::check, "checkBox_8", nullptr},
    {Kind::check, "checkBox_9", nullptr},
    {Kind::check, "checkBox_11", nullptr},
    {Kind::check, "checkBox_6", nullptr},
    {Kind::check, "checkBox_7", nullptr},
    {Kind::check, "checkBox_12", nullptr},
    {Kind::slider, "verticalSlider", nullptr},
    {Kind::slider, "verticalSlider_2", nullptr},
    {Kind::slider, "horizontalSlider_2", nullptr},
    {Kind::columns, nullptr, nullptr},
    {Kind::check, "checkBox_10", nullptr},
    {Kind::check, "checkBox_14", nullptr},
    {Kind::check, "checkBox_15", nullptr},
    {Kind::check, "checkBox_16", nullptr},
    {Kind::check, "checkBox_13", nullptr},
    {Kind::check, "checkBox_17", nullptr},
    {Kind::check, "checkBox_19", nullptr},
    {Kind::slider, "horizontalSlider", nullptr},
    {Kind::fixed, nullptr, "2"},
    {Kind::combo, "comboBox_3", nullptr},
    {Kind::check, "checkBox_18", nullptr},
    {Kind::check, "checkBox_20", nullptr},
    {Kind::check, "checkBox_21", nullptr},
    {Kind::check, "checkBox_22", nullptr},
    {Kind::check, "checkBox_23", nullptr},
    {Kind::combo, "comboBox_4", nullptr},
    {Kind::combo, "comboBox_5", nullptr},
    {Kind::slider, "horizontalSlider_3", nullptr},
}};

// "m)1" belongs to ck2_2 and "m)2" to ck2: the form names them crosswise.
const std::array<SpacingCombo, 26> kSpacingCombos = {{
    {",1", "ca1"},    {",2", "ca2"},    {"#1", "cc1"},    {"#2", "cc2"},  {"&1", "cd1"},  {"&2", "cd2"},
    {"(1", "ce1"},    {"(2", "ce2"},    {")1", "cf1"},    {")2", "cf2"},  {"{1", "cg1"},  {"{2", "cg2"},
    {"}1", "ch1"},    {"}2", "ch2"},    {"[1", "ci1"},    {"[2", "ci2"},  {"]1", "cj1"},  {"]2", "cj2"},
    {"m(1", "ck1"},   {"m(2", "ck1_2"}, {"m)1", "ck2_2"}, {"m)2", "ck2"}, {"|1", "cba1"}, {"|2", "cba2"},
    {"math1", "cl1"}, {"math2", "cl2"},
}};

// Differs from default_spacing only in "(2" and ")1", which are both set to a backtick.
Json signin_default_spacing() {
    Json table = default_spacing();
    table["(2"] = "`";
    table[")1"] = "`";
    return table;
}

namespace {

// As a JSON writer that keeps non-ASCII text: the short escapes, \u00XX for
// the other control characters, every other byte as it is.
void append_quoted(std::string& out, const std::string& s) {
    static constexpr std::pair<char, const char*> kShort[] = {
        {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\b', "\\b"}, {'\f', "\\f"}};
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const char* escaped = nullptr;
        for (const auto& [plain, text] : kShort)
            if (ch == plain) escaped = text;
        // Where char is signed, the bytes of UTF-8 text are negative and would pass the test below
        // 0x20; the cast keeps them out of the escape branch.
        const auto c = static_cast<unsigned char>(ch);
        if (escaped) {
            out += escaped;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

std::string spacing_text(const Json& table) {
    std::string out = "{";
    bool first = true;
    const auto put = [&](const std::string& key, const Json& value) {
        // Leaving before the separator is written means a skipped value adds no stray comma.
        if (!value.is_string()) return;
        if (!first) out += ", ";
        first = false;
        append_quoted(out, key);
        out += ": ";
        append_quoted(out, value.get<std::string>());
    };
    if (table.is_object()) {
        for (const auto& sc : kSpacingCombos)
            if (const auto it = table.find(sc.key); it != table.end()) put(sc.key, *it);
        // The second pass writes the keys that no combo owns; the known test prevents those from
        // the first pass appearing twice.
        for (auto it = table.begin(); it != table.end(); ++it) {
            bool known = false;
            for (const auto& sc : kSpacingCombos) known = known || it.key() == sc.key;
            if (!known) put(it.key(), it.value());
        }
    }
    out += "}";
    return out;
}

// An object without any text value gives an empty table, not nullopt. For example, {"(1": 5, ")1":
// "a"} keeps only ")1".
std::optional<Json> parse_spacing(const std::string& text) {
    if (text.empty()) return std::nullopt;
    Json parsed;
    try {
        parsed = Json(tovi::parse_json(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;
    Json table = Json::object();
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        if (it.value().is_string()) table[it.key()] = it.value();
    return table;
}

}  // namespace tovi::app::options
