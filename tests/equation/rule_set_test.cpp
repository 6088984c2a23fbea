/*
 * Checks the LaTeX replacement rule set from parsing to use: reading and checking the document,
 * the plain and the mathematical tables, the loader, and the worker calls that apply the rules.
 * The loader and view tests write or copy a rule file into a temporary folder, build the sources
 * over it and then a worker, and judge by the returned text, the worker's cache and the captured
 * log. The loader tries the web host first and then the shipped copy, and it keeps only a
 * non-empty document for that worker. The lite flag is process-wide but copied when a worker is
 * built, so it has to be set before make_worker.
 */
#include <gtest/gtest.h>

#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"
#include "tests/support/core_state.h"
#include "tests/support/equation_support.h"
#include "tests/support/typing_layer.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// The log is searched for these literal texts, so a change of wording in the loader has to be made
// here too. kBundled is a prefix: the tests append the version they expect.
const char* kTry = "웹에서 토비LaTeX 변환 규칙 직접 로드 시도...";
const char* kWebFail = "웹에서 토비LaTeX 변환 규칙 로드 실패: ";
const char* kBundled = "번들된 토비LaTeX 변환 규칙 사용! 버전: ";
const char* kBundleFail = "번들된 JSON 파일 로드 실패: ";
const char* kAllFail = "모든 토비LaTeX 변환 규칙 로드 방법이 실패했습니다.";

// Lists the member names in the order the object stores them. Comparing the result with a vector
// therefore checks the order as well as the names, which matters because rules run in file order.
std::vector<std::string> keys(const Json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.items()) out.push_back(k);
    return out;
}

}  // namespace

TEST(RuleSetDocument, MemberOrderDuplicatesAndByteOrderMark) {
    const Json d = rules::parse_document(R"({"z": "1", "a": {"y": "p", "b": "q", "y": "r"}, "z": "3"})", false);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(d["z"], "3");  // first place, last value
    // Nested objects follow the same rule: the second "y" overwrites the first in place, so "y"
    // stays ahead of "b" and ends up as "r".
    EXPECT_EQ(keys(d["a"]), (std::vector<std::string>{"y", "b"}));
    EXPECT_EQ(d["a"]["y"], "r");

    const std::string bom = "\xEF\xBB\xBF{\"version\": \"b\"}";
    // The second argument alone decides between these two calls: with false the three leading
    // bytes make the document unreadable, with true they are skipped. The loader refuses a shipped
    // copy that starts with the mark.
    EXPECT_THROW(rules::parse_document(bom, false), std::runtime_error);
    EXPECT_EQ(rules::parse_document(bom, true)["version"], "b");
    EXPECT_THROW(rules::parse_document("<html>oops</html>", true), std::runtime_error);
    // Empty input throws instead of giving an empty object, so a blank file counts as a failed
    // source and not as a rule set without rules.
    EXPECT_THROW(rules::parse_document("", true), std::runtime_error);
}

TEST(RuleSetDocument, ShapeAndVersion) {
    struct Case {
        const char* json;
        bool ok;
    };
    // These are raw strings, so only JSON unescapes them: "\\1" reaches the check as \1, a
    // reference to a group that the rule's pattern does not have. Values of the mathematical table
    // are templates when the name is a backslash and letters, and their escapes are checked here,
    // before any text is converted.
    const Case cases[] = {
        {R"({})", true},
        {R"({"version": 3, "math_fonts": {}})", true},
        {R"({"normal_mode_replacements": {"mathematical_mode": null}})", true},  // empty values count as empty
        {R"({"normal_mode_replacements": {"mathematical_mode": []}})", true},
        {R"({"normal_mode_replacements": {"mathematical_mode": 0}})", true},
        {R"({"normal_mode_replacements": {"mathematical_mode": {"\\le": "\\\\leq"}}})", true},
        {R"([1, 2])", false},
        {R"("text")", false},
        {R"({"normal_mode_replacements": []})", false},
        {R"({"normal_mode_replacements": {"normal_mode": "x"}})", false},
        {R"({"normal_mode_replacements": {"mathematical_mode": [1]}})", false},
        {R"({"lite_mode_replacements": {"a": 1}})", false},
        {R"({"math_fonts": ["\\mathbb"]})", false},
        {R"({"normal_mode_replacements": {"mathematical_mode": {"\\le": "\\1"}}})", false},  // no such group
        {R"({"normal_mode_replacements": {"mathematical_mode": {"\\le": "\\q"}}})", false},  // bad escape
        {R"({"normal_mode_replacements": {"mathematical_mode": {"\\{": "\\q"}}})", true},    // plain: no template
    };
    for (const auto& c : cases) {
        // Parsing stands outside the expectations, so a mistyped case that is not valid JSON fails
        // the test here and cannot pass as a rejected shape.
        const Json d = rules::parse_document(c.json, false);
        if (c.ok) {
            EXPECT_NO_THROW(rules::check_shape(d)) << c.json;
        } else {
            EXPECT_THROW(rules::check_shape(d), std::runtime_error) << c.json;
        }
    }

    // The version may be a string or a number and is turned into text for the log; a document
    // without one gives "unknown" and no error.
    EXPECT_EQ(rules::version_text(Json::parse(R"({"version": "26-b"})")), "26-b");
    EXPECT_EQ(rules::version_text(Json::parse(R"({"version": 26})")), "26");
    EXPECT_EQ(rules::version_text(Json::parse(R"({})")), "unknown");
}

TEST(RuleTables, PlainReplacementInFileOrder) {
    struct Case {
        const char* table;
        const char32_t* in;
        const char32_t* want;
    };
    // Each rule runs over the whole text before the next one starts. With a to b first, "ab"
    // becomes "bb" and then "cc"; with b to c first, it becomes "ac" and then "bc".
    const Case cases[] = {
        // a later rule rewrites what an earlier one inserted, not the reverse
        {R"({"a": "b", "b": "c"})", U"ab", U"cc"},
        {R"({"b": "c", "a": "b"})", U"ab", U"bc"},
        // a rule never rescans its own output
        {R"({"a": "aa"})", U"aXa", U"aaXaa"},
        // an empty name inserts its value around every character and ends
        {R"({"": "."})", U"ab", U".a.b."},
        {R"({"\\dfrac{": "\\frac{"})", U"\\dfrac{1}{2}+\\dfrac{a}{b}", U"\\frac{1}{2}+\\frac{a}{b}"},
        {R"({})", U"unchanged", U"unchanged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::PlainTable(Json::parse(c.table)).apply(c.in), c.want) << c.table;
    }
}

TEST(RuleTables, MathematicalModeLookAheadAndTemplates) {
    // Backslashes are read twice here, first by JSON and then by the template. "a\\\\b" leaves
    // JSON as a\\b and inserts a\b; "x\\ny" leaves it as x\ny and inserts a line break. \g<0>
    // stands for the whole match.
    const Json table = Json::parse(R"({
        "\\in": " IN ",
        "\\le": "<=",
        "\\{": "lbrace ",
        "→": " rarrow ",
        "\\bs": "a\\\\b",
        "\\nl": "x\\ny",
        "\\whole": "[\\g<0>]"
    })");
    const rules::MathTable t(table);
    struct Case {
        const char32_t* in;
        const char32_t* want;
    };
    // The look-ahead tests the next character without consuming it. So "x\in A" yields two blanks
    // before the A, one from the value " IN " and one from the text. A letter after the name
    // blocks the match, which is what keeps \in out of \int and \infty.
    const Case cases[] = {
        {U"x\\in A", U"x IN  A"},                    // a blank follows
        {U"x\\in{A}", U"x IN {A}"},                  // a brace follows
        {U"x\\in2", U"x IN 2"},                      // a digit follows
        {U"x\\in가", U"x IN 가"},                    // a Hangul syllable follows
        {U"x\\in", U"x IN "},                        // the end of the text
        {U"\\int\\infty\\in", U"\\int\\infty IN "},  // a longer command is left alone
        {U"\\left\\le", U"\\left<="},
        {U"\\{a\\}", U"lbrace a\\}"},  // "\{" is plain even before a letter
        {U"a→b", U"a rarrow b"},       // no backslash: plain everywhere
        {U"\\bs", U"a\\b"},            // "\\" in a template is one backslash
        {U"\\nl", U"x\ny"},
        {U"\\whole.", U"[\\whole]."},
        {U"no rules here", U"no rules here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.apply(c.in), c.want) << u8(c.in);
    }
    // A bad template is refused while the table is being built, so apply never has to deal with
    // one.
    EXPECT_THROW(rules::MathTable(Json::parse(R"({"\\x": "\\2"})")), std::runtime_error);
    EXPECT_THROW(rules::MathTable(Json::parse(R"([1])")), std::runtime_error);
    // A null value builds an empty table, in line with the shape check, which accepts null for
    // this section; a list that has items is refused by both.
    EXPECT_TRUE(rules::MathTable(Json()).empty());
}

TEST(RuleSetLoader, ShippedCopyThenCachedForTheJob) {
    TempDir dir;
    write_file(dir.path(), "latex_replacements_26.json",
               R"({"version": "v-ship", "lite_mode_replacements": {"a": "b"}})");
    // No web host is given, so the download attempt fails and the loader moves on to the folder.
    // That is the single web failure counted below.
    const Clients sources = rule_sources(dir.path());
    auto w = make_worker({}, sources);
    log::Capture cap;
    const Json d = w->load_latex_replacements_from_web_and_bundle();
    EXPECT_EQ(d["version"], "v-ship");
    EXPECT_TRUE(cap.contains(kTry));
    EXPECT_EQ(cap.count(kWebFail), 1);
    EXPECT_TRUE(cap.contains(std::string(kBundled) + "v-ship"));
    // The cache is filled only after a successful load of a non-empty document; the next calls
    // rely on it.
    ASSERT_TRUE(w->_cached_latex_data.has_value());

    // The file changes; the job keeps the version it loaded, silently.
    write_file(dir.path(), "latex_replacements_26.json", R"({"version": "v-new"})");
    // Dropping the earlier records makes the zero below meaningful: the second call does not even
    // announce an attempt.
    cap.clear();
    EXPECT_EQ(w->load_latex_replacements_from_web_and_bundle()["version"], "v-ship");
    EXPECT_EQ(cap.records().size(), 0u);

    // A second worker is a second job and reads the file again.
    auto w2 = make_worker({}, sources);
    // The cache belongs to the worker and not to the process, so a rule set changed on disk takes
    // effect with the next worker.
    EXPECT_EQ(w2->load_latex_replacements_from_web_and_bundle()["version"], "v-new");
}

// Whatever is wrong with the shipped copy, the caller sees the same outcome: an empty object and
// no exception, one failure message for the copy, the closing error as the last record, and
// nothing cached.
TEST(RuleSetLoader, FailingShippedCopies) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"byte-order mark", std::string("\xEF\xBB\xBF{\"version\": \"b\"}")},
        {"not JSON", std::string("<html>oops</html>")},
        {"not an object", std::string("[1, 2]")},
        {"wrong shape", std::string(R"({"normal_mode_replacements": {"normal_mode": [1]}})")},
        {"bad template", std::string(R"({"normal_mode_replacements": {"mathematical_mode": {"\\a": "\\9"}}})")},
        // Deep enough to exhaust a worker's stack when copied, were it read.
        {"nested too deeply", "{\"math_fonts\": " + std::string(5000, '[') + std::string(5000, ']') + "}"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.file) write_file(dir.path(), "latex_replacements_26.json", *c.file);
        const Clients sources = rule_sources(dir.path());
        auto w = make_worker({}, sources);
        log::Capture cap;
        const Json d = w->load_latex_replacements_from_web_and_bundle();
        // Both tests are needed, because a null Json also reports itself as empty, and callers are
        // promised an object.
        EXPECT_TRUE(d.is_object() && d.empty()) << c.name;
        EXPECT_EQ(cap.count(kBundleFail), 1) << c.name << "\n" << cap.text();
        EXPECT_EQ(cap.count(kAllFail), 1) << c.name;
        const auto recs = cap.records();
        // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(recs.back().level, log::Level::error);
        EXPECT_EQ(recs.back().message, kAllFail);
        EXPECT_FALSE(w->_cached_latex_data.has_value()) << c.name;
        // The deeply nested case is over 10,000 characters long, so a message that quoted the
        // document would go far beyond this limit.
        for (const auto& r : recs) EXPECT_LT(r.message.size(), 400u) << c.name << ": the whole file was quoted";
        // Not cached: the next first use tries every source again.
        cap.clear();
        w->load_latex_replacements_from_web_and_bundle();
        EXPECT_EQ(cap.count(kTry), 1) << c.name;
    }
}

TEST(RuleSetLoader, EmptyDocumentIsUsedButNotKept) {
    TempDir dir;
    write_file(dir.path(), "latex_replacements_26.json", "{}");
    const Clients sources = rule_sources(dir.path());
    auto w = make_worker({}, sources);
    log::Capture cap;
    EXPECT_TRUE(w->load_latex_replacements_from_web_and_bundle().empty());
    // An empty object is a valid rule set, so it is reported as a success with the version
    // "unknown". This message is what tells it apart from a failed load, which also returns an
    // empty object.
    EXPECT_TRUE(cap.contains(std::string(kBundled) + "unknown"));
    cap.clear();
    w->load_latex_replacements_from_web_and_bundle();
    EXPECT_EQ(cap.count(kTry), 1);
}

TEST(RuleSetViews, PrePassByTheWorkersOwnLiteFlag) {
    TempDir dir;
    // Each command has a rule in one mode only, \times in lite and \dfrac in normal, so the output
    // shows which table was applied.
    write_file(dir.path(), "latex_replacements_26.json", R"({
        "lite_mode_replacements": {"\\times": "×"},
        "normal_mode_replacements": {"normal_mode": {"\\dfrac{": "\\frac{"}, "mathematical_mode": {}}
    })");
    const Clients sources = rule_sources(dir.path());
    // Clears a lite flag that an earlier test may have left on; the first worker below must be
    // built in normal mode.
    tovi::test::reset_core_state();

    auto normal = make_worker({}, sources);
    EXPECT_EQ(normal->수식np처리(U"\\dfrac{a}{b}\\times 2"), U"\\frac{a}{b}\\times 2");

    core::set_lite_mode(true);
    auto lite = make_worker({}, sources);
    core::set_lite_mode(false);  // switched off after the worker was built: the copy decides
    EXPECT_EQ(lite->수식np처리(U"\\dfrac{a}{b}\\times 2"), U"\\dfrac{a}{b}× 2");

    // The map loaded at the first call stays, however the file changes.
    write_file(dir.path(), "latex_replacements_26.json", R"({"lite_mode_replacements": {"\\times": "x"}})");
    // The rewritten file would give a plain x, so the × proves that the first map is still in use.
    EXPECT_EQ(lite->수식np처리(U"\\times"), U"×");

    const Json map = normal->load_np_replacements();
    // The view holds both modes whichever mode the worker is in, and its keys are shorter than the
    // section names in the file.
    EXPECT_EQ(keys(map), (std::vector<std::string>{"lite_mode", "normal_mode"}));
    // The last argument selects the section, true for lite_mode and false for normal_mode. The two
    // treat a wrong type differently: a list under lite_mode leaves the text unchanged, while a
    // number under normal_mode throws.
    EXPECT_EQ(normal->apply_np_replacements(U"a", Json::parse(R"({"lite_mode": [1]})"), true), U"a");
    EXPECT_EQ(normal->apply_np_replacements(U"a", Json::parse(R"({"normal_mode": {}})"), false), U"a");
    EXPECT_THROW(normal->apply_np_replacements(U"a", Json::parse(R"({"normal_mode": 5})"), false), std::runtime_error);
    EXPECT_EQ(normal->apply_lite_replacements(U"a", Json::parse(R"(["a"])")), U"a");
    EXPECT_EQ(normal->apply_lite_replacements(U"ab", Json::parse(R"({"a": "c"})")), U"cb");
}

TEST(RuleSetViews, NoRuleSetAnywhereLeavesTextAlone) {
    TempDir data, cwd;
    const Clients sources = rule_sources(data.path());
    // The mathematical mode also looks in the working folder, so the test moves to an empty one;
    // otherwise a rule file lying where the tests are started could change the result.
    WorkingFolder wf(cwd.path());
    auto w = make_worker({}, sources);
    log::Capture cap;
    EXPECT_EQ(w->수식np처리(U"\\dfrac{1}{2}"), U"\\dfrac{1}{2}");
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"\\le"), U"\\le");
    // A failed load is not cached in the worker, so the pre-pass and the mathematical mode each go
    // through all the sources.
    EXPECT_EQ(cap.count(kAllFail), 2);  // one attempt per first use
    EXPECT_EQ(w->수식np처리(U"x"), U"x");
    EXPECT_EQ(cap.count(kAllFail), 2);  // the pre-pass keeps its empty map
}

TEST(RuleSetViews, MathematicalModeFallsBackToTheWorkingFolder) {
    TempDir data, cwd;
    // This document loads without error but has no mathematical table. The fallback thus depends
    // on the table being empty, not on the load having failed.
    write_file(data.path(), "latex_replacements_26.json", R"({"version": "no-math"})");
    const Clients sources = rule_sources(data.path());
    WorkingFolder wf(cwd.path());
    auto w = make_worker({}, sources);

    // Nothing in the working folder either: unchanged, and nothing logged for it.
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"a\\le b"), U"a\\le b");
    // The first call above logs the loading of the rule set itself. Capturing only from the second
    // call on shows that the search in the working folder adds no records.
    log::Capture cap;
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"a\\le b"), U"a\\le b");
    EXPECT_TRUE(cap.records().empty()) << cap.text();

    // A byte-order mark makes the working-folder copy unreadable too.
    write_file(cwd.path(), "latex_replacements_26.json",
               "\xEF\xBB\xBF{\"normal_mode_replacements\": {\"mathematical_mode\": {\"\\\\le\": \"<=\"}}}");
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"a\\le b"), U"a\\le b");

    // Looked for again at every call while the table is empty.
    write_file(cwd.path(), "latex_replacements_26.json",
               R"({"normal_mode_replacements": {"mathematical_mode": {"\\le": "<="}}})");
    // The blank after \le survives because the look-ahead does not consume it, and \left is
    // untouched because a letter follows its "\le".
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"a\\le b\\left"), U"a<= b\\left");
    std::filesystem::remove(cwd.path() / "latex_replacements_26.json");
    EXPECT_EQ(w->apply_mathematical_mode_replacements(U"\\le"), U"<=");  // now kept
}

TEST(ShippedRuleSet, LoadsAndConvertsCommonRows) {
    TempDir dir;
    std::filesystem::copy_file(shipped_rule_set_path(), dir.path() / "latex_replacements_26.json");
    const Clients sources = rule_sources(dir.path());
    tovi::test::reset_core_state();
    auto w = make_worker({}, sources);
    log::Capture cap;
    const Json d = w->load_latex_replacements_from_web_and_bundle();
    EXPECT_NO_THROW(rules::check_shape(d));
    // The expected version is read from the document itself, so a new shipped version needs no
    // change here.
    EXPECT_TRUE(cap.contains(std::string(kBundled) + rules::version_text(d)));

    struct Case {
        const char32_t* in;
        const char32_t* want;
    };
    // The values bring their own blanks and the blank after the command stays: "x\leq 3" is "x", "
    // <= " and " 3" joined. Changing the blanks of a rule in the shipped file therefore breaks
    // these rows.
    const Case math[] = {
        {U"x\\leq 3", U"x <=  3"},
        {U"a\\neq b", U"a !=  b"},
        {U"\\left\\lvert x\\right\\rvert", U" left|  x right| "},
        {U"A\\cap B\\subseteq C", U"A SMALLINTER  B SUBSETEQ  C"},
        {U"x\\to\\infty", U"x rarrow  inf "},
        {U"p\\Rightarrow q", U"p RARROW  q"},
        {U"1,2,\\dots", U"1,2, LDOTS "},
        {U"\\int_0^1", U"\\int_0^1"},  // \in must not reach into \int
        {U"50\\#", U"50`토비`"},
    };
    for (const auto& c : math) EXPECT_EQ(w->apply_mathematical_mode_replacements(c.in), c.want) << u8(c.in);

    // The pre-pass output is still LaTeX: display fractions become \frac, and pmatrix becomes an
    // array between \left( and \right) with an empty column group.
    EXPECT_EQ(w->수식np처리(U"$\\dfrac{1}{2}$, $\\begin{pmatrix}1\\end{pmatrix}$"),
              U"$\\frac{1}{2}$, $\\left(\\begin{array}{}1\\end{array}\\right)$");

    const Json lite = w->load_lite_replacements();
    EXPECT_EQ(w->apply_lite_replacements(U"3\\times 4\\leq 12, \\angle A=60^{\\circ}", lite), U"3× 4≤ 12, ∠ A=60°");
    // Delimiter braces become the marks \괄1 and \괄2 and not plain braces, because the lite
    // conversion strips braces later and only then turns the marks back into visible ones.
    EXPECT_EQ(w->apply_lite_replacements(U"\\left\\{x\\right\\}\\leftarrow", lite), U"\\괄1x\\괄2←");
}

TEST(ShippedRuleSet, SetBracesStayVisible) {
    // Bare "\{" and "\}" are set braces: as plain braces the equation
    // script would take them for grouping and draw nothing. Delimiter pairs
    // and cases keep their own forms.
    TempDir dir;
    std::filesystem::copy_file(shipped_rule_set_path(), dir.path() / "latex_replacements_26.json");
    HwpJobOptions o;
    o.띄 = empty_spacing();
    struct Case {
        const char32_t* in;
        const char* want;
    };
    // \lbrace follows the same rule as \{, giving "lbrace " alone and a plain brace after \left. A
    // blank between \left and the brace is kept, and "\right." passes through as "right.". In the
    // last row the array opened by \left\{ turns into cases{...}, with # for the row break.
    const Case cases[] = {
        {U"$X=\\{1,2,3,4,5,6\\}, Y=\\{1,2,3\\}$", "eq X= lbrace 1,2,3,4,5,6 rbrace , Y= lbrace 1,2,3 rbrace "},
        {U"$x\\in\\{1,2\\}$", "eq x in lbrace 1,2 rbrace "},
        {U"$\\lbrace a \\rbrace$", "eq lbrace  a  rbrace "},
        {U"$\\}$", "eq rbrace "},
        {U"$\\left\\{x\\right\\}$", "eq left{x right}"},
        {U"$\\left \\{ a \\right \\}$", "eq left { a  right }"},
        {U"$\\left\\lbrace a \\right\\rbrace$", "eq left{ a  right}"},
        {U"$\\left\\{ x \\right.$", "eq left{ x  right."},
        {U"$f(x)=\\left\\{\\begin{array}{ll}x & x>0 \\\\ 0 & x \\le 0\\end{array}\\right.$",
         "eq f(x)=cases{``x & x>0  # 0 & x  <=  0}"},
    };
    for (const auto& c : cases) {
        // A new worker and typing layer for each case, so that typed() holds the output of this
        // one equation.
        auto w = make_worker(o, rule_sources(dir.path()));
        TypingLayer layer;
        // Runs the whole path, the pre-pass first and then the typing step, because the set braces
        // have to survive both.
        w->수식타이핑(layer.hwp, w->수식np처리(c.in), 10, 1, U"글");
        EXPECT_EQ(layer.typed(), Lines{c.want}) << u8(c.in);
    }
}

TEST(RuleSetSources, FollowTheEngineSettingAndDataFolder) {
    settings::Constants c;
    c.FTPUR = "rules.example:8443";
    // Nothing is downloaded here; the test only looks at the host, URL and folder that the
    // settings lead to. The port is part of the host setting and passes into the URL unchanged.
    const Clients built = Clients::from_settings(c, "", data_folder());
    EXPECT_EQ(built.web->host(), "rules.example:8443");
    EXPECT_EQ(built.web->url(WebHost::kRuleSetPath), "https://rules.example:8443/latex/latex_replacements_26.json");
    EXPECT_EQ(built.data_folder, data_folder());
    // The process's own clients follow the setting fixed at load.
    EXPECT_EQ(Clients::process_default().web->host(), settings::FTPUR());
    EXPECT_EQ(Clients::process_default().data_folder, data_folder());

    // The build puts the shipped copy beside the engine.
    EXPECT_TRUE(std::filesystem::exists(data_folder() / "latex_replacements_26.json"));
}
