/*
 * Builds OCR-like JSON whose content depends on nothing but the page count, so repeated runs
 * measure the same input. make_document() goes through pages, columns and problems while a running
 * y places each line, and make_line() wraps the text and its box.
 */
#pragma once
// A synthetic two-column OCR result for the benchmarks: 25 lines per column,
// five problems of a question, an equation line, a remark and choices (in one
// line, or in two rows of separate lines).

#include <string>

#include "engine/result/result_types.h"

namespace tovi::bench {

inline Json make_line(const std::string& text, int size, int column, double x, double y, double w, double h) {
    return Json{{"text", text},
                {"font_size", size},
                {"column", column},
                {"is_handwritten", false},
                {"region", {{"top_left_x", x}, {"top_left_y", y}, {"width", w}, {"height", h}}}};
}

inline Json make_document(int pages) {
    Json doc{{"pages", Json::array()}};
    // Numbering runs on across columns and pages: ten problems fit a page, so the second page
    // starts at 11.
    int problem = 1;
    for (int p = 0; p < pages; ++p) {
        Json page{{"page", p + 1}, {"page_width", 1654}, {"page_height", 2339}, {"lines", Json::array()}};
        for (int column = 0; column < 2; ++column) {
            const double x = column == 0 ? 100 : 880;
            double y = 100;
            for (int k = 0; k < 5; ++k, ++problem) {
                // Captures by reference, so each call uses the current y; the caller moves y on
                // afterwards, which lets several choices share a row.
                auto add = [&](const std::string& text, double dx, double w, double h) {
                    page["lines"].push_back(make_line(text, 28, column, x + dx, y, w, h));
                };
                add(std::to_string(problem) + ". 함수 $f(x)=x^{2}-" + std::to_string(k) +
                        "x+1$ 에 대하여 다음 값을 구하시오.",
                    0, 640, 30);
                y += 50;
                add("$$\\lim _{x \\rightarrow 1} \\frac{f(x)-f(1)}{x-1}+\\sqrt{" + std::to_string(problem) + "}$$", 40,
                    500, 60);
                y += 80;
                add("(단, $a \\neq 0$ 이고 $\\pi$ 는 원주율이다.)", 0, 600, 30);
                y += 50;
                // Even k takes four lines and 350 units of height, odd k eight lines and 400. A
                // column therefore has 3 * 4 + 2 * 8 = 28 lines, and y ends at 100 + 3 * 350 + 2 *
                // 400 = 1950, within the page height of 2339.
                if (k % 2 == 0) {
                    add("(1) $\\frac{1}{2}$ (2) 1 (3) $\\frac{3}{2}$ (4) 2 (5) $\\frac{5}{2}$", 20, 600, 30);
                    y += 50;
                } else {
                    add("(1) 1", 20, 100, 30);
                    add("(2) 2", 230, 100, 30);
                    add("(3) 3", 440, 100, 30);
                    y += 50;
                    add("(4) 4", 20, 100, 30);
                    add("(5) 5", 230, 100, 30);
                    y += 50;
                }
                y += 120;
            }
        }
        doc["pages"].push_back(std::move(page));
    }
    return doc;
}

}  // namespace tovi::bench
