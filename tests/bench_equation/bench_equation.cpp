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
// splitting. BM_Typing is the rest of the pipeline besides the structure
// phases (the look for a digit-only equation, text phases, spacing, the
// typing calls) on the structure phases' results, into an automation object
// that keeps nothing.
//
// Gate: the whole pipeline against the same pipeline typing into nothing,
// measured side by side (BM_SideBySide), at most 1.19: what this measure read
// before the in-memory layer's layout work grew with the document (415f984),
// so the layer costs no more than it did then.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"
#include "engine/equation/structures.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/bench_equation/equation_corpus.h"
#include "tests/bench_support/benchmark_gate.h"
#include "tests/bench_support/default_flags.h"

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

// Answers every call and keeps nothing but its parameter sets.
class NullHwp final : public hwp::HwpObject {
public:
    bool RegisterModule(std::string_view, std::string_view) override { return true; }
    bool Open(const std::string&, std::string_view, std::string_view) override { return true; }
    long SetMessageBoxMode(long) override { return 0; }
    hwp::HwpWindows& XHwpWindows() override { throw hwp::HwpError("no windows"); }
    bool SaveAs(const std::string&, std::string_view, std::string_view) override { return true; }
    bool Save(std::string_view) override { return true; }
    void Quit() override {}
    std::string Path() const override { return {}; }
    std::string save_refusal() const override { return {}; }
    hwp::Actions& HAction() override { return actions_; }
    bool Run(std::string_view) override { return true; }
    hwp::ParameterSet& HParameterSet(std::string_view name) override {
        auto it = sets_.find(name);
        if (it == sets_.end()) it = sets_.emplace(std::string(name), hwp::ParameterSet(std::string(name))).first;
        return it->second;
    }
    hwp::Pos GetPos() override { return {}; }
    bool MovePos(int, int, int) override { return true; }
    bool SetPos(int, int, int) override { return true; }
    hwp::KeyIndicatorInfo KeyIndicator() override { return {}; }
    bool InsertPicture(const std::string&, bool, int, bool, bool, int, double, double) override { return true; }
    long PointToHwpUnit(double points) override { return static_cast<long>(points * 100); }
    long MiliToHwpUnit(double mm) override { return static_cast<long>(mm * 7200 / 25.4); }
    int HwpLineType(std::string_view) override { return 1; }
    long RGBColor(int r, int g, int b) override { return r + g * 256 + b * 65536; }
    int FontType(std::string_view) override { return 1; }
    int CharShadowType(std::string_view) override { return 0; }
    int FindDir(std::string_view) override { return 0; }
    hwp::Ctrl HeadCtrl() override { return {}; }
    bool SetPosBySet(const hwp::ParameterSet&) override { return true; }
    bool FindCtrl() override { return false; }
    std::string ClipboardText() override { return {}; }

protected:
    hwp::Ctrl ctrl_next(int) override { return {}; }
    std::string ctrl_id(int) override { return {}; }
    hwp::ParameterSet ctrl_properties(int) override { return {}; }
    void ctrl_set_properties(int, const hwp::ParameterSet&) override {}
    hwp::ParameterSet ctrl_anchor_pos(int, int) override { return {}; }
    hwp::Action create_action(std::string_view name) override { return hwp::Action(*this, std::string(name)); }
    hwp::ParameterSet action_create_set(const std::string& action) override { return hwp::ParameterSet(action); }
    bool action_get_default(const std::string&, hwp::ParameterSet&) override { return true; }
    bool action_execute(const std::string&, hwp::ParameterSet&) override { return true; }
    bool action_run(const std::string&) override { return true; }

private:
    struct NullActions final : hwp::Actions {
        bool Run(std::string_view) override { return true; }
        bool GetDefault(std::string_view, hwp::ParameterSet&) override { return true; }
        bool Execute(std::string_view, hwp::ParameterSet&) override { return true; }
    };
    NullActions actions_;
    std::map<std::string, hwp::ParameterSet, std::less<>> sets_;
};

// What the pipeline types after the structure phases: their result, or
// (nothing here) a digit-only equation, which goes in as body text; by index
// into corpus().
const std::vector<std::optional<Text>>& structured_corpus() {
    static const std::vector<std::optional<Text>> structured = [] {
        hwpwork& w = worker();
        std::vector<std::optional<Text>> out;
        for (const Text& e : corpus())
            out.push_back(digit_only_body(e) ? std::nullopt : std::optional<Text>(w.수식구조(e)));
        return out;
    }();
    return structured;
}

// The rest of the pipeline for corpus()[i], on its structure phases' result.
void type_structured(hwpwork& w, hwp::HwpObject& hwp, std::size_t i) {
    const Text& e = corpus()[i];
    if (const auto& s = structured_corpus()[i]) {
        // The pipeline's own look for a digit-only equation comes first.
        benchmark::DoNotOptimize(digit_only_body(e));
        w.수식마무리(hwp, *s, 10, 0, U"글", 0);
    } else {
        w.수식타이핑(hwp, e, 10, 0, U"글");
    }
}

// Loads the rule set once, outside any timing.
void warm_up(hwpwork& w) {
    NullHwp null;
    w.수식타이핑(null, U"$\\frac{1}{2}$", 10, 0, U"글");
    hwp::MemoryHwp memory;
    w.수식타이핑(memory, U"$\\frac{1}{2}$", 10, 0, U"글");
    (void)structured_corpus();
}

void BM_Typing(benchmark::State& state) {
    hwpwork& w = worker();
    warm_up(w);
    NullHwp null;
    // `e` is an element of corpus(), whose structure phases' result has its index.
    run_corpus(
        state, [&](const Text& e) { type_structured(w, null, static_cast<std::size_t>(&e - corpus().data())); }, [] {});
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond);

void BM_WholePipeline(benchmark::State& state) {
    hwpwork& w = worker();
    warm_up(w);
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

// The gate's figures, a batch of kBatch equations at a time, each part in
// turn, so that a change in the machine's speed falls on all alike; of each
// batch's rounds the fastest counts:
// - whole_ms: the whole pipeline into our in-memory document (made and
//   dropped with the batch);
// - bare_ms: the same pipeline into the automation object that keeps
//   nothing, i.e. the structure phases plus typing as the pipeline runs them;
// - structure_ms and typing_ms: the two on their own, as the benchmarks above.
void BM_SideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    hwpwork& w = worker();
    warm_up(w);
    const std::size_t count = corpus().size();
    const std::size_t batches = (count + kBatch - 1) / kBatch;
    constexpr std::size_t kParts = 4;
    std::vector<std::array<double, kParts>> best(batches);
    for (auto& b : best) b.fill(1e18);
    NullHwp null;
    for (auto _ : state) {
        for (std::size_t b = 0; b < batches; ++b) {
            const std::size_t from = b * kBatch, to = std::min(count, from + kBatch);
            std::array<Clock::time_point, kParts + 1> t;
            t[0] = Clock::now();
            {
                hwp::MemoryHwp layer;
                for (std::size_t i = from; i < to; ++i) w.수식타이핑(layer, corpus()[i], 10, 0, U"글");
            }
            t[1] = Clock::now();
            for (std::size_t i = from; i < to; ++i) w.수식타이핑(null, corpus()[i], 10, 0, U"글");
            t[2] = Clock::now();
            for (std::size_t i = from; i < to; ++i) benchmark::DoNotOptimize(w.수식구조(corpus()[i]));
            t[3] = Clock::now();
            for (std::size_t i = from; i < to; ++i) type_structured(w, null, i);
            t[4] = Clock::now();
            for (std::size_t k = 0; k < kParts; ++k)
                best[b][k] = std::min(best[b][k], std::chrono::duration<double, std::milli>(t[k + 1] - t[k]).count());
        }
    }
    std::array<double, kParts> sum{};
    for (const auto& b : best)
        for (std::size_t k = 0; k < kParts; ++k) sum[k] += b[k];
    state.counters["whole_ms"] = sum[0];
    state.counters["bare_ms"] = sum[1];
    state.counters["structure_ms"] = sum[2];
    state.counters["typing_ms"] = sum[3];
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultFlags flags(
        argc, argv,
        {"--benchmark_repetitions=9", "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true"});
    return bench::run_gated(flags.argc(), flags.argv(), [](const bench::Figures& f, bench::Gates& g) {
        // From the side-by-side run: the medians above move with the load.
        const std::string side = "BM_SideBySide/iterations:15/repeats:1";
        const auto whole = f.counter(side, "whole_ms");
        const auto bare = f.counter(side, "bare_ms");
        const auto structure = f.counter(side, "structure_ms");
        const auto typing = f.counter(side, "typing_ms");
        if (structure && typing && whole)
            std::printf(
                "side by side: structure phases %.1f ms + typing %.1f ms = %.1f ms on their own; the whole "
                "pipeline %.1f ms, %.3g times that\n",
                *structure, *typing, *structure + *typing, *whole, *whole / (*structure + *typing));
        if (whole && bare)
            g.ratio_at_most(
                "whole pipeline against the structure phases plus typing (the same pipeline typing into "
                "nothing)",
                *whole, *bare, 1.19);
    });
}
