#include "engine/core/json.h"

#include <utility>
#include <vector>

namespace tovi {
namespace {

// Nesting depth of the text, scanned before parsing: strings are skipped so
// that brackets inside them do not count. Stops at the first level beyond
// `limit`.
bool nesting_within(std::string_view bytes, std::size_t limit, std::size_t& at) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) {
                    at = i;
                    return false;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

std::string json_excerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Back off continuation bytes so that no character is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string json_value_excerpt(const Json& value, std::size_t limit) {
    return json_excerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace), limit);
}

Json parse_json(std::string_view bytes, std::size_t max_depth) {
    std::size_t at = 0;
    if (!nesting_within(bytes, max_depth, at)) {
        throw JsonError("JSON이 너무 깊게 중첩되어 있습니다 (" + std::to_string(max_depth) + "단계 초과, 위치 " +
                        std::to_string(at) + ")");
    }
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& e) {
        // The parser's text may quote a whole token of the input.
        throw JsonError("JSON 형식이 아닙니다 (위치 " + std::to_string(e.byte) + "): " + json_excerpt(e.what()));
    } catch (const Json::exception& e) {
        throw JsonError(std::string("JSON을 읽을 수 없습니다: ") + json_excerpt(e.what()));
    }
}

std::size_t json_depth(const Json& value) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> todo{{&value, 0}};
    while (!todo.empty()) {
        const auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        const std::size_t here = depth + 1;
        if (here > deepest) deepest = here;
        for (const Json& child : *v) {
            if (child.is_structured()) todo.emplace_back(&child, here);
        }
    }
    return deepest;
}

void check_json_depth(const Json& value, std::string_view what, std::size_t max_depth) {
    if (json_depth(value) > max_depth) {
        throw JsonError(std::string(what) + ": JSON이 너무 깊게 중첩되어 있습니다 (" + std::to_string(max_depth) +
                        "단계 초과)");
    }
}

}  // namespace tovi
