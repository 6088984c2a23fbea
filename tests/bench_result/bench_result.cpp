// Layout analysis of a synthetic 100-page, two-column result of about 5,000
// lines (equations, answer choices in rows and in one line), without the
// download. Gate: under 100 ms per conversion on one core.
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j8 --target bench_result
//   taskset -c 0 build-release/bin/bench_result

#include <benchmark/benchmark.h>

#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "tests/bench_support/benchmark_gate.h"
#include "tests/support/synthetic_result.h"

using namespace tovi;
using tovi::bench::make_document;

namespace {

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

int main(int argc, char** argv) {
    return tovi::bench::run_gated(argc, argv, [](const tovi::bench::Figures& f, tovi::bench::Gates& g) {
        if (auto ms = f.ms("BM_LayoutAnalysis100Pages")) g.at_most("layout analysis of 100 pages", *ms, 100);
    });
}
