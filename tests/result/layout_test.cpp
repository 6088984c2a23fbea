#include <gtest/gtest.h>

#include <chrono>

#include "engine/result/ocr_json.h"
#include "platform/log/process_log.h"
#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

struct Job {
    WorkerOptions worker{};
    int 시작 = 0;
    int 끝 = 1;
    int 미주 = 0;
    std::string 단 = "2";
    int fontz = 10;
};

result::Conversion convert(const Json& doc, const Job& r = {}) {
    auto w = make_worker(r.worker);
    return w->json변환_문서(doc, r.시작, r.끝, r.미주, r.단, r.fontz);
}

// A line of size 20 in the first column, `h` high.
Json at(const char* text, double y, double x = 10, double h = 20) { return line(text, 20, 0, x, y, 300, h); }

std::vector<std::string> texts8(const result::GroupList& groups) {
    std::vector<std::string> out;
    for (const Text& t : texts(groups)) out.push_back(u8(t));
    return out;
}

}  // namespace

TEST(JsonConversion, DominantSizeTiesGoToTheFirstMet) {
    // Equal character counts. The second line lies 40 units below the first
    // (more than either gap): two groups, the second after one blank paragraph.
    struct Case {
        const char* name;
        int first_size, second_size;
        std::vector<std::string> want;
    } cases[] = {
        {"small first", 12, 24, {R"(abcd\n)", R"(\n\:f<20>>efghf>>\n)"}},
        {"large first", 24, 12, {R"(abcd\n)", R"(\n\:f<5>>efghf>>\n)"}},
    };
    for (const auto& c : cases) {
        const Json doc = document({page(1, 1000,
                                        {line("abcd", c.first_size, 0, 10, 0, 300, c.first_size),
                                         line("efgh", c.second_size, 0, 10, c.first_size + 40, 300, 10)})});
        EXPECT_EQ(texts8(convert(doc).first), c.want) << c.name;
    }
}

TEST(JsonConversion, ProblemGapAndColumnBorders) {
    // Dominant 20, 문간격 3, page 1000 wide on A4 portrait (2100):
    // gap = int(20 * 3 * 1000 / 2100) = 28. With 글통 1: int(3 * 45 * 1000 / 2100) = 64.
    struct GapCase {
        const char* name;
        int 글통;
        double distance;  // from the first line's bottom to the second line's top
        size_t groups;
    } gaps[] = {{"equal to the gap", 0, 28, 1},
                {"one unit more", 0, 29, 2},
                {"글통: equal", 1, 64, 1},
                {"글통: one more", 1, 65, 2}};
    for (const auto& c : gaps) {
        const Json doc = document({page(1, 1000, {at("a", 0), at("b", 20 + c.distance)})});
        EXPECT_EQ(convert(doc, {.worker = {.글통 = c.글통}}).first.size(), c.groups) << c.name;
    }

    struct ColumnCase {
        const char* 단;
        int percent;
        int tab;
    } columns[] = {{"2", 45, 1}, {"2", 46, 2}, {"3", 30, 1}, {"3", 31, 2}, {"3", 60, 2}, {"3", 61, 3}, {"4", 23, 1},
                   {"4", 24, 2}, {"4", 47, 2}, {"4", 48, 3}, {"4", 71, 3}, {"4", 72, 4}, {"1", 90, 1}, {"5", 90, 1}};
    for (const auto& c : columns) {
        const Json doc = document({page(1, 1000, {at("a", 0, c.percent * 10)})});
        const auto groups = convert(doc, {.단 = c.단}).first;
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].second[0].tab, c.tab) << "단 " << c.단 << ", x% " << c.percent;
        EXPECT_EQ(groups[0].first, 100000 + 1000 * c.tab + 1);
    }
}

TEST(JsonConversion, LineJoinsByCentreDistance) {
    // Size 20: threshold 50 (oen: 20). 문간격 10 keeps every pair in one group.
    struct Case {
        bool oen;
        double distance;
        const char* want;
    } cases[] = {
        {false, 19, R"(ab\n)"},   // one visual row: the row join goes at the end
        {false, 20, R"(a b\n)"},  // lines of one paragraph keep their words apart
        {false, 50, R"(a b\n)"}, {false, 51, R"(a\pb\n)"}, {true, 19, R"(ab\n)"},
        {true, 20, R"(a b\n)"},  {true, 21, R"(a\pb\n)"},
    };
    for (const auto& c : cases) {
        const Json doc = document({page(1, 1000, {at("a", 0), at("b", c.distance)})});
        const auto groups = convert(doc, {.worker = {.sp = 10, .oen = c.oen}}).first;
        EXPECT_EQ(texts8(groups), std::vector<std::string>{c.want}) << "oen " << c.oen << ", " << c.distance;
    }
}

TEST(JsonConversion, PagesHandwritingAndColumnIndicator) {
    // Page 2 is empty: no groups, nothing added, and the gap of page 3 (the
    // last page with lines) is the one the finishing step uses.
    const Json p1 = page(1, 1000, {line("첫", 20, 1, 10, 0, 300, 20), line("둘", 20, 0, 10, 60, 300, 20)});
    const Json p2 = page(2, 1000, {});
    const Json wide = page(3, 2000, {line("셋", 20, 0, 10, 0, 300, 20)});
    const Json narrow = page(3, 500, {line("셋", 20, 0, 10, 0, 300, 20)});
    // Page 1's second group lies 40 units below the first (gap 28, one
    // 6.5 mm unit is 30.95 units): one blank paragraph, unless a page-3 gap
    // of int(20 * 3 * 2000 / 2100) = 57 hides the distance.
    for (const auto& [last, blank] : {std::pair{wide, false}, std::pair{narrow, true}}) {
        const auto [groups, 예측단] = convert(document({p1, p2, last}), {.끝 = 3});
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_EQ(예측단, 1);
        EXPECT_EQ(u8(groups[1].second[0].text), blank ? R"(\n둘\n)" : R"(둘\n)");
        EXPECT_EQ(groups[2].second[0].page, 3);
    }

    // 손글: the handwritten first line forms no group and moves nothing, but
    // counts for 예측단 and for the dominant size (30, so size 20 gets a block).
    const Json hand =
        document({page(1, 1000,
                       {line("손으로 쓴 긴 풀이 줄", 30, 1, 600, 0, 300, 30, true), line("a", 20, 0, 10, 40, 300, 20),
                        line("b", 20, 0, 10, 65, 300, 20), line("c", 20, 0, 10, 90, 300, 20, 1)})});
    const auto [groups, 예측단] = convert(hand, {.worker = {.손글 = true}});
    EXPECT_EQ(예측단, 1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].second[0].tab, 1);
    EXPECT_EQ(groups[0].second[0].ty, 40);
    EXPECT_EQ(tokens(groups[0].second[0].text), (Tokens{"\\:f<6>>", "a", "f>>", " ", "\\:f<6>>", "b", "f>>", "\\n"}));
    // Without 손글 the handwritten line opens the page's first group, in column 2.
    const auto all = convert(hand).first;
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].second[0].tab, 2);

    // Every line in the OCR service's first column: 예측단 0 whatever x says.
    const Json right = document({page(1, 1000, {line("x", 20, 0, 900, 0, 50, 20)})});
    const auto [r, zero] = convert(right);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(r[0].second[0].tab, 2);
}

TEST(JsonConversion, OrderingAndFinishing) {
    // Page 2 opens column 2 first; column 1 still comes first.
    const Json doc = document({page(1, 2100, {line("$x$ 이다", 20, 0, 10, 0, 300, 20)}),
                               page(2, 2100,
                                    {line("오른쪽", 20, 1, 1500, 0, 300, 20), line("왼쪽", 20, 0, 10, 0, 300, 20),
                                     line("아래", 20, 0, 10, 220, 300, 20)})});
    struct Case {
        bool 작페;
        std::vector<std::string> want;
    } cases[] = {
        {false, {R"($x $ 이다\n)", R"(\q 왼쪽\n)", R"(\n\n\n아래\n)", R"(\q오른쪽\n)"}},
        {true, {R"(- 1페이지- \n$x $ 이다\n)", R"(\q- 2페이지- \n왼쪽\n)", R"(\n\n\n아래\n)", R"(\q오른쪽\n)"}},
    };
    for (const auto& c : cases) {
        const auto groups = convert(doc, {.worker = {.작페 = c.작페}, .끝 = 2}).first;
        EXPECT_EQ(texts8(groups), c.want) << "작페 " << c.작페;
        std::vector<long long> keys;
        for (const auto& g : groups) keys.push_back(g.first);
        EXPECT_EQ(keys, (std::vector<long long>{101001, 201002, 201003, 202001}));
    }

    // Endnotes lead every group; an escaped dollar keeps its blank as it is;
    // a paragraph mark inside an equation is a LaTeX command, not a break.
    const Json more = document({page(
        1, 1000, {line("가격 \\$ 5 와 $a \\neq b$", 20, 0, 10, 0, 300, 20), line("다음", 20, 0, 10, 60, 300, 20)})});
    EXPECT_EQ(texts8(convert(more, {.worker = {.sp = 10}, .미주 = 1}).first),
              std::vector<std::string>{R"(\미주가격 \$ 5 와 $a \neq b$\p다음\n)"});
}

TEST(JsonConversion, NoGroupIsLost) {
    // Two pages with one page number: both pages' groups stay, in page order.
    const Json twice = document({page(1, 1000, {at("앞", 0)}), page(1, 1000, {at("뒤", 0)})});
    EXPECT_EQ(texts8(convert(twice, {.끝 = 2}).first), (std::vector<std::string>{R"(앞\n)", R"(\q 뒤\n)"}));

    // One group in column 2 and 1001 in column 1 on one page: the column-1
    // group opened 1001st has the column-2 group's key (100000 + 1000 + 1001
    // == 100000 + 2000 + 1), yet every group is kept, column 1 first. (Size
    // 10, 문간격 1, page 2100 wide: gap 10; lines 1 high, 12 apart.)
    std::vector<Json> lines{line("r", 10, 1, 1900, 0, 50, 1)};
    for (int i = 0; i < 1001; ++i) lines.push_back(line("g", 10, 0, 10, i * 12, 300, 1));
    const auto groups = convert(document({page(1, 2100, std::move(lines))}), {.worker = {.sp = 1}}).first;
    ASSERT_EQ(groups.size(), 1002u);
    EXPECT_EQ(groups[1000].second[0].tab, 1);
    EXPECT_EQ(groups[1001].second[0].tab, 2);
    EXPECT_EQ(groups[999].first, 102001);
    EXPECT_EQ(groups[1001].first, 102001);
}

// Each line joining a group reworks the group's whole text: a group is
// bounded far above real ones and the limit fails clearly (20,000 lines in one
// group took 29 s, 100,000 more than ten minutes). The guard leaves room for
// sanitizer builds on a loaded machine.
TEST(JsonConversion, OneGroupHoldsAtMostTwoThousandLines) {
    auto one_group = [](int n) {
        std::vector<Json> lines;
        for (int i = 0; i < n; ++i) lines.push_back(line("g", 10, 0, 10, i * 2, 300, 1));
        return document({page(1, 2100, std::move(lines))});
    };
    EXPECT_EQ(convert(one_group(2000), {.worker = {.sp = 1}}).first.size(), 1u);
    for (int n : {2001, 20000}) {
        SCOPED_TRACE(n);
        const auto start = std::chrono::steady_clock::now();
        try {
            convert(one_group(n), {.worker = {.sp = 1}});
            ADD_FAILURE() << "no failure";
        } catch (const result::ConversionError& e) {
            EXPECT_STREQ(e.what(), "결과 파일 1번째 쪽 2001번째 줄: 한 묶음의 줄이 너무 많습니다 (2000줄 초과)");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

TEST(JsonConversion, ImageModeResultOnThePageRoad) {
    const auto [groups, 예측단] = convert(Json{{"text", "문제 \\(x\\)"}});
    EXPECT_EQ(예측단, 1);
    EXPECT_EQ(texts8(groups), std::vector<std::string>{"문제 $x$"});
}

TEST(JsonConversion, PictureLinkOnlyInTheDisplayText) {
    const std::string link =
        "![](https://img.example/cropped/2025_01_02_ab-1.jpg?height=9&width=8&top_left_y=7&top_left_x=6)";
    const std::string marked =
        "![](http:1000~//img.example/cropped/2025_01_02_ab-1.jpg?height=9&width=8&top_left_y=7&top_left_x=6)";
    const std::string second =
        "![](https://img.example/cropped/2025_01_02_ab-1.jpg?height=1&width=1&top_left_y=1&top_left_x=1)";
    struct Case {
        const char* name;
        Json text;
        Json display;  // null: no member
        std::string want;
        bool warned;
    } cases[] = {
        {"link after a line feed", "", "\n" + link, marked + R"(\n)", false},
        {"null text", nullptr, link, marked + R"(\n)", false},
        {"blank text", " ", " " + link + " ", marked + R"(\n)", false},
        {"two links, the width on the first", "", link + "\n" + second,
         marked + "![](http:" + second.substr(10) + R"(\n)", false},
        {"the text wins", "본문", link, R"(본문\n)", false},
        {"no link: nothing, and a warning", "", "(가)", R"(\n)", true},
        {"a figure without an address", "\\begin{figure}\\caption{그림}\\end{figure}", nullptr, R"(\n)", true},
        {"an empty line", "", nullptr, R"(\n)", false},
        {"a blank display text", "", "\n", R"(\n)", false},
        {"a display text of another kind", "", 5, R"(\n)", false},
    };
    for (const auto& c : cases) {
        Json l = at("", 0);
        l["text"] = c.text;
        if (!c.display.is_null()) l["text_display"] = c.display;
        log::Capture cap;
        EXPECT_EQ(texts8(convert(document({page(1, 1000, {l})})).first), std::vector<std::string>{c.want}) << c.name;
        EXPECT_EQ(cap.contains("1번째 쪽 1번째 줄에서 문서에 옮길 내용을 찾지 못했습니다"), c.warned) << c.name;
    }
}

TEST(JsonConversion, TableLinesTypeTheTableOnce) {
    const char* tabular = "\\begin{tabular}{cc}a&b\\end{tabular}";
    auto with = [](Json l, std::initializer_list<std::pair<const char*, Json>> members) {
        for (const auto& [k, v] : members) l[k] = v;
        return l;
    };
    const Json table = with(at(tabular, 0), {{"id", "t"}, {"type", "table"}, {"children_ids", {"r"}}});
    const Json row = with(at("a b", 5), {{"id", "r"}, {"type", "table_row"}, {"children_ids", {"c1"}}});
    const Json cell1 = with(at("a", 5), {{"id", "c1"}, {"type", "table_cell"}});                   // via the row's list
    const Json cell2 = with(at("b", 5), {{"id", 7}, {"type", "table_cell"}, {"parent_id", "r"}});  // via its parent
    const Json column = with(at("a", 5), {{"id", "k"}, {"type", "table_column"}, {"parent_id", "t"}});  // no list
    const Json after = at("뒤", 10);
    const std::string once = std::string("\\begin{tabular}<<630>>{cc}a&b\\end{tabular}뒤\\n");
    const std::string tabular_and_column = std::string("\\begin{tabular}<<630>>{cc}a&b\\end{tabular}a뒤\\n");
    const std::string column_and_tabular = std::string("a\\begin{tabular}<<630>>{cc}a&b\\end{tabular}뒤\\n");
    struct Case {
        const char* name;
        std::vector<Json> lines;
        WorkerOptions worker;
        std::string want;
    } cases[] = {
        {"children by list, by parent, at any depth", {table, row, cell1, cell2, column, after}, {}, once},
        {"children before their table", {cell2, column, table, row, cell1, after}, {}, once},
        {"a table line without a tabular keeps its cells", {with(table, {{"text", ""}}), row, after}, {}, "a b뒤\\n"},
        {"cells of a handwritten table left out stay",
         {with(table, {{"is_handwritten", true}}), column, after},
         {.손글 = true},
         "a뒤\\n"},
        {"a parent cycle keeps the table", {with(table, {{"parent_id", "k"}}), column, after}, {}, tabular_and_column},
        {"a parent cycle, the child first", {column, with(table, {{"parent_id", "k"}}), after}, {}, column_and_tabular},
    };
    for (const auto& c : cases) {
        const auto [groups, 예측단] = convert(document({page(1, 1000, c.lines)}), {.worker = c.worker});
        EXPECT_EQ(texts8(groups), std::vector<std::string>{c.want}) << c.name;
    }

    // Cells count once, in the table's text: many long cells of another size
    // do not make theirs the dominant size.
    std::vector<Json> lines{at("가나다라마바사", 0), with(at(tabular, 30), {{"id", "t"}, {"type", "table"}})};
    for (int i = 0; i < 5; ++i)
        lines.push_back(with(line("긴 칸의 글자들이 여기 있다", 12, 0, 10, 30, 300, 10), {{"parent_id", "t"}}));
    const auto [groups, 예측단] = convert(document({page(1, 1000, lines)}));
    EXPECT_EQ(texts8(groups),
              std::vector<std::string>{"가나다라마바사 \\begin{tabular}<<630>>{cc}a&b\\end{tabular}\\n"});
}

TEST(JsonConversion, BadInputFailsTheWholeConversion) {
    auto with_line = [](Json l) { return document({page(1, 1000, {std::move(l)})}); };
    Json no_font = at("a", 0);
    no_font.erase("font_size");
    Json no_region = at("a", 0);
    no_region.erase("region");
    Json bad_text = at("a", 0);
    bad_text["text"] = 5;
    Json far = at("a", 0);
    far["region"]["top_left_y"] = 1e9;
    Json no_height = page(1, 1000, {at("a", 0)});
    no_height.erase("page_height");
    struct Case {
        const char* name;
        Json doc;
        Job run;
        const char* message;
    } cases[] = {
        {"not an object", Json::array(), {}, "결과 파일이 JSON 객체가 아닙니다"},
        {"no pages", Json{{"page", 1}}, {}, "결과 파일에 'pages' 항목이 없습니다"},
        {"pages not a list", Json{{"pages", 1}}, {}, "'pages' 항목이 목록이 아닙니다"},
        {"range past the end",
         with_line(at("a", 0)),
         {.끝 = 3},
         "쪽 범위가 결과 파일을 벗어났습니다: 1-3쪽 (결과 파일 1쪽)"},
        {"negative start", with_line(at("a", 0)), {.시작 = -1}, "쪽 범위가 결과 파일을 벗어났습니다"},
        {"no line in the range", document({page(1, 1000, {})}), {}, "변환할 줄이 없습니다: 1-1쪽"},
        {"missing line member", with_line(no_font), {}, "1번째 쪽 1번째 줄에 'font_size' 항목이 없습니다"},
        {"missing region", with_line(no_region), {}, "1번째 줄에 'region' 항목이 없습니다"},
        {"text of another kind", with_line(bad_text), {}, "'text' 항목이 글이 아닙니다: 5"},
        {"page_width zero", document({page(1, 0, {at("a", 0)})}), {}, "page_width가 0 이하입니다: 0"},
        {"page_width negative", document({page(1, -5.5, {at("a", 0)})}), {}, "page_width가 0 이하입니다: -5.5"},
        {"no page_height", document({no_height}), {}, "'page_height' 항목이 없습니다"},
        {"region far outside the page", with_line(far), {}, "위치가 페이지를 크게 벗어났습니다"},
        {"dominant size zero", with_line(line("a", 0, 0, 0, 0, 1, 1)), {}, "주된 글자 크기가 0 이하입니다: 0"},
        {"dominant size with a fraction",
         with_line(line("a", 12.5, 0, 0, 0, 1, 1)),
         {},
         "주된 글자 크기를 정수로 읽을 수 없습니다: 12.5"},
        {"column count not a number", with_line(at("a", 0)), {.단 = "둘"}, "단 값을 정수로 읽을 수 없습니다: '둘'"},
        {"page number with a fraction", document({page(1.5, 1000, {at("a", 0)})}), {}, "page 값을 쓸 수 없습니다: 1.5"},
        {"no problem spacing", with_line(at("a", 0)), {.worker = {.sp = -1}}, "문간격"},
    };
    for (auto& c : cases) {
        try {
            auto w = make_worker(c.run.worker);
            if (c.run.worker.sp < 0) w->문간격.reset();
            w->json변환_문서(c.doc, c.run.시작, c.run.끝, c.run.미주, c.run.단, c.run.fontz);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const result::ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(ResultReader, KeepsOrderAndHowNumbersWereWritten) {
    const Json doc = result::parse_result_json(R"({"b": 1, "a": 1654.0, "c": 1654, "b": 2})");
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));  // a repeated name keeps its first place
    EXPECT_EQ(doc["b"], 2);                                      // and its last value
    EXPECT_EQ(result::number_text(doc["a"]), "1654.0");
    EXPECT_EQ(result::number_text(doc["c"]), "1654");
    for (const char* body : {"<html>oops</html>", "", "{\"a\": 1e400}", "{\"a\": \"\xff\"}"}) {
        try {
            result::parse_result_json(body);
            ADD_FAILURE() << body;
        } catch (const result::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("결과 파일이 JSON 형식이 아닙니다: ", 0), 0u) << e.what();
        }
    }
}
