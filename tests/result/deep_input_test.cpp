// Result files nested too deeply, read from bytes or handed in as a parsed
// copy, fail the conversion with a short text instead of exhausting the
// worker's stack.
#include <gtest/gtest.h>

#include "engine/result/ocr_json.h"
#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

std::string conversion_failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const result::ConversionError& e) {
        return e.what();
    }
    return "";
}

// {"pages": [{"lines": [[[...]]]}]} with `depth` levels in all.
Json deep_pages(int depth) {
    Json inner = Json::array();
    for (int i = 0; i < depth; ++i) inner = Json::array({std::move(inner)});
    return Json{{"pages", Json::array({Json{{"page", 1}, {"page_width", 1000}, {"lines", std::move(inner)}}})}};
}

}  // namespace

TEST(DeepResult, EveryWayInFailsWithAShortText) {
    auto w = make_worker();
    const std::string bytes = "{\"pages\": " + std::string(200 * 1024, '[');
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"result file bytes", [&] { result::parse_result_json(bytes); }, "결과 파일이 JSON 형식이 아닙니다"},
        {"a parsed copy on the page road", [&] { w->json변환_문서(deep_pages(3000), 0, 1, 0, "2", 10); },
         "너무 깊게 중첩"},
        {"a parsed copy on the image road",
         [&] {
             w->json이미지변환_문서(Json{{"text", deep_pages(3000)}}, "1");
         },
         "너무 깊게 중첩"},
    };
    for (const auto& c : cases) {
        const std::string failure = conversion_failure(c.run);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
        EXPECT_LT(failure.size(), 300u) << c.name;
    }
    // At the limit the document is read; what it holds is then judged as usual.
    EXPECT_NO_THROW(result::parse_result_json(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')));
}

TEST(DeepResult, ABadValueIsQuotedShort) {
    auto w = make_worker();
    const Json doc = document({page(1, 1000, {line(Json::array({std::string(100000, 'x')}), 12, 0, 10, 10, 300, 20)})});
    const std::string failure = conversion_failure([&] { w->json변환_문서(doc, 0, 1, 0, "2", 10); });
    EXPECT_NE(failure.find("'text' 항목이 글이 아닙니다: [\"xxx"), std::string::npos) << failure.substr(0, 200);
    EXPECT_LT(failure.size(), 300u);
}
