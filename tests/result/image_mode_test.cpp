/*
 * Hands json이미지변환_문서 small documents and checks either the text it returns or the ConversionError
 * it throws. The expected texts show choices set two to a row with 보기 marks and TABs, numbers
 * inside equations given inner blanks, and table and figure blocks reduced to their contents.
 */
#include <gtest/gtest.h>

#include "tests/support/result_support.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// Each call makes its own worker, so cases cannot influence one another. 단 stays a string because
// the conversion itself reads the number from it.
std::pair<Text, int> convert(const std::string& utf8_text, const std::string& 단 = "2") {
    auto w = make_worker();
    return w->json이미지변환_문서(Json{{"text", utf8_text}}, 단);
}

}  // namespace

TEST(ImageMode, EdgeCases) {
    // In the case with a second (1) after (5), layout starts from the last (1), so the five before
    // it stay plain. A table caption ends at the first closing brace, leaving "표 {1" before the
    // mark and "값}" after it, whereas a figure caption matches nested braces and keeps "그림 {1}".
    struct Case {
        const char* name;
        const char* in;    // md(): ↵ is a line feed
        const char* want;  // md(): ⇥ is a TAB, ↵ a line feed
    } cases[] = {
        {"no choices: only numbers inside equations change", R"(가 \(f(1)\) 나)", R"(가 $f( 1 )$ 나)"},
        {"all five inside an equation", R"($(1)(2)(3)(4)(5)$)", R"($( 1 )( 2 )( 3 )( 4 )( 5 )$)"},
        {"inside a display", R"(\[ (1) \] 답 (2) (3) (4) (5))", R"(\[ ( 1 ) \] 답 (2) (3) (4) (5))"},
        {"after a closed display", R"(\[ x \] (1) a (2) b (3) c (4) d (5) e)",
         R"(\[ x \] \::보기① a ⇥② b \::보기⇥③ c ⇥④ d \::보기⇥⑤ e)"},
        {"choice lines; line feeds between ① and ⑤ become blanks", R"(문제↵(1) a↵(2) b↵(3) c↵(4) d↵(5) e↵끝)",
         R"(문제↵\::보기① a ⇥② b \::보기⇥③ c ⇥④ d \::보기⇥⑤ e↵끝)"},
        {"last (1) after the last (5): only its own markers, line feeds kept",
         R"((1) a (2) b (3) c (4) d (5) e↵(1) 다음↵끝)", R"((1) a (2) b (3) c (4) d (5) e↵\::보기① 다음↵끝)"},
        {"the tail loses its line breaks but not its equations", R"((1) a\p(2) $\pi$ (3) c (4) d (5) e)",
         R"(\::보기① a⇥② $\pi$ \::보기⇥③ c ⇥④ d \::보기⇥⑤ e)"},
        {"full-width parentheses take part", R"(（1） a （2） b （3） c （4） d （5） e)",
         R"( \::보기①  a  ⇥②  b  \::보기⇥③  c  ⇥④  d  \::보기⇥⑤  e)"},
        {"two unclosed tables: the first opener goes", R"(가\begin{table}나\begin{table}다)", R"(가나\begin{table}다)"},
        {"table caption cut at its first brace; its paragraph mark stays",
         R"(\begin{table}\caption{표 {1} 값}\begin{tabular}{c}x\end{tabular}\end{table})",
         R"(표 {1\n값}\begin{tabular}{c}x\end{tabular})"},
        {"figure caption with nested braces stays whole",
         R"(\begin{figure}\includegraphics{p.png}\caption{그림 {1}}\end{figure})", R"(![](p.png) 그림 {1})"},
        {"figure without a picture vanishes", R"(앞\begin{figure}\caption{x}\end{figure}뒤)", R"(앞뒤)"},
    };
    for (const auto& c : cases) {
        // The shorthand is expanded before the text is turned into UTF-8 for the JSON document.
        const auto [text, one] = convert(u8(md(c.in)));
        EXPECT_EQ(text, md(c.want)) << c.name << "\n got: " << show(tokens(text));
        // convert() passes "2" by default, yet the number returned must be 1.
        EXPECT_EQ(one, 1);
    }
}

TEST(ImageMode, FailuresOfTheWholeConversion) {
    // One worker serves all the cases, so a failed conversion must leave it fit for the next.
    auto w = make_worker();
    // Each case breaks one thing only: the first pairs a good document with a bad 단, the others a
    // good 단 with a bad document.
    struct Case {
        const char* name;
        Json doc;
        const char* 단;
        const char* message;
    } cases[] = {
        {"column count not a whole number", Json{{"text", "x"}}, "두", "단 값을 정수로 읽을 수 없습니다: '두'"},
        {"no text member", Json{{"pages", Json::array()}}, "2", "'text' 항목이 없습니다"},
        {"text not a string", Json{{"text", nullptr}}, "2", "'text' 항목이 글이 아닙니다"},
        {"not an object", Json::array({1, 2}), "2", "JSON 객체가 아닙니다"},
    };
    for (const auto& c : cases) {
        try {
            w->json이미지변환_문서(c.doc, c.단);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const result::ConversionError& e) {
            // Only part of the message is fixed, so the wording around it may change.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
