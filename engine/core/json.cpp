#include "engine/core/json.h"

#include <string>
#include <unordered_map>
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

// Builds the document from the parser's events. Json's own builder inserts
// each member through the ordered map's linear search, so an object of n
// members cost n² steps; here each object's members are gathered with a hash
// index and moved into the ordered map once, in file order. A repeated name
// keeps its first place and takes its last value, as with Json::parse.
class OrderedBuilder {
public:
    using Sax = nlohmann::json_sax<Json>;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
    bool string(std::string& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        frames_.emplace_back(true);
        return true;
    }
    bool key(std::string& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        Json object(Json::value_t::object);
        // The ordered map is a vector underneath: appending there skips its search.
        auto& members =
            static_cast<std::vector<std::pair<const std::string, Json>>&>(object.get_ref<Json::object_t&>());
        members.reserve(f.members.size());
        for (auto& [k, v] : f.members) members.emplace_back(std::move(k), std::move(v));
        return put(std::move(object));
    }
    bool start_array(std::size_t) {
        frames_.emplace_back(false);
        return true;
    }
    bool end_array() {
        Json array = std::move(frames_.back().array);
        frames_.pop_back();
        return put(std::move(array));
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        error_at_ = position;
        error_ = e.what();
        return false;
    }

    Json take() { return std::move(root_); }
    std::size_t error_at() const { return error_at_; }
    const std::string& error() const { return error_; }

private:
    struct Frame {
        explicit Frame(bool object) : is_object(object) {
            if (!object) array = Json::array();
        }
        bool is_object;
        Json array;
        std::vector<std::pair<std::string, Json>> members;
        std::unordered_map<std::string, std::size_t> index;
        std::string key;
    };

    bool put(Json&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& f = frames_.back();
        if (!f.is_object) {
            f.array.get_ref<Json::array_t&>().push_back(std::move(v));
            return true;
        }
        const auto [at, fresh] = f.index.try_emplace(f.key, f.members.size());
        if (fresh)
            f.members.emplace_back(std::move(f.key), std::move(v));
        else
            f.members[at->second].second = std::move(v);
        return true;
    }

    std::vector<Frame> frames_;
    Json root_;
    std::size_t error_at_ = 0;
    std::string error_;
};

Json parse_ordered(std::string_view bytes) {
    OrderedBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const Json::exception& e) {
        throw JsonError(std::string("JSON을 읽을 수 없습니다: ") + json_excerpt(e.what()));
    }
    if (!ok) {
        // The parser's text may quote a whole token of the input.
        throw JsonError("JSON 형식이 아닙니다 (위치 " + std::to_string(builder.error_at()) +
                        "): " + json_excerpt(builder.error()));
    }
    return builder.take();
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
    return parse_ordered(bytes);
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
