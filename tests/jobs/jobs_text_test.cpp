// The jobs area's rules that need no widget.
#include "app/mainwin/jobs_text.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/json.h"

namespace jobs = tovi::app::jobs;
using tovi::app::Json;

namespace {

// The expected texts are Korean literals in UTF-8, so they are decoded explicitly before being
// compared with a QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// The separators are fixed commas, so the expected texts hold on a machine of any locale.
// LLONG_MIN is in the table because its absolute value does not fit a long long: a version that
// negates first and then groups the digits would overflow there.
TEST(JobsText, ThousandsSeparatorsWhateverTheLocale) {
    const struct {
        long long n;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1024, "1,024"},
                 {-1200, "-1,200"},
                 {1234567, "1,234,567"},
                 {LLONG_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& c : cases) EXPECT_EQ(jobs::thousands(c.n), u(c.text)) << c.n;
}

// The expected numbers fit 80 per page plus 13 per 1000 bytes against 20 per page plus 2 per 1000
// bytes, with the size part rounded up. For 12 pages and 123456 bytes that is 960 + 1605 = 2565
// against 240 + 247 = 487, a saving of 2078. A rate of 50 halves the first price only: 370 becomes
// 185 while 80 stays.
TEST(JobsText, TariffComparisonInWholeNumbers) {
    const struct {
        long long pages, bytes, rate;
        const char* comparison;
        const char* saving;
    } cases[] = {
        {3, 10000, 0, "370 vs 80", "290P"},
        {3, 10000, 50, "185 vs 80", "105P"},
        {12, 123456, 0, "2,565 vs 487", "2,078P"},
        // 13 × 1000 / 1000 is exactly 13: a floating 0.013 would round it up to 14.
        {0, 1000, 0, "13 vs 2", "11P"},
        {1, 1, 0, "81 vs 21", "60P"},
    };
    for (const auto& c : cases) {
        const auto t = jobs::tariffs(c.pages, c.bytes, c.rate);
        ASSERT_TRUE(t) << c.bytes;
        EXPECT_EQ(t->comparison(), u(c.comparison)) << c.bytes << " " << c.rate;
        EXPECT_EQ(t->saving(), u(c.saving)) << c.bytes << " " << c.rate;
    }
    EXPECT_FALSE(jobs::tariffs(3, 0, 0)) << "no size, no comparison";
}

// Fifteen rows fill a page, so 15 jobs still fit page 1 and the sixteenth opens page 2. A count of
// 0 gives page 1, never page 0.
TEST(JobsText, LastPageOfFifteenRows) {
    const std::pair<long long, int> cases[] = {{0, 1}, {1, 1}, {15, 1}, {16, 2}, {30, 2}, {31, 3}};
    for (const auto& [count, page] : cases) EXPECT_EQ(jobs::last_page(count), page) << count;
}

// Row 2 only feeds the messages and 10 is the page count. Order is checked after lowering: "12-10"
// becomes "10-10" and passes, while "7-3" lies within the file and fails. The stored text keeps
// what was typed even where ranges overlap, but the total counts distinct pages, so "1-5,4-6"
// stays as it is and counts 6.
TEST(JobsText, PageRangesOfATenPageFile) {
    const struct {
        const char* typed;
        bool ok;
        const char* stored;
        long long total;  // 0: all pages
        const char* message;
    } cases[] = {
        {"", true, "", 0, ""},
        {"3", true, "3", 1, ""},
        {"2-4, 7", true, "2-4,7", 4, ""},
        {"-3", true, "1-3", 3, ""},
        {"8-", true, "8-10", 3, ""},
        {"-", true, "1-10", 10, ""},
        {"5-20", true, "5-10", 6, "2행의 파일 : 총 페이지 수에 맞게 5-10로 수정하였습니다."},
        {"15", true, "10", 1, "2행의 파일 : 최대 페이지로 수정하였습니다. '10'."},
        {"3,,5", true, "3,5", 2, ""},
        // Each page counts once, however often it is named.
        {"3,-", true, "3,1-10", 10, ""},
        {"3,3", true, "3,3", 1, ""},
        {"1-5,4-6", true, "1-5,4-6", 6, ""},
        // A start above the page count is lowered like an end, with the notice.
        {"12-10", true, "10-10", 1, "2행의 파일 : 총 페이지 수에 맞게 10-10로 수정하였습니다."},
        {"7-3", false, "", 0, "2행의 파일 : 잘못된 범위 '7-3' (시작 값이 끝 값보다 큽니다)."},
        {"5-3", false, "", 0, "2행의 파일 : 잘못된 범위 '5-3' (시작 값이 끝 값보다 큽니다)."},
        {"1-2-3", false, "", 0, "2행의 파일 : 잘못된 범위 형식 '1-2-3'."},
        {"0", false, "", 0, "2행의 파일 : 유효하지 않은 항목 '0'."},
        {"0-3", false, "", 0, "2행의 파일 : 유효하지 않은 항목 '0-3'."},
    };
    for (const auto& c : cases) {
        const jobs::PageRange r = jobs::check_page_range(u(c.typed), 10, 2);
        EXPECT_EQ(r.ok, c.ok) << c.typed;
        EXPECT_EQ(r.message, u(c.message)) << c.typed;
        // A refused range promises only its message, so text and total are not compared for it.
        if (!c.ok) continue;
        EXPECT_EQ(r.text, u(c.stored)) << c.typed;
        EXPECT_EQ(r.total, c.total) << c.typed;
    }
}

TEST(JobsText, RangeCellKeepsOnlyDigitsCommasAndHyphens) {
    const struct {
        const char* typed;
        const char* kept;
        bool changed;
    } cases[] = {{"abc12", "12", true}, {"1-3, 5", "1-3,5", true}, {"2-4,7", "2-4,7", false}, {"", "", false}};
    for (const auto& c : cases) {
        // The flag tells whether anything was dropped. A lone space counts too: "1-3, 5" comes
        // back as "1-3,5" with the flag set.
        const auto [kept, changed] = jobs::range_characters_only(u(c.typed));
        EXPECT_EQ(kept, u(c.kept)) << c.typed;
        EXPECT_EQ(changed, c.changed) << c.typed;
    }
}

// A result whose written-out text is exactly `chars` characters long, with `pages` pages.
Json result_of_length(long long chars, int pages) {
    Json doc = {{"pages", Json::array()}, {"t", ""}};
    for (int i = 0; i < pages; ++i) doc["pages"].push_back(i);
    // The base is measured with an empty "t", so each added 'a' lengthens the text by exactly one
    // character. The wanted length must not be below the base, or the difference turns negative
    // and the cast makes it huge.
    const long long base = jobs::estimate_length(doc.dump());
    doc["t"] = std::string(static_cast<size_t>(chars - base), 'a');
    return doc;
}

// The table works at 1300 characters a second. 130000 characters give 100 s, shown as one whole
// minute; pages 1 to 5 of 10 take half of that, 50 s, and are shown in seconds because they stay
// under a minute.
TEST(JobsText, EstimateFromTheWrittenOutResult) {
    const std::string tail = " 정도 작업시간 소요 예정 입니다. 컴퓨터 환경에 따라 달라질 수 있습니다.";
    const struct {
        long long chars;
        int pages;
        long long start, end;
        const char* text;
    } cases[] = {
        {100 * 1300, 10, 1, 0, "약 1분"},   // 100 s
        {20 * 1300, 1, 1, 0, "약 20초"},    // 20 s
        {100 * 1300, 10, 1, 5, "약 50초"},  // half the pages
        {100 * 1300, 10, 1, 40, "약 1분"},  // an end past the last page means the last page
        {600 * 1300, 10, 0, 0, "약 10분"},  // an empty start means page 1
    };
    for (const auto& c : cases) {
        const Json doc = result_of_length(c.chars, c.pages);
        const auto text = jobs::estimate_text(doc, doc.dump(), c.start, c.end);
        ASSERT_TRUE(text) << c.chars;
        EXPECT_EQ(text->toStdString(), c.text + tail);
    }
}

TEST(JobsText, NoEstimateWithoutPagesOrForAnEmptyRange) {
    EXPECT_FALSE(jobs::estimate_text(Json::object(), "{}", 1, 0)) << "an image job's result";
    EXPECT_FALSE(jobs::estimate_text(Json{{"pages", "x"}}, R"({"pages":"x"})", 1, 0));
    EXPECT_FALSE(jobs::estimate_text(Json{{"pages", Json::array()}}, R"({"pages":[]})", 1, 0))
        << "no page to divide by";
    const Json doc = result_of_length(13000, 10);
    EXPECT_FALSE(jobs::estimate_text(doc, doc.dump(), 5, 3)) << "start after end";
}

// The length is that of the text with a space after each comma and colon, whatever spacing the raw
// text has. Numbers keep their spelling, so 2.50 counts four characters and is not shortened to
// 2.5. Control characters stay escaped.
TEST(JobsText, LengthCountsCharactersWithWideSeparatorsAndNumbersAsWritten) {
    const struct {
        const char* raw;
        const char* written;
    } cases[] = {
        {R"({"a":[1,2.50,1e5],"n":null,"t":true})", R"({"a": [1, 2.50, 1e5], "n": null, "t": true})"},
        {"{ \"수\" : \"x\\\"y\" }", R"({"수": "x\"y"})"},
        // Escaped non-ASCII comes out as the character itself, a pair as one.
        {R"(["\u00e9\ud83d\ude00\/"])", "[\"é😀/\"]"},
        {R"(["\u0001\n"])", R"(["\u0001\n"])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobs::estimate_length(c.raw), static_cast<long long>(QString::fromUtf8(c.written).toUcs4().size()))
            << c.raw;
}

TEST(JobsText, SummaryNamesFiveAndCountsTheRest) {
    QStringList failed;
    for (int i = 1; i <= 7; ++i) failed << QStringLiteral("f%1.pdf (해독 중)").arg(i);
    const QString text = jobs::summary_text({u("a.pdf"), u("b.pdf")}, failed);
    EXPECT_EQ(
        text,
        u("성공적으로 처리된 파일 (2개):\na.pdf\nb.pdf\n\n처리 실패한 파일 (7개):\n"
          "f1.pdf (해독 중)\nf2.pdf (해독 중)\nf3.pdf (해독 중)\nf4.pdf (해독 중)\nf5.pdf (해독 중)\n... 외 2개"));
    // With nothing succeeded, the first section and the blank line after it disappear altogether.
    EXPECT_EQ(jobs::summary_text({}, {u("x.pdf (처리 오류)")}), u("처리 실패한 파일 (1개):\nx.pdf (처리 오류)"));
}

// Each value lands inside a double-quoted attribute, so a bare quote in an id or password would
// end the attribute early and post a cut value. The samples hold the characters that HTML treats
// specially.
TEST(JobsText, PagesEscapeEveryValue) {
    const QString page = jobs::scan_page(u("https://site.example"), u("kim\"<b>"), 1001, u("p\"&<'>w"));
    EXPECT_TRUE(page.contains(u("name=\"pw\" value=\"p&quot;&amp;&lt;&#x27;&gt;w\""))) << page.toStdString();
    EXPECT_TRUE(page.contains(u("name=\"id\" value=\"kim&quot;&lt;b&gt;\"")));
    EXPECT_TRUE(page.contains(u("action=\"https://site.example/pwah/index.php\"")));
    EXPECT_TRUE(page.contains(u("<meta charset=\"UTF-8\">")));
    const QString pay = jobs::payment_page(u("https://site.example"), u("purchase"), u("kim"), 1001);
    EXPECT_TRUE(pay.contains(u("action=\"https://site.example/usr/?page=purchase\"")));
    EXPECT_TRUE(pay.contains(u("name=\"member_id\" value=\"1001\"")));
    EXPECT_FALSE(pay.contains(u("name=\"pw\""))) << "the payment page carries no password";
    // Only the line break tag survives as markup. A file name in angle brackets is escaped and so
    // shows as text instead of vanishing as an unknown tag.
    EXPECT_EQ(jobs::rich_keeping_breaks(u("<br><오류>.pdf 업로드")), u("<br>&lt;오류&gt;.pdf 업로드"));
}

}  // namespace
