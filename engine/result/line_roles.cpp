/*
 * Decides which OCR lines give text of their own and where that text comes from. line_source falls
 * back to picture links when the text is blank. table_parts links each line to a parent, cuts the
 * cycles among them, then climbs from each line until it meets a table, a line without a parent or
 * a line already settled. The climb is sure to end only because the cycles are cut first.
 */
#include "engine/result/line_roles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/equation/bracket.h"
#include "engine/result/markup.h"

namespace tovi::result {
namespace {

constexpr TextView kLinkOpen = U"![](";

// Ids may be texts or numbers; anything else names no line.
std::optional<std::string> id_key(const Json& line, const char* name) {
    if (!line.is_object()) return std::nullopt;
    const auto it = line.find(name);
    if (it == line.end() || !(it->is_string() || it->is_number())) return std::nullopt;
    // The dump keeps the quotes of a text, so the id "7" and the number 7 are different keys.
    return it->dump();
}

bool is_typed_table(const Json& line) {
    if (!line.is_object()) return false;
    const auto type = line.find("type");
    const auto text = line.find("text");
    return type != line.end() && type->is_string() && *type == "table" && text != line.end() && text->is_string() &&
           contains(u32(text->get_ref<const std::string&>()), markup::kTabular);
}

}  // namespace

Text display_text(const Json& line) {
    if (!line.is_object()) return Text();
    const auto it = line.find("text_display");
    if (it == line.end() || !it->is_string()) return Text();
    return u32(it->get_ref<const std::string&>());
}

Text line_source(const Text& text, const Json& line) {
    if (!strip(text).empty()) return text;
    const Text display = display_text(line);
    Text links;
    for (Pos p = find(display, kLinkOpen); p >= 0; p = find(display, kLinkOpen, p + 1)) {
        // p + 3 is the "(" at the end of "![](", where the bracket matching has to start.
        const Pos e = 괄호(display, U"(", U")", p + 3);
        links += slice(display, p, e);
        // With the loop's own p + 1 the search goes on right behind this link.
        p = e - 1;
    }
    return links.empty() ? text : links;
}

std::vector<bool> table_parts(const Json& lines, const std::vector<bool>& kept) {
    const size_t n = lines.size();
    std::vector<bool> parts(n, false);
    std::vector<bool> table(n, false);
    bool any_table = false;
    for (size_t i = 0; i < n; ++i) {
        table[i] = kept[i] && is_typed_table(lines[i]);
        any_table = any_table || table[i];
    }
    if (!any_table) return parts;
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < n; ++i) {
        // When an id is repeated, emplace keeps the first line that has it.
        if (auto k = id_key(lines[i], "id")) index.emplace(*k, i);
    }

    // Each line's parent: its "parent_id", else the line that lists it
    // among its "children_ids".
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> parent(n, kNone);
    for (size_t i = 0; i < n; ++i) {
        if (auto k = id_key(lines[i], "parent_id")) {
            // A line that names itself or an unknown id stays without a parent here.
            if (auto it = index.find(*k); it != index.end() && it->second != i) parent[i] = it->second;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const Json& line = lines[i];
        if (!line.is_object()) continue;
        const auto children = line.find("children_ids");
        if (children == line.end() || !children->is_array()) continue;
        for (const Json& c : *children) {
            if (!(c.is_string() || c.is_number())) continue;
            // The lists only fill gaps: a parent already found, from "parent_id" or an earlier
            // list, is not replaced.
            if (auto it = index.find(c.dump()); it != index.end() && it->second != i && parent[it->second] == kNone)
                parent[it->second] = i;
        }
    }

    // Lines on a cycle of parents have no parent: text typed twice is
    // better than a table lost.
    std::vector<unsigned char> seen(n, 0);  // 1 on the current walk, 2 settled
    std::vector<size_t> walk;
    std::vector<size_t> cyclic;
    for (size_t i = 0; i < n; ++i) {
        walk.clear();
        size_t at = i;
        while (at != kNone && seen[at] == 0) {
            seen[at] = 1;
            walk.push_back(at);
            at = parent[at];
        }
        if (at != kNone && seen[at] == 1)
            cyclic.insert(cyclic.end(), std::find(walk.begin(), walk.end(), at), walk.end());
        for (size_t w : walk) seen[w] = 2;
    }
    for (size_t c : cyclic) parent[c] = kNone;

    // A line lies under a table when one of its ancestors is one; each line
    // is settled once.
    std::vector<signed char> under(n, -1);
    for (size_t i = 0; i < n; ++i) {
        walk.clear();
        size_t at = i;
        signed char value = 0;
        while (under[at] < 0) {
            walk.push_back(at);
            const size_t up = parent[at];
            if (up == kNone) break;
            if (table[up]) {
                value = 1;
                break;
            }
            at = up;
        }
        // For a table 0, its row 1 and a cell 2 under that row, the row is settled as 1 by its
        // parent; the cell's climb then stops at the row and takes over its value.
        if (under[at] >= 0) value = under[at];
        for (size_t w : walk) under[w] = value;
    }
    for (size_t i = 0; i < n; ++i) parts[i] = under[i] == 1;
    return parts;
}

}  // namespace tovi::result
