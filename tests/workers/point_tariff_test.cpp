/*
 * Checks the point charge of a job and the text of the upload options against fixed expected
 * values. The tariff rows go to point_tariff together with kToday, so the outcome does not depend
 * on the real date. The options are compared as whole strings, which makes the order of the keys
 * part of the test.
 */
#include "engine/workers/point_tariff.h"

#include <gtest/gtest.h>

#include "engine/workers/upClass.h"

namespace tovi {
namespace {

const std::string kToday = "2026-12-26";
const std::string kMember = "2027-01-31";
const std::string kNone = "1977-05-16";

struct Case {
    const char* name;
    long long pages, bytes;
    bool lite;
    std::string member_class, end;
    long long points;
};

TEST(PointTariff, WorkedExamples) {
    // The member price is 20 a page plus 2 per 1,000 bytes, rounded up: 501 bytes give 1.002, so
    // 2, and 22 in all. The other price is half of 80 a page plus 13 per 1,000 bytes, rounded up:
    // 1,001 bytes give 14, and 94 / 2 = 47.
    const Case cases[] = {
        {"normal member, 3 pages, 10,000 bytes", 3, 10000, false, "", kMember, 80},
        {"normal other price, same job", 3, 10000, false, "", kNone, 185},
        {"other price, odd sum loses half a point", 1, 1000, false, "", kNone, 46},
        {"other price, 1,001 bytes", 1, 1001, false, "", kNone, 47},
        {"member, 500 bytes", 1, 500, false, "", kMember, 21},
        {"member, 501 bytes", 1, 501, false, "", kMember, 22},
        {"member, 0 bytes", 1, 0, false, "", kMember, 20},
        {"lite member, 5 pages", 5, 123456, true, "", kMember, 150},
        {"lite other price, 5 pages", 5, 123456, true, "", kNone, 400},
        {"membership ends today", 1, 0, false, "", kToday, 20},
        {"membership ended yesterday", 1, 0, false, "", "2026-12-25", 40},
        {"partner class pays nothing", 9, 99999, false, "루미셈정회원", kNone, 0},
        {"partner class in lite mode", 9, 0, true, "루미셈정회원", kMember, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(point_tariff({c.pages, c.bytes, c.lite, c.member_class, c.end, kToday}), c.points);
    }
}

TEST(UploadOptions, KeysInTheServiceOrder) {
    // Left without its closing brace so that the expectations can end it with or without
    // page_ranges.
    const std::string base =
        R"({"conversion_formats":{"docx":false,"tex.zip":false},"math_inline_delimiters":["$","$"],)"
        R"("enable_tables_fallback":true,"numbers_default_to_math":true,"rm_spaces":true,)"
        R"("include_chemistry_as_image":true,"include_smiles":false)";
    EXPECT_EQ(upClass::options_json(""), base + "}");
    EXPECT_EQ(upClass::options_json("1-3,5"), base + R"(,"page_ranges":"1-3,5"})");
}

}  // namespace
}  // namespace tovi
