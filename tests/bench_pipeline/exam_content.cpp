/*
 * Builds a synthetic exam as positioned text lines and renders it either as OCR-style JSON or as
 * markdown. Both renderers take their lines from the same page generator, so the two forms hold
 * the same content in the same order. They pass it a problem counter by reference, which has to
 * start at 1 and live across the page loop for the numbering to run on. Positions and sizes reach
 * only the JSON; the table flag matters only to the markdown.
 */
#include "tests/bench_pipeline/exam_content.h"

#include <vector>

namespace tovi::bench {

namespace {

// The columns start at x = 100 and 880 and their widest lines are 700, so the right one ends at
// 1580, inside the page. The fullest column ends at y = 1612, well above the bottom.
constexpr int kPageWidth = 1654, kPageHeight = 2339;
constexpr int kProblemsPerColumn = 4;

struct Line {
    std::string text;
    int size = 28;
    int column = 0;
    double x = 0, y = 0, w = 0, h = 0;
    bool table = false;
};

// The table of values as the OCR service writes it and as a pipe table.
const char* const kTabular =
    "\\begin{tabular}{|c|c|c|c|}\\hline $x$ & 1 & 2 & 3 \\\\ \\hline $f(x)$ & $a$ & 5 & $b$ \\\\ "
    "\\hline\\end{tabular}";
const char* const kPipeTable =
    "| $x$ | 1 | 2 | 3 |\n"
    "|---|---|---|---|\n"
    "| $f(x)$ | $a$ | 5 | $b$ |";

// Moves problem on by eight, four for each column, so page 2 begins with number 9.
std::vector<Line> page_lines(int page, int& problem) {
    std::vector<Line> lines;
    for (int column = 0; column < 2; ++column) {
        const double x = column == 0 ? 100 : 880;
        double y = 100;
        // Puts a line at the running y and moves below it with a gap of 20, so the order of calls
        // is the order down the column.
        auto add = [&](std::string text, double dx, double w, double h, int size = 28) {
            lines.push_back(Line{std::move(text), size, column, x + dx, y, w, h});
            y += h + 20;
        };
        if (page == 1 && column == 0) add("2025학년도 대학수학능력시험 대비 수학 영역 모의고사", 0, 700, 44, 40);
        for (int k = 0; k < kProblemsPerColumn; ++k, ++problem) {
            const std::string n = std::to_string(problem);
            // The numbers vary the equations: problem 6, second in the right column, has k = 1 and
            // reads x^{3}-3x^{2}+6.
            add(n + ". 함수 $f(x)=x^{3}-" + std::to_string(k + 2) + "x^{2}+" + n +
                    "$ 에 대하여 곡선 $y=f(x)$ 위의 점 $(1, f(1))$ 에서의 접선의 기울기를 구하시오.",
                0, 700, 30);
            add("$$\\lim _{x \\rightarrow 1} \\frac{f(x)-f(1)}{x-1}+\\int_{0}^{2} f(t) d t=\\sum_{k=1}^{" + n +
                    "} a_{k}$$",
                40, 560, 64);
            add("(단, $a \\neq 0$ 이고 $\\{a_{n}\\}$ 은 등차수열이다.)", 0, 560, 24, 22);
            if (column == 1 && k == kProblemsPerColumn - 1) {
                // Pushed directly because add cannot set the table flag; the 140 below is the
                // height of 120 plus the usual gap.
                lines.push_back(Line{kTabular, 28, column, x, y, 600, 120, true});
                y += 140;
            }
            if (k % 2 == 0) {
                add("(1) $\\frac{1}{2}$ (2) 1 (3) $\\frac{3}{2}$ (4) 2 (5) $\\frac{5}{2}$", 20, 620, 30);
            } else {
                // Three choices in the first row, two in the second.
                const char* const first[] = {"(1) $\\sqrt{2}$", "(2) $\\sqrt{3}$", "(3) 2"};
                // Choices in a row share one y, so add, which moves down after each line, doesn't
                // fit. They stand 220 apart, and y moves on once for the row.
                for (int i = 0; i < 3; ++i) lines.push_back(Line{first[i], 28, column, x + 20 + 220 * i, y, 150, 30});
                y += 50;
                const char* const second[] = {"(4) $\\sqrt{5}$", "(5) $2 \\sqrt{2}$"};
                for (int i = 0; i < 2; ++i) lines.push_back(Line{second[i], 28, column, x + 20 + 220 * i, y, 150, 30});
                y += 50;
            }
            y += 90;
        }
    }
    return lines;
}

}  // namespace

Json exam_result(int pages) {
    Json doc{{"pages", Json::array()}};
    int problem = 1;
    for (int p = 1; p <= pages; ++p) {
        Json page{{"page", p}, {"page_width", kPageWidth}, {"page_height", kPageHeight}, {"lines", Json::array()}};
        for (const Line& l : page_lines(p, problem))
            page["lines"].push_back(
                Json{{"text", l.text},
                     {"font_size", l.size},
                     {"column", l.column},
                     {"is_handwritten", false},
                     {"region", {{"top_left_x", l.x}, {"top_left_y", l.y}, {"width", l.w}, {"height", l.h}}}});
        doc["pages"].push_back(std::move(page));
    }
    return doc;
}

std::string exam_markdown(int pages) {
    std::string out;
    int problem = 1;
    for (int p = 1; p <= pages; ++p)
        for (const Line& l : page_lines(p, problem)) {
            // The LaTeX table is swapped for its pipe form; the blank line after each entry makes
            // it a paragraph of its own.
            out += l.table ? kPipeTable : l.text;
            out += "\n\n";
        }
    return out;
}

}  // namespace tovi::bench
