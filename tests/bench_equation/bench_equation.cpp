// Equations per second through the equation converter.
//
//   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j8 --target bench_equation
//   build/bin/bench_equation --benchmark_counters_tabular=true
//
// items_per_second is equations per second on one core; max_us is the
// slowest single equation of the corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/builder/hwpwork.h"
#include "equation_corpus.h"

namespace {

using namespace tovi;

const std::vector<Text>& corpus() {
    static const std::vector<Text> c = bench::exam_equations(10000);
    return c;
}

hwpwork& worker() {
    static hwpwork w(nullptr, [] {
        HwpJobOptions o;
        o.행렬정렬 = "중앙정렬";
        return o;
    }());
    return w;
}

void BM_StructurePhases(benchmark::State& state) {
    const auto& eqs = corpus();
    hwpwork& w = worker();
    double slowest = 0;
    for (auto _ : state) {
        for (const Text& e : eqs) {
            const auto t0 = std::chrono::steady_clock::now();
            Text out = w.수식구조(e);
            benchmark::DoNotOptimize(out);
            slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * eqs.size()));
    state.counters["max_us"] = slowest;
}
BENCHMARK(BM_StructurePhases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
