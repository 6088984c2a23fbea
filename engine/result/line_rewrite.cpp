/*
 * Rewrites the source text of one OCR line into the markup the typesetter reads. Dollars and
 * picture addresses are normalised first, table and figure environments are unwrapped, and
 * equations go through prepass_. Only then are widths written into the table and the picture and a
 * font block put around the whole, so the earlier steps do not meet these additions.
 */
#include <cmath>

#include "engine/equation/equation_converter.h"
#include "engine/result/latex_blocks.h"
#include "engine/result/markup.h"
#include "engine/result/ocr_json.h"
#include "engine/result/result_converter.h"

namespace tovi::result {
namespace {

// The page width as the picture inserter reads it: a whole number. A
// width written with a fraction ("1654.0") would be read as 0 and the
// picture inserted unscaled, so whole values lose their ".0" and true
// fractions are rounded.
std::string link_width_text(const Json& pagew) {
    if (pagew.is_number_integer()) return pagew.dump();
    const double v = pagew.get<double>();
    return std::to_string(result::truncate_checked(std::nearbyint(v), "page_width"));
}

}  // namespace

Text ResultConverter::rewrite_ocr_line(const Text& line, const Json& font_size, const Json& region, const Json& pagew,
                                       const std::optional<std::string>& 주크기, double 폰트비율) {
    Text text = replace(line, U"$$", U"$");
    const Text prefix = u32(clients_.web->settings().picture_prefix);
    // A link whose address begins with the prefix no longer starts with "http:" after this, so the
    // picture step below gives it no width.
    if (!prefix.empty()) text = replace(text, prefix, markup::kImageHost);
    text = result::unwrap_tables(std::move(text));
    text = result::unwrap_figures(std::move(text));
    text = prepass_.수식np처리(text);

    if (!pagew.is_number())
        throw result::ConversionError("page_width 값이 숫자가 아닙니다: " + json_value_excerpt(pagew));
    if (contains(text, markup::kTabularFull)) {
        const double width = result::number_member(region, "width", result::Where{.part = "region"}).get<double>();
        const long long w =
            result::truncate_checked(width * (static_cast<double>(f_.page_width) / pagew.get<double>()), "표 너비");
        // A region 1000 wide on a page 2000 wide, with f_.page_width at 800, gives
        // "\begin{tabular}<<400>>". Only the first tabular of the line gets a width.
        text = replace(text, markup::kTabular, Text(markup::kTabular) + U"<<" + u32(std::to_string(w)) + U">>", 1);
    }
    if (contains(text, markup::kPictureHttp) || contains(text, markup::kPictureHttps)) {
        text = replace(text, markup::kPictureHttps, markup::kPictureHttp);
        // On a page 1654 wide the first link now begins "![](http:1654~//"; later links stay
        // without a width.
        text = replace(text, markup::kPictureHttp, Text(markup::kPictureHttp) + u32(link_width_text(pagew)) + U"~", 1);
    }
    if (주크기) {
        if (!font_size.is_number()) {
            throw result::ConversionError("font_size 값이 숫자가 아닙니다: " + json_value_excerpt(font_size));
        }
        const std::string size_text = result::number_text(font_size);
        if (size_text != *주크기) {
            const auto size = result::whole_number(size_text);
            if (!size) throw result::ConversionError("글자 크기를 정수로 읽을 수 없습니다: " + size_text);
            // The scaled size is cut, not rounded: a ratio of 0.25 and a size of 50 give 12.
            const long long n = result::truncate_checked(폰트비율 * static_cast<double>(*size), "글자 크기");
            text = Text(markup::kFontOpen) + u32(std::to_string(n)) + Text(markup::kFontOpenEnd) + text +
                   Text(markup::kFontClose);
        }
    }
    return text;
}

}  // namespace tovi::result
