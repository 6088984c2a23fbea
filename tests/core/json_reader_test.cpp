#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/core/json.h"

namespace {

using tovi::Json;

std::string many_members(int n, const char* prefix) {
    std::string text = "{";
    for (int i = 0; i < n; ++i) {
        if (i) text += ',';
        text += "\"" + std::string(prefix) + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

}  // namespace

// The reader gives what Json::parse gives: members in file order, a repeated
// name at its first place with its last value, numbers of the kind written.
TEST(JsonReader, SameValueAsTheLibraryParser) {
    const char* cases[] = {
        R"({"b": 1, "a": 1654.0, "c": 1654, "b": 2})",
        R"([{"z": [1, {"y": null, "x": true}], "z": "again"}, -3, 18446744073709551615, "텍스트\u0041", []])",
        R"({"": {}, "k": [[], {}], "k": {"n": 1e308}})",
        "\"just text\"",
        "  42  ",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Json got = tovi::parse_json(text);
        const Json want = Json::parse(text);
        EXPECT_EQ(got.dump(), want.dump());
        EXPECT_EQ(got, want);
    }
    const Json doc = tovi::parse_json(R"({"b": 1, "a": 2, "b": 3})");
    EXPECT_EQ(doc.dump(), R"({"b":3,"a":2})");
    EXPECT_TRUE(tovi::parse_json("1654.0").is_number_float());
    EXPECT_TRUE(tovi::parse_json("1654").is_number_integer());
}

TEST(JsonReader, BadTextFailsWithThePosition) {
    for (const char* text : {"{\"a\": }", "[1, 2", "{} x", ""}) {
        SCOPED_TRACE(text);
        try {
            tovi::parse_json(text);
            ADD_FAILURE() << "no failure";
        } catch (const tovi::JsonError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("JSON 형식이 아닙니다 (위치 ", 0), 0u) << e.what();
        }
    }
}

// Objects with many members: each member was inserted through a linear search
// of the members before it (an 80,000-member reply took minutes).
TEST(JsonReader, ManyMembersParseInLinearTime) {
    const std::string text = "[" + many_members(100000, "k") + "," + many_members(100000, "j") + "]";
    const auto start = std::chrono::steady_clock::now();
    const Json doc = tovi::parse_json(text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(doc[0].size(), 100000u);
    EXPECT_EQ(doc[1].begin().key(), "j0");
    EXPECT_EQ(doc[1].back(), 99999);
    EXPECT_LT(seconds, 5.0);
}
