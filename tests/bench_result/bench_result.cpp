// Layout analysis of a synthetic 100-page, two-column result of about 5,000
// lines (equations, answer choices in rows and in one line), without the
// download. Target: well under 100 ms per conversion on one core.
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j8 --target bench_result
//   taskset -c 0 build-release/bin/bench_result

#include <benchmark/benchmark.h>

#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"

using namespace tovi;

namespace {

Json make_line(const std::string& text, int size, int column, double x, double y, double w, double h) {
    return Json{{"text", text},
                {"font_size", size},
                {"column", column},
                {"is_handwritten", false},
                {"region", {{"top_left_x", x}, {"top_left_y", y}, {"width", w}, {"height", h}}}};
}

// 25 lines per column: five problems of a question, an equation line, a
// remark and choices (in one line, or in two rows of separate lines).
Json make_document(int pages) {
    Json doc{{"pages", Json::array()}};
    int problem = 1;
    for (int p = 0; p < pages; ++p) {
        Json page{{"page", p + 1}, {"page_width", 1654}, {"page_height", 2339}, {"lines", Json::array()}};
        for (int column = 0; column < 2; ++column) {
            const double x = column == 0 ? 100 : 880;
            double y = 100;
            for (int k = 0; k < 5; ++k, ++problem) {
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

void BM_LayoutAnalysis100Pages(benchmark::State& state) {
    settings::Constants c;
    c.MATHPI = "images.ocr.example";
    hwpwork worker(nullptr, HwpJobOptions{.pdfid = "bench", .용지크기 = "a4", .용지방향 = "세로", .sp = 3},
                   Clients::from_settings(c, "", data_folder()));
    const Json doc = make_document(100);
    size_t lines = 0;
    for (const auto& page : doc["pages"]) lines += page["lines"].size();
    size_t groups = 0;
    for (auto _ : state) {
        auto result = worker.json변환_문서(doc, 0, 100, 1, "2", 10);
        groups = result.first.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_LayoutAnalysis100Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
