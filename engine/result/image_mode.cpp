/*
 * Turns the result document of an image job into markup text, with its answer choices laid out in
 * rows. The document is fetched, its depth checked and its "text" member read; equation marks,
 * tables, figures and wide parentheses are then normalised before the choices are searched. That
 * order matters, because the guard and the chain test recognise only "$", "\[", "\]" and plain
 * parentheses. The result is the text paired with 1.
 */
#include "engine/equation/equation_converter.h"
#include "engine/result/choice_steps.h"
#include "engine/result/latex_blocks.h"
#include "engine/result/markup.h"
#include "engine/result/ocr_json.h"
#include "engine/result/result_converter.h"
#include "engine/result/result_fetch.h"

namespace tovi::result {
namespace {

using namespace markup;

// Gives the rows ① ②, ③ ④ and ⑤, with a tab before each number but the first.
Text lay_out_image_choices(Text tail) {
    const Text tab(1, kTab);
    tail = replace(tail, kChoiceNumbers[0], Text(kChoiceLine) + U"①", 1);
    tail = replace(tail, kChoiceNumbers[1], tab + U"②", 1);
    tail = replace(tail, kChoiceNumbers[2], Text(kChoiceLine) + tab + U"③", 1);
    tail = replace(tail, kChoiceNumbers[3], tab + U"④", 1);
    tail = replace(tail, kChoiceNumbers[4], Text(kChoiceLine) + tab + U"⑤", 1);
    const Pos one = find(tail, U"①");
    const Pos five = rfind(tail, U"⑤");
    if (one >= 0 && five >= 0 && five > one) {
        // Real newline characters between the first ① and the last ⑤ become blanks, so they cannot
        // break up the rows; those after ⑤ stay.
        const Text between = replace(slice(tail, one, five + 1), U"\n", U" ");
        tail = slice(tail, 0, one) + between + slice(tail, five + 1);
    }
    return tail;
}

}  // namespace

std::pair<Text, int> ResultConverter::json이미지변환(const std::string& 소스, int, int, int, const std::string& 단,
                                                     const std::string&, int, int, int, int) {
    // Checked before the fetch, so a bad value fails without a download; json이미지변환_문서 checks again
    // for callers that already hold the document.
    if (!result::whole_number(단)) throw result::ConversionError("단 값을 정수로 읽을 수 없습니다: '" + 단 + "'");
    return json이미지변환_문서(fetch_result_document(*clients_.web, 소스), 단);
}

std::pair<Text, int> ResultConverter::json이미지변환_문서(const Json& 문서, const std::string& 단) {
    if (!result::whole_number(단)) throw result::ConversionError("단 값을 정수로 읽을 수 없습니다: '" + 단 + "'");
    check_result_depth(문서);
    const Json& member = result::member(문서, "text", result::Where{});
    if (!member.is_string()) throw result::ConversionError("결과 파일의 'text' 항목이 글이 아닙니다");
    Text text = prepass_.수식np처리(u32(member.get_ref<const std::string&>()));
    // The guard counts "$" but not "\(", so without this step a "(1)" inside "\( \)" could pass
    // for a choice.
    text = replace(text, U"\\(", U"$");
    text = replace(text, U"\\)", U"$");
    text = result::unwrap_tables(std::move(text));
    text = result::unwrap_figures(std::move(text));
    text = prepass_.수식np처리(text);
    // "（1）" becomes " (1) " and can then count as a choice number.
    text = replace(text, U"（", U" (");
    text = replace(text, U"）", U") ");

    text = result::guard_choice_numbers(text);
    const Pos start = result::choice_tail_start(text);
    if (start >= 0) {
        Text tail = slice(text, start);
        if (!result::remove_line_breaks(tail)) clients_.gateway->report_runaway(f_.pdfid, "1");
        text = slice(text, 0, start) + lay_out_image_choices(std::move(tail));
    }
    return {text, 1};
}

}  // namespace tovi::result
