// Realistic OCR results and the groups each must give. The expected groups
// live beside each fixture as <name>.groups.json; after a deliberate change
// of behaviour, rewrite them with scripts/accept-golden.sh and review the diff.

#include <gtest/gtest.h>

#include "engine/result/ocr_json.h"
#include "tests/support/golden.h"
#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// TOVI_TEST_DATA has to be defined when this is compiled. The closing slash lets file names be
// appended directly.
const std::string kDir = std::string(TOVI_TEST_DATA) + "/ocr/";

// The name serves twice, for the <name>.json read and the <name>.groups.json compared. The other
// fields go to make_worker and, in this order, to json변환_문서.
struct Fixture {
    const char* name;
    WorkerOptions worker;
    int 시작, 끝, 미주;
    const char* 단;
};

// Flattens the lists under each key into one array. Every entry repeats its key, and the order is
// kept, so a group that merely moves also shows up as a difference.
Json describe(const result::Conversion& c) {
    Json groups = Json::array();
    for (const auto& [key, list] : c.first) {
        for (const auto& g : list) {
            groups.push_back({{"key", key}, {"tab", g.tab}, {"page", g.page}, {"text", u8(g.text)}});
        }
    }
    return {{"예측단", c.second}, {"groups", groups}};
}

void compare_or_accept(const std::string& golden_path, const Json& got) {
    // When accept_golden returns true nothing is compared, so such a run says nothing about
    // whether the result is right.
    if (accept_golden(golden_path, got.dump(2) + "\n")) return;
    const Json want = Json::parse(read_file(golden_path));
    EXPECT_EQ(got["예측단"], want["예측단"]) << golden_path;
    // The loop uses the same index on both arrays, so unequal counts must stop here.
    ASSERT_EQ(got["groups"].size(), want["groups"].size()) << golden_path;
    for (size_t i = 0; i < want["groups"].size(); ++i) {
        const Json& g = got["groups"][i];
        const Json& w = want["groups"][i];
        // Key, tab and page are compared along with the text; the tokens are added only to make a
        // difference in the text easier to read.
        EXPECT_EQ(g, w) << golden_path << " group " << i << "\n got:  " << show(tokens(g["text"].get<std::string>()))
                        << "\n want: " << show(tokens(w["text"].get<std::string>()));
    }
}

}  // namespace

TEST(Fixtures, PageResultsGiveTheirGroups) {
    const Clients image_host = with_picture_prefix(offline_clients(), "images.ocr.example");
    const Fixture fixtures[] = {
        {"two_column_exam", {.sp = 3, .손글 = true}, 0, 2, 1, "2"},
        {"one_column_workbook", {.sp = 3, .oen = true, .작페 = true}, 0, 3, 0, "2"},
        // A picture link only in text_display, a table with its columns, rows and cells as lines.
        {"figure_and_table_page", {.sp = 3}, 0, 1, 1, "2"},
    };
    for (const auto& f : fixtures) {
        auto w = make_worker(f.worker, image_host);
        const Json doc = result::parse_result_json(read_file(kDir + f.name + ".json"));
        compare_or_accept(kDir + f.name + ".groups.json",
                          describe(w->json변환_문서(doc, f.시작, f.끝, f.미주, f.단, 10)));
    }
}

TEST(Fixtures, ImageModeResultGivesItsText) {
    auto w = make_worker();
    const Json doc = result::parse_result_json(read_file(kDir + "image_job.json"));
    const auto [text, one] = w->json이미지변환_문서(doc, "1");
    EXPECT_EQ(one, 1);
    // Image mode gives one text instead of groups. It is wrapped as a single group without key,
    // tab or page so that the same comparison can serve.
    compare_or_accept(kDir + "image_job.groups.json",
                      Json{{"예측단", one}, {"groups", Json::array({{{"text", u8(text)}}})}});
}
