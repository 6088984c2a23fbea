// The reader of outside JSON: nesting limit, short error texts, and the
// depth of documents built in memory.
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <string>

using tovi::Json;
using tovi::JsonError;

namespace {

// Gives `depth` opening brackets followed at once by as many closing ones: nested(3) is "[[[]]]",
// whose innermost array is empty.
std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

// `depth` objects {"a": {"a": ... 1 ...}}.
std::string nested_objects(std::size_t depth) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(depth, '}');
    return s;
}

// The message of the JsonError, or an empty text when the bytes were read. Other exception types
// are not caught here and fail the test that called it.
std::string failure_of(std::string_view bytes) {
    try {
        tovi::parse_json(bytes);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ParseJson, NestingUpToTheLimitIsReadDeeperIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"arrays at the limit", nested(tovi::kMaxJsonDepth), true},
        {"arrays one deeper", nested(tovi::kMaxJsonDepth + 1), false},
        {"objects at the limit", nested_objects(tovi::kMaxJsonDepth), true},
        {"objects one deeper", nested_objects(tovi::kMaxJsonDepth + 1), false},
        {"brackets inside a text do not count", "[\"" + std::string(5000, '[') + "\"]", true},
        {"an escaped quote does not end the text", "[\"\\\"" + std::string(5000, '{') + "\"]", true},
        {"a 200 KB reply of open brackets", std::string(200 * 1024, '['), false},
        {"mixed nesting past the limit", "{\"pages\": [" + nested(tovi::kMaxJsonDepth) + "]}", false},
    };
    for (const auto& c : cases) {
        const std::string failure = failure_of(c.bytes);
        EXPECT_EQ(failure.empty(), c.ok) << c.name << ": " << failure;
        if (!c.ok) {
            // Unclosed brackets are also a syntax error, so a refusal alone proves little: the
            // message has to name the nesting as its cause.
            EXPECT_NE(failure.find("너무 깊게 중첩"), std::string::npos) << c.name << ": " << failure;
        }
    }
}

TEST(ParseJson, ErrorsQuoteOnlyAShortExcerpt) {
    // One long bad token: the parser's own text would quote all of it.
    const std::string long_token = "[" + std::string(100000, 'x') + "]";
    const std::string failure = failure_of(long_token);
    EXPECT_NE(failure.find("JSON 형식이 아닙니다"), std::string::npos) << failure;
    // size() counts bytes, so the three bytes of each Hangul letter in the message count towards
    // the 300 as well.
    EXPECT_LT(failure.size(), 300u);
    EXPECT_LT(failure_of(std::string(1 << 20, '[')).size(), 300u);
    EXPECT_EQ(tovi::parse_json(R"({"b": 1, "a": [1.0, "가"]})").dump(), R"({"b":1,"a":[1.0,"가"]})");
}

TEST(JsonExcerpt, CutsAtACharacterBoundary) {
    EXPECT_EQ(tovi::json_excerpt("short"), "short");
    // 3-byte characters: a cut at 4 bytes backs off to the first character.
    EXPECT_EQ(tovi::json_excerpt(std::string("가나다"), 4), "가...");
    // The excerpt is cut from the value as JSON text, so its opening quote takes one of the 10
    // bytes and nine letters remain.
    EXPECT_EQ(tovi::json_value_excerpt(Json(std::string(1000, 'a')), 10), "\"aaaaaaaaa...");
}

TEST(JsonDepth, DocumentsBuiltInMemoryAreMeasuredWithoutRecursion) {
    EXPECT_EQ(tovi::json_depth(Json(1)), 0u);
    // An empty container counts as a level: the outer object is 1, the array under "a" 2, the
    // object in it 3 and the empty array under "b" 4.
    EXPECT_EQ(tovi::json_depth(Json::parse(R"({"a": [1, {"b": []}], "c": {}})")), 4u);
    Json deep = Json::array();
    // Each pass wraps the document so far in one more array. The empty array it starts from counts
    // 1, so 100,000 passes give 100,001.
    for (int i = 0; i < 100000; ++i) deep = Json::array({std::move(deep)});
    EXPECT_EQ(tovi::json_depth(deep), 100001u);
    EXPECT_THROW(tovi::check_json_depth(deep, "문서"), JsonError);
    EXPECT_NO_THROW(tovi::check_json_depth(Json::parse(nested(tovi::kMaxJsonDepth)), "문서"));
}
