#include <gtest/gtest.h>

#include <chrono>

#include "engine/equation/text_phases.h"
#include "engine/services/core_state.h"
#include "tests/support/core_state.h"
#include "tests/support/equation_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

class Lite : public EquationFixture {
protected:
    Lite() { core::set_lite_mode(true); }
    ~Lite() override { tovi::test::reset_core_state(); }
};

}  // namespace

TEST_F(Lite, EmptyTableFlattening) {
    struct Case {
        const char32_t* in;
        const char32_t* want;
    };
    const Case cases[] = {
        {U"$x+\\frac{1}{2}$", U"x+1/2"},
        {U"\\frac{\\frac{1}{2}}{3}", U"1/2/3"},
        {U"\\frac{1", U"frac1"},
        {U"\\frac{1}", U"frac1"},  // the numerator closes at the very end: no fraction
        // the step stops at a fraction it cannot close; earlier ones are done
        {U"\\frac{a}{b}+\\frac{c+\\frac{d}{e}", U"a/b+fracc+fracde"},
        {U"\\괄1x\\괄2", U"{x}"},
        {U"5`딸`", U"5$"},
        {U"\\alpha", U"alpha"},
        {U"a\\\\b", U"ab"},
        {U"\\dfrac{1}{2}", U"dfrac12"},
        {U"가나다 abc", U"가나다 abc"},
        {U"", U""},
    };
    auto w = worker();
    for (const auto& c : cases) EXPECT_EQ(w->수식처리_lite(c.in), c.want) << u8(c.in);
}

// The fraction step has the normal mode's pass limit: a run of 1 MB with
// ninety thousand fractions took minutes, as every pass costs the whole text.
TEST_F(Lite, FractionStepStopsAfterThePassLimit) {
    Text many;
    const int n = 20000;
    for (int i = 0; i < n; ++i) many += U"\\frac{1}{2}";
    auto w = worker();
    const auto start = std::chrono::steady_clock::now();
    const Text out = w->수식처리_lite(many);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    Text want;
    for (int i = 0; i < n; ++i) want += i < eq::kMaxPasses ? U"1/2" : U"frac12";
    EXPECT_TRUE(out == want) << "converted " << count(out, U"/") << " of " << n;
}

TEST(LiteShipped, ShippedRowsThenStripping) {
    TempDir dir;
    std::filesystem::copy_file(shipped_rule_set_path(), dir.path() / "latex_replacements_26.json");
    const Clients sources = rule_sources(dir.path());
    core::set_lite_mode(true);
    auto w = make_worker({}, sources);
    struct Case {
        const char32_t* in;
        const char32_t* want;
    };
    const Case cases[] = {
        {U"$3\\times\\frac{1}{2}$", U"3×1/2"},   {U"$\\dfrac{a}{b}$", U"fracab"},  // rules run after the fraction step
        {U"$x\\leq 2, \\sqrt{2}$", U"x≤ 2, √2"}, {U"$\\left\\{x\\right\\}$", U"{x}"}, {U"$60^{\\circ}$", U"60°"},
        {U"$x^{2}+\\alpha$", U"x²+α"},
    };
    for (const auto& c : cases) EXPECT_EQ(w->수식처리_lite(c.in), c.want) << u8(c.in);
    // The pre-pass in lite mode makes the display fractions plain ones.
    EXPECT_EQ(w->수식처리_lite(w->수식np처리(U"$\\dfrac{a}{b}$")), U"a/b");
    tovi::test::reset_core_state();
}
