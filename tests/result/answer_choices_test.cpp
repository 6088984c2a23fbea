/*
 * Runs format_answer_choices on texts with numbered choices and compares the whole result. When
 * (1) to (5) stand in order outside mathematics they become ① to ⑤ with layout marks, which differ
 * with the oen option; otherwise the numbers keep their parentheses. The second test drives the
 * repeated removal of "\p" to its limit and reads from a recording gateway what the worker
 * reported.
 */
#include <gtest/gtest.h>

#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// In the raw literals \p and \n are a backslash and a letter, not control characters. Only want
// passes through md(), so its shorthand is not available in the input.
struct ChoiceCase {
    const char* name;
    bool oen;
    const char* in;
    const char* want;  // md(): ⇥ is a TAB
};

}  // namespace

TEST(FormatAnswerChoices, ChoiceFormsAndMathGuard) {
    // In the plain rows case the input breaks its rows before (3) and (5). Those breaks turn into
    // \::보기 and a TAB, while ② and ④, which follow the four colons, get a TAB alone.
    const ChoiceCase cases[] = {
        {"one per line", false, R"((1) a\p(2) b\p(3) c\p(4) d\p(5) e)", R"(\n① a\p② b\p③ c\p④ d\p⑤ e)"},
        {"rows", false, R"((1) a::::(2) b\p(3) c::::(4) d\p(5) e)",
         R"(\n\::보기① a::::⇥② b\::보기⇥③ c::::⇥④ d\::보기⇥⑤ e)"},
        {"rows with oen", true, R"((1) a::::(2) b\p(3) c::::(4) d\p(5) e)",
         R"(\::보기① a\t② b\p\::보기③ c\t\::보기④ d\p⑤ e)"},
        {"oen: double paragraph marks merge, each starts a choice line", true, R"((1) a\n\n(2) b\n(3) c (4) d (5) e)",
         R"(\::보기① a\n\::보기② b\n\::보기\::보기③ c \::보기④ d ⑤ e)"},
        {"a number inside math is no choice; the tail starts at the last (1)", false,
         R"($f(1)=3$ 일 때 (1) 2 (2) 3 (3) 4 (4) 5 (5) 6)", R"($f(1)=3$ 일 때 \n① 2 \p② 3 \p③ 4 \p④ 5 \p⑤ 6)"},
        {"four numbers only: unchanged but for spaced forms", false, R"(( 1 ) a (2) b (3) c (4) d)",
         R"((1) a (2) b (3) c (4) d)"},
        {"out of order: no layout", false, R"((1) a (3) b (2) c (4) d (5) e)", R"((1) a (3) b (2) c (4) d (5) e)"},
        {"a number inside a display counts as inside", false, R"(\[ (3) \] (1) a (2) b (4) d (5) e)",
         R"(\[ (3) \] (1) a (2) b (4) d (5) e)"},
        {"after a closed display it counts again", false, R"(\[ x \] (1) a (2) b (3) c (4) d (5) e)",
         R"(\[ x \] \n① a \p② b \p③ c \p④ d \p⑤ e)"},
        {"line breaks inside equations of the tail stay", false, R"((1) $\pi$\p(2) $\phi$\p(3) c\p(4) d\p(5) e)",
         R"(\n① $\pi$\p② $\phi$\p③ c\p④ d\p⑤ e)"},
        {"oen: paragraph marks inside equations stay", true, R"((1) $a \neq b$\n(2) b (3) c (4) d (5) e)",
         R"(\::보기① $a \neq b$\n\::보기② b \::보기③ c \::보기④ d ⑤ e)"},
    };
    for (const auto& c : cases) {
        // A new worker for each case, as oen is set when it is made and nothing should carry over.
        auto w = make_worker({.oen = c.oen});
        const Text got = w->format_answer_choices(u32(c.in));
        EXPECT_EQ(got, md(c.want)) << c.name << "\n got: " << show(tokens(got));
    }
}

TEST(FormatAnswerChoices, RunawayRemovalStopsAfterHundredPassesAndReportsOnce) {
    // Each pass deletes the "\p" where a backslash run meets a run of "p",
    // which forms the next one: n levels need n passes.
    auto nested = [](int n) { return std::u32string(n, U'\\') + std::u32string(n, U'p'); };
    // With two levels, "\\pp" loses its middle pair and leaves "\p" for the second pass. So 100
    // levels just fit into a hundred passes and bring no report, while 101 and 150 leave 1 and 50
    // levels and bring one report each, however much remains.
    struct Case {
        int levels;
        size_t reports;
    } cases[] = {{100, 0}, {101, 1}, {150, 1}};
    for (const auto& c : cases) {
        // The gateway records the reports instead of sending them.
        const auto gateway = std::make_shared<RecordingGateway>();
        auto w = make_worker({.pdfid = "job-77"}, with_gateway(offline_clients(), gateway));
        const Text got = w->format_answer_choices(U"(1) a (2) b (3) c (4) d (5) e " + nested(c.levels));
        // The worker's own job-path query comes first; the rest are reports.
        auto reports = gateway->queries();
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(reports.front().sql.find("태그토비토비노트작업목록"), std::string::npos);
        reports.erase(reports.begin());
        // Asserted, because reports[0] is read below.
        ASSERT_EQ(reports.size(), c.reports) << c.levels;
        if (c.reports) {
            EXPECT_EQ(reports[0].sql, "INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)");
            EXPECT_EQ(reports[0].params, Json::array({"job-77", "1"}));
        }
        // A hundred passes took a hundred levels off the nested run.
        EXPECT_TRUE(ends_with(got, U"⑤ e " + nested(std::max(0, c.levels - 100)))) << c.levels;
        // Reaching the limit ends the removal, not the formatting: the choices must still be laid
        // out.
        EXPECT_TRUE(starts_with(got, md(R"(\n① a \p② b)"))) << c.levels;
    }
}
