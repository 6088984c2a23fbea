// The text phases and the end phase as the automation object sees them.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/equation/text_phases.h"
#include "platform/log/process_log.h"
#include "tests/support/equation_support.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typing_layer.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// The splitting switches of one case. A value of 2 turns a split on: 수1 at the row mark #, 수2
// before = and 수3 at commas. With se at 1 rows are parted by a line break, with 0 by a paragraph
// break.
struct Options {
    int 수1 = 0, 수2 = 0, 수3 = 0;
    bool 한제 = false;
    int se = 1;
};

class EndPhase : public EquationFixture {
protected:
    // Runs one script through the end phase and returns the equations, texts and breaks it typed.
    // The options are copied before worker() is called, because the worker is built from them.
    // Both worker and layer are new on each call, so the cases can't affect one another.
    Lines run(const Text& script, const Options& o = {}, const Text& 종류 = U"글") {
        options.수1 = o.수1;
        options.수2 = o.수2;
        options.수3 = o.수3;
        options.한제 = o.한제;
        auto w = worker();
        TypingLayer layer;
        w->수식마무리(layer.hwp, script, 10, o.se, 종류, 0);
        return layer.typed();
    }
};

}  // namespace

TEST_F(EndPhase, SplittingOptions) {
    struct Case {
        const char32_t* script;
        Options o;
        Lines want;
    };
    // `half` sets all three switches to 1 and still expects "a,b=c" whole, which shows that 1 does
    // not split.
    const Options none, half{1, 1, 1}, commas{0, 0, 2}, equals{0, 2, 0}, rows{2, 0, 0};
    // Splits happen only at the top level: f(a,b) stays whole, while the unclosed "((a,b" is still
    // cut. A comma becomes a text of its own, but = stays with the piece after it, so "a=b=a"
    // gives a, =b, =a. Empty pieces type no equation: "a,{},b" leaves two comma texts in a row.
    // For rows the alignment mark & is dropped, and "x##y" gets one break, not two.
    const Case cases[] = {
        {U"", {2, 2, 2}, {}},
        {U"$right}$", none, {"eq \\}"}},
        {U"$  right}  $", none, {"eq \\}"}},
        {U"$a,b=c$", none, {"eq a,b=c"}},
        {U"$a,b=c$", half, {"eq a,b=c"}},
        {U"$a,b$", commas, {"eq a", "text , ", "eq b"}},
        {U"f(a,b)", commas, {"eq f(a,b)"}},
        {U"((a,b", commas, {"eq ((a", "text , ", "eq b"}},
        {U"a,", commas, {"eq a"}},
        {U",a", commas, {"text , ", "eq a"}},
        {U"a,{},b", commas, {"eq a", "text , ", "text , ", "eq b"}},
        {U"cases{a,b}", commas, {"eq cases{a,b}"}},
        {U"longdiv{a=b}", equals, {"eq longdiv{a=b}"}},
        {U"x=1", equals, {"eq x", "eq =1"}},
        {U"a=b=a", equals, {"eq a", "eq =b", "eq =a"}},
        {U"{a=b}=c", equals, {"eq {a=b}", "eq =c"}},
        {U"a,b=c", {0, 2, 2}, {"eq a", "text , ", "eq b", "eq =c"}},
        {U"x&=1#&=2", rows, {"eq x=1", "Run BreakLine", "eq =2"}},
        {U"x#x", rows, {"eq x", "Run BreakLine", "eq x"}},
        {U"x#", rows, {"eq x", "Run BreakLine"}},
        {U"x##y", rows, {"eq x", "Run BreakLine", "eq y"}},
        {U"matrix{a}lpile{b}rpile{c}#&d", rows, {"eq matrix{a}lpile{b}rpile{c}", "Run BreakLine", "eq d"}},
        {U"matrix{a}lpile{b#&c}rpile{d}", rows, {"eq matrix{a}lpile{b#&c}rpile{d}"}},  // not at the top level
        {U"matrix{a#b}", rows, {"eq matrix{a#b}"}},
        {U"x#y", {2, 0, 0, false, 0}, {"eq x", "Run BreakPara", "eq y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.script, c.o), c.want) << u8(c.script);
}

TEST_F(EndPhase, CleanUpBeforeInsertion) {
    struct Case {
        const char32_t* script;
        Lines want;
    };
    // Scripts that hold only blanks, a spacing mark or an empty group come out as no object at
    // all. The words 딸 and 토비 are placeholders that are turned back into $ and \# just before
    // insertion.
    const Case cases[] = {
        {U"left ( x right )", {"eq left( x right)"}},
        {U"$ $", {}},
        {U"`", {}},
        {U"{ }", {}},
        {U"a hline b", {"eq a  b"}},
        {U"  &x`", {"eq x"}},
        {U"x`딸`y", {"eq x $ y"}},
        {U"x`토비`y", {"eq x \\# y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.script), c.want) << u8(c.script);
}

TEST_F(EndPhase, EquationObjectFields) {
    struct Case {
        const char* font;
        const char32_t* kind;
        int want_size;
        const char* want_font;
    };
    // The font name is compared with its case, so "hancomeqn" falls back to HYhwpEQ just as an
    // empty name does. The size depends on the kind: body text uses the 12 points passed in, a
    // table the 9 of 기본글크.
    const Case cases[] = {
        {"HancomEQN", U"글", 1200, "HancomEQN"},
        {"hancomeqn", U"글", 1200, "HYhwpEQ"},
        {"", U"표", 900, "HYhwpEQ"},
    };
    for (const auto& c : cases) {
        options.수식글꼴 = c.font;
        options.기본글크 = 9;
        auto w = worker();
        TypingLayer layer;
        w->수식입력(layer.hwp, 12, U"$x$", c.kind, 1);
        const auto& doc = layer.hwp.document();
        ASSERT_EQ(doc.controls.size(), 1u) << c.font;
        const auto& eq = test::nth<hwp::mem::Equation>(doc);
        EXPECT_EQ(eq.font, c.want_font);
        EXPECT_EQ(eq.version, "Equation Version 60");
        EXPECT_EQ(eq.treat_as_char, 1);
        EXPECT_EQ(eq.script, "x");
        EXPECT_EQ(eq.base_unit, c.want_size);
        EXPECT_EQ(doc.body.paras[0].align, hwp::mem::Align::center);
        EXPECT_EQ(layer.journal->lines().front(), "HAction.Run(\"ParagraphShapeAlignCenter\") -> true");
    }
    // Nothing to insert: not even the centring.
    auto w = worker();
    TypingLayer layer;
    // The script is empty once cleaned, so the method has to stop before its first call. The empty
    // journal and the paragraph's untouched alignment both show that.
    w->수식입력(layer.hwp, 12, U"$ $", U"글", 1);
    EXPECT_EQ(layer.journal->text(), "");
    EXPECT_EQ(layer.hwp.document().body.paras[0].align, hwp::mem::Align::justify);
}

TEST_F(EndPhase, SpacingTable) {
    struct Case {
        std::map<std::string, std::string> values;
        const char32_t* script;
        const char32_t* want;
    };
    // In each key the final 1 means before the symbol and 2 after it, so ",1" and ",2" turn "a,b"
    // into "a`,``b". The brace values go in twice and apply to left{ and right} but not to plain
    // braces. The markers @m1 to @m6 become large brackets with the m( and m) values, and the "(1"
    // value is not added to them. The math values enclose the whole script.
    const Case cases[] = {
        {{{"{2", "`"}, {"}1", "`"}}, U"left{a right}", U"left{``a ``right}"},
        {{{",1", "`"}, {",2", "``"}}, U"a,b", U"a`,``b"},
        {{{"(1", "<"}, {"(2", ">"}}, U"left(a(b", U"<left(>a<(>b"},
        {{{")1", "<"}, {")2", ">"}}, U"a)right)", U"a<)><right)>"},
        {{{"[1", "<"}, {"]2", ">"}}, U"left[a]right]", U"<left[a]>right]>"},
        {{{"{1", "<"}}, U"{a}left{b", U"{a}<<left{b"},
        {{{"m(1", "<"}, {"m(2", ">"}, {"(1", "!"}}, U"@m1 a @m2 b @m3", U"<left(> a <left[> b <left|>"},
        {{{"m)1", "<"}, {"m)2", ">"}}, U"@m4@m5@m6", U"<right)><right]><right|>"},
        {{{"math1", "^"}, {"math2", "$"}}, U"x", U"^x$"},
        {{{"#1", "`"}, {"#2", "`"}, {"&1", "~"}}, U"a&b#c", U"a~&b`#`c"},
        {{{"|1", "X"}, {"|2", "X"}}, U"|a|", U"|a|"},  // the bar keys are not read
    };
    for (const auto& c : cases) {
        // Each row starts from the full table of empty values, because a missing key would end the
        // spacing early and hide what the row tests.
        SpacingTable t = empty_spacing();
        for (const auto& [k, v] : c.values) t[k] = v;
        options.띄 = t;
        EXPECT_EQ(worker()->띄어쓰기(c.script), c.want) << u8(c.script);
    }

    // A missing key ends the spacing: logged, steps so far kept, still inserted.
    SpacingTable t = empty_spacing();
    // The comma step has already run when the missing key is met, so its mark stays in the result.
    // The math values are therefore looked up after the commas.
    t.erase("math1");
    t[",2"] = "`";
    options.띄 = t;
    log::Capture cap;
    EXPECT_EQ(worker()->띄어쓰기(U"a,b"), U"a,`b");
    ASSERT_EQ(cap.count("띄어쓰기 오류:"), 1);
    EXPECT_EQ(cap.records().back().level, log::Level::warning);
    // With no table set at all the script comes back unchanged.
    options.띄.reset();
    EXPECT_EQ(worker()->띄어쓰기(U"a,b"), U"a,b");
}

TEST_F(EndPhase, TextFontAccentAndEscapePhasesTogether) {
    struct Case {
        const char32_t* script;
        const char* rm;
        Lines want;
    };
    // With [문서기준] the roman command becomes an rm group followed by it, while [수식글꼴제외] drops the
    // command and keeps the bare group. Letters inside a text command are set apart by spaces, so
    // cm becomes "{ c m }". The remaining rows cover accents, arrows and environments, whose
    // rewriting has to survive the phases that follow.
    const Case cases[] = {
        {U"$\\mathrm{d}x$", "[문서기준]", {"eq {rm d} it x"}},
        {U"$\\mathrm{d}x$", "[수식글꼴제외]", {"eq {d}x"}},
        {U"$\\mathbb{R}$", "[수식글꼴제외]", {"eq {R}"}},
        {U"$\\mathbb R$", "[문서기준]", {"eq ℝ"}},
        {U"$\\mathbf{v}$", "[수식글꼴제외]", {"eq mathbf{v}"}},
        {U"$x_{1}^{2}$", "[문서기준]", {"eq x_{1} ^{`2}"}},
        {U"$\\bar x$", "[문서기준]", {"eq bar x"}},
        {U"$\\overline{AB}$", "[문서기준]", {"eq {bar{AB}}"}},
        {U"$A\\xrightarrow[n]{f}B$", "[문서기준]", {"eq A ~REL rarrow  {f}{n}~B"}},
        {U"$\\begin{aligned}{x=1}$", "[문서기준]", {"eq x=1"}},
        {U"$\\text{cm}$", "[문서기준]", {"eq { c m }"}},
        {U"$\\textbf{kg}$", "[문서기준]", {"eq { k g }"}},
        {U"$\\pi r^2, \\pm 1$", "[문서기준]", {"eq pi r^2,  pm 1"}},
        {U"$1,2,\\dots$", "[문서기준]", {"eq 1,2, dots"}},
    };
    for (const auto& c : cases) {
        options.rm = c.rm;
        auto w = worker();
        TypingLayer layer;
        w->수식마무리(layer.hwp, c.script, 10, 1, U"글", 0);
        EXPECT_EQ(layer.typed(), c.want) << u8(c.script) << " " << c.rm;
    }
}

TEST_F(EndPhase, HangulTextBetweenEquations) {
    struct Case {
        const char32_t* script;
        bool 한제;
        Lines want;
    };
    // With 한제 on, Hangul in a text command at the top level leaves the equation and is typed as
    // ordinary text; with it off, it stays inside as spaced letters. Parentheses that hold nothing
    // else go with the text, so "(단위)" needs no equation. Latin text such as cm stays in the
    // equation either way. A nested brace ends the text at the first closing one, which leaves "}"
    // as an equation of its own.
    const Case cases[] = {
        {U"$x = \\text{이다}$", true, {"eq x = ", "text 이다"}},
        {U"$x = \\text{이다}$", false, {"eq x = { 이 다 }"}},
        {U"$(\\text{단위})$", true, {"text (단위)"}},
        {U"$\\text{cm}$", true, {"eq { c m }"}},
        {U"$\\text{ {가나}}$", true, {"text 가나", "eq }"}},
        {U"$\\matrix{a}\\text{가}$", true, {"eq matrix{a}{ 가 }"}},
        {U"$a\\text{가}b\\text{나}c$", true, {"eq a", "text 가", "eq b", "text 나", "eq c"}},
        // inside a group the text stays in the equation rather than cutting it
        {U"${a+\\text{개}}$", true, {"eq {a+{ 개 }}"}},
        {U"$\\left( a \\text{개} \\right)$", true, {"eq left( a { 개 }  right)"}},
    };
    for (const auto& c : cases) {
        options.한제 = c.한제;
        auto w = worker();
        TypingLayer layer;
        w->수식마무리(layer.hwp, c.script, 10, 1, U"글", 0);
        EXPECT_EQ(layer.typed(), c.want) << u8(c.script);
    }
}

TEST_F(EndPhase, ManyHangulPiecesStayBounded) {
    options.한제 = true;
    Text script = U"$";
    // Each repeat is 9 characters and holds one Hangul text, so the script has 1,500 possible
    // splits in about 13,500 characters.
    for (int i = 0; i < 1500; ++i) script += U"x\\text{가}";  // under the longest equation
    script += U"$";
    auto w = worker();
    TypingLayer layer;
    const auto t0 = std::chrono::steady_clock::now();
    w->수식마무리(layer.hwp, script, 10, 1, U"글", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    // The first pieces alternate; past the bound the rest stays one equation.
    const Lines typed = layer.typed();
    // Each split types one equation and one text, and the uncut rest adds a last equation. Even
    // indexes are therefore equations and odd ones texts.
    ASSERT_EQ(typed.size(), 2u * eq::kMaxTextSplits + 1);
    for (size_t i = 0; i + 1 < typed.size(); ++i) EXPECT_EQ(typed[i], i % 2 ? "text 가" : "eq x") << i;
    EXPECT_EQ(typed.back().rfind("eq x{ 가 }x{ 가 }", 0), 0u);

    // A later equation of the same worker splits again.
    TypingLayer again;
    w->수식마무리(again.hwp, U"$a\\text{가}b$", 10, 1, U"글", 0);
    EXPECT_EQ(again.typed(), (Lines{"eq a", "text 가", "eq b"}));
}

TEST_F(EndPhase, FailuresStopTheRestOfTheScript) {
    // With the comma split on, "a,b" would be three pieces. The first equation fails, and neither
    // the comma nor the second equation may follow it.
    options.수3 = 2;
    auto w = worker();
    TypingLayer layer;
    layer.fail("HAction.Execute", "EquationCreate");
    EXPECT_THROW(w->수식마무리(layer.hwp, U"a,b", 10, 1, U"글", 0), hwp::HwpError);
    EXPECT_TRUE(layer.typed().empty());
    EXPECT_TRUE(layer.hwp.document().controls.empty());

    // An error after a Hangul piece keeps what was typed before it.
    options.수3 = 0;
    options.한제 = true;
    options.c8 = 1;
    TypingLayer layer2;
    // The error comes from the alignment call, which is not caught, so it ends the script before
    // the Hangul text is typed. The equation before it stays in place.
    layer2.fail("HAction.Run", "ParagraphShapeAlignLeft");
    auto w3 = worker();
    EXPECT_THROW(w3->수식마무리(layer2.hwp, U"$x\\text{가}y$", 10, 1, U"글", 0), hwp::HwpError);
    EXPECT_EQ(layer2.typed(), (Lines{"eq x"}));
}

TEST_F(EndPhase, HugeEquationsEndInBoundedTime) {
    // Each pattern repeated to 120,000 characters.
    const char32_t* patterns[] = {U"\\bar{y}+",           U"\\text{ab}+", U"rm{d}x+", U"\\xrightarrow[a]{f}",
                                  U"\\begin{aligned}{x}", U"rmrm{",       U"\\bar}{", U"x_{1}^{2}+",
                                  U"\\text{가}x",         U"{{{{",        U"}}}}",    U"\\\\\\"};
    // All splits are switched on so that the long scripts also pass through the row, equals, comma
    // and Hangul steps, not only the rewriting ones.
    options.한제 = true;
    options.수1 = options.수2 = options.수3 = 2;
    for (const char32_t* p : patterns) {
        Text script = U"$";
        while (script.size() < 120000) script += p;
        script += U"$";
        auto w = worker();
        TypingLayer layer;
        // The clock starts after the script and the layer are built, so only the end phase is
        // measured, separately for each pattern.
        const auto t0 = std::chrono::steady_clock::now();
        w->수식마무리(layer.hwp, script, 10, 1, U"글", 0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30)) << u8(p);
        // Finishing quickly is not enough: broken input such as unclosed braces must still leave
        // something typed.
        EXPECT_FALSE(layer.typed().empty()) << u8(p);
    }
}
