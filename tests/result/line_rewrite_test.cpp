/*
 * Feeds single OCR lines to rewrite_ocr_line and compares the UTF-8 form of the returned text with
 * the expected markup. The table test walks through environments, links, table widths and size
 * blocks; the later ones cover sizes that must fail and the point at which the replacement rules
 * run. Those rules live in the worker's _np_replacements, so a test has to assign them before it
 * calls the worker. The last check goes through json이미지변환_문서 instead, where the rules run twice.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

struct RewriteCase {
    const char* name;
    const char* text;
    Json font_size;
    std::optional<std::string> dominant;  // none: 글통 is 1
    // Scales an OCR size to the size written in the block: 24 with 10.0 / 12 gives 20. The 글통 case
    // passes 0, as no block is written there.
    double ratio;
    // Json rather than a plain number, so that a case can pass 1654, 1654.0 or 1654.6; the link
    // must then say 1654, 1654 and 1655.
    Json pagew;
    const char* want;
};

Text rewrite(hwpwork& w, const RewriteCase& c) {
    // The width of 500 is what the table cases rest on: 500 * 2100 / 1050 = 1000, the number
    // expected between << and >>.
    const Json region{{"top_left_x", 10}, {"top_left_y", 10}, {"width", 500}, {"height", 30}};
    return w.rewrite_ocr_line(u32(c.text), c.font_size, region, c.pagew, c.dominant, c.ratio);
}

}  // namespace

TEST(RewriteOcrLine, UnwrapsEnvironmentsAndMarksLinksWidthsAndSizes) {
    // Only an address under this prefix is rewritten to RaroDirur; the cdn.test link in the same
    // case keeps its host and loses just the s of https.
    auto w =
        make_worker({}, with_picture_prefix(offline_clients(), "img.example.test"));  // A4 portrait: page_width 2100
    // In the case of size 46, 46 * (13.0 / 23) is 26 on paper, but the double lands just below it
    // and is cut to 25. Rounding there would break the expectation.
    const RewriteCase cases[] = {
        {"display dollars", R"($$x^2$$ 이다)", 12, "12", 1, 1050, R"($x^2$ 이다)"},
        {"table without end: only the first opener goes", R"(가\begin{table}나\begin{table}다)", 12, "12", 1, 1050,
         R"(가나\begin{table}다)"},
        {"table caption becomes a paragraph before the content",
         R"(\begin{table}\captionsetup{x}\caption{Results}\begin{tabular}{cc}a&b\end{tabular}\end{table})", 12, "12", 1,
         1050, R"(Results\n\begin{tabular}<<1000>>{cc}a&b\end{tabular})"},
        {"table caption is cut at its first closing brace", R"(\begin{table}\caption{A {b} c}x\end{table})", 12, "12",
         1, 1050, R"(A {b\nc}x)"},
        {"figure with address and caption keeping inner braces",
         R"(\begin{figure}\includegraphics[width=5cm]{pic.png}\caption{A $x^{2}$ graph}\end{figure})", 12, "12", 1,
         1050, R"(![](pic.png) A $x^{2}$ graph)"},
        {"figure without address vanishes with its caption", R"(앞\begin{figure}\caption{그림}\end{figure}뒤)", 12,
         "12", 1, 1050, R"(앞뒤)"},
        {"figure without end: the opener is deleted", R"(\begin{figure}\includegraphics{a.png})", 12, "12", 1, 1050,
         R"(\includegraphics{a.png})"},
        {"only the first tabular of a line gets a width",
         R"(\begin{tabular}{c}1\end{tabular}\begin{tabular}{c}2\end{tabular})", 12, "12", 1, 1050,
         R"(\begin{tabular}<<1000>>{c}1\end{tabular}\begin{tabular}{c}2\end{tabular})"},
        {"two links: both http, the first carries the page width",
         R"(![](https://img.example.test/a.jpg) 와 ![](https://cdn.test/b.jpg))", 12, "12", 1, 1654,
         R"(![](http:1654~//RaroDirur/a.jpg) 와 ![](http://cdn.test/b.jpg))"},
        {"a width written with a fraction is written whole", R"(![](https://x/a.jpg))", 12, "12", 1, 1654.0,
         R"(![](http:1654~//x/a.jpg))"},
        {"a true fraction is rounded", R"(![](https://x/a.jpg))", 12, "12", 1, 1654.6, R"(![](http:1655~//x/a.jpg))"},
        {"dominant size: no block", "본문", 12, "12", 10.0 / 12, 1050, "본문"},
        {"twice the dominant size", "제목", 24, "12", 10.0 / 12, 1050, R"(\:f<20>>제목f>>)"},
        {"product just below a whole number is cut", "제목", 46, "23", 13.0 / 23, 1050, R"(\:f<25>>제목f>>)"},
        {"글통 1 writes no block", "제목", 24, std::nullopt, 0, 1050, "제목"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u8(rewrite(*w, c)), c.want) << c.name;
    }
}

// The first call uses the dominant size itself, so no size block is added and the text must come
// back unchanged.
TEST(RewriteOcrLine, EmptyImagePrefixReplacesNothingAndBadSizesFail) {
    auto w = make_worker({}, with_picture_prefix(offline_clients(), ""));
    const Json region{{"top_left_x", 0}, {"top_left_y", 0}, {"width", 10}, {"height", 10}};
    EXPECT_EQ(u8(w->rewrite_ocr_line(U"abc", 12, region, 1000, std::string("12"), 1)), "abc");
    // A size with a fraction cannot be read as a whole number of points.
    try {
        // 12.5 must raise an error rather than be cut to 12, which would equal the dominant size
        // and pass unnoticed.
        w->rewrite_ocr_line(U"abc", 12.5, region, 1000, std::string("12"), 1);
        FAIL() << "no failure";
    } catch (const result::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("글자 크기를 정수로 읽을 수 없습니다: 12.5"), std::string::npos);
    }
}

TEST(PrePass, RunsBetweenTheUnwrappingAndTheWidths) {
    // A rule that writes a tabular: the width step still sees it; a rule on
    // the figure command finds nothing, the figure being unwrapped before.
    auto w = make_worker();
    w->_np_replacements = np_tables(
        Json{{"\\dfrac{", "\\frac{"}, {"[표]", "\\begin{tabular}{c}1\\end{tabular}"}, {"\\includegraphics", "X"}});
    const Json region{{"top_left_x", 0}, {"top_left_y", 0}, {"width", 500}, {"height", 10}};
    // Covers all three rules in one line: \dfrac is replaced, [표] turns into a tabular that still
    // receives its <<1000>>, and the picture is already ![](p.png), so the X rule has nothing to
    // match.
    const Text got =
        w->rewrite_ocr_line(u32(R"($\dfrac{1}{2}$ [표] \begin{figure}\includegraphics{p.png}\end{figure})"), 12, region,
                            1050, std::string("12"), 1);
    EXPECT_EQ(u8(got), R"($\frac{1}{2}$ \begin{tabular}<<1000>>{c}1\end{tabular} ![](p.png))");

    // Image mode runs it before the "\(" rewriting and once more after the
    // environments: only the second pass sees "$x$".
    auto image = make_worker();
    // "\(z\)" is matched by the first pass, before it could become "$z$", and gives "$w$". "\(x\)"
    // matches no rule until it has become "$x$", which the second pass turns into "$y$".
    image->_np_replacements = np_tables(Json{{"$x$", "$y$"}, {"\\(z\\)", "$w$"}});
    EXPECT_EQ(u8(image->json이미지변환_문서(Json{{"text", R"(\(x\) \(z\))"}}, "1").first), "$y$ $w$");
}
