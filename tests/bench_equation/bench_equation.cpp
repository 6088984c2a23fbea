// Equations per second through the equation converter.
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j8 --target bench_equation
//   taskset -c 0 build-release/bin/bench_equation --benchmark_counters_tabular=true
//
// items_per_second is equations per second on one core; max_us is the
// slowest single equation of the corpus. BM_WholePipeline types every
// equation into our automation layer's in-memory document (a fresh one for
// each batch, so memory stays bounded), with the shipped rule set and no
// splitting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/bench_equation/equation_corpus.h"

namespace {

using namespace tovi;

const std::vector<Text>& corpus() {
    static const std::vector<Text> c = bench::exam_equations(10000);
    return c;
}

hwpwork& worker() {
    static hwpwork* w = [] {
        // No download: the shipped copy.
        Clients clients = Clients::offline();
        clients.data_folder = TOVI_SOURCE_DIR "/data";
        HwpJobOptions o;
        o.수수 = 0;
        o.한제 = true;
        o.행렬정렬 = "중앙정렬";
        o.rm = "[문서기준]";
        SpacingTable spacing;
        for (const char* k : {",1", ",2", "#1", "#2", "&1", "&2",  "(1",  "(2",  ")1",  ")2", "{1", "{2",    "}1",
                              "}2", "[1", "[2", "]1", "]2", "m(1", "m(2", "m)1", "m)2", "|1", "|2", "math1", "math2"}) {
            spacing[k] = std::string(std::string_view(k) == "math1" || std::string_view(k) == "&1" ? "`" : "");
        }
        o.띄 = spacing;
        return new hwpwork(nullptr, o, clients);
    }();
    return *w;
}

// max_us takes each equation's fastest run over the iterations, so that a
// preempted run does not count as a slow equation.
// `batch_start` runs before each batch of kBatch equations, outside the
// per-equation timing.
constexpr size_t kBatch = 1000;

template <class Convert, class BatchStart>
void run_corpus(benchmark::State& state, Convert&& convert, BatchStart&& batch_start) {
    const auto& eqs = corpus();
    std::vector<double> fastest(eqs.size(), 1e18);
    for (auto _ : state) {
        for (size_t i = 0; i < eqs.size(); ++i) {
            if (i % kBatch == 0) batch_start();
            const auto t0 = std::chrono::steady_clock::now();
            convert(eqs[i]);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            fastest[i] = std::min(fastest[i], us);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * eqs.size()));
    state.counters["max_us"] = *std::max_element(fastest.begin(), fastest.end());
}

void BM_StructurePhases(benchmark::State& state) {
    hwpwork& w = worker();
    run_corpus(
        state, [&](const Text& e) { benchmark::DoNotOptimize(w.수식구조(e)); }, [] {});
}
BENCHMARK(BM_StructurePhases)->Unit(benchmark::kMillisecond);

void BM_WholePipeline(benchmark::State& state) {
    hwpwork& w = worker();
    {
        hwp::MemoryHwp warm;
        w.수식타이핑(warm, U"$\\frac{1}{2}$", 10, 0, U"글");  // loads the rule set once
    }
    std::unique_ptr<hwp::MemoryHwp> layer;
    size_t objects = 0;
    const auto fresh_document = [&] {
        if (layer) objects += layer->document().controls.size();
        layer = std::make_unique<hwp::MemoryHwp>();
    };
    run_corpus(
        state, [&](const Text& e) { w.수식타이핑(*layer, e, 10, 0, U"글"); }, fresh_document);
    fresh_document();
    // Equation objects the layer made per pass over the corpus.
    state.counters["objects"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholePipeline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
