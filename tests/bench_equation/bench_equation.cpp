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
// Gate: the whole pipeline within 10 % of the structure phases plus typing,
// so the in-memory layer is not where the time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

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

void BM_Typing(benchmark::State& state) {
    hwpwork& w = worker();
    {
        NullHwp warm;
        w.수식타이핑(warm, U"$\\frac{1}{2}$", 10, 0, U"글");  // loads the rule set once
    }
    // What the pipeline types after the structure phases: their result, or
    // (nothing here) a digit-only equation, which goes in as body text.
    static const std::vector<std::optional<Text>> structured = [&w] {
        std::vector<std::optional<Text>> out;
        for (const Text& e : corpus())
            out.push_back(digit_only_body(e) ? std::nullopt : std::optional<Text>(w.수식구조(e)));
        return out;
    }();
    NullHwp null;
    // `e` is an element of corpus(), whose structure phases' result has its index.
    run_corpus(
        state,
        [&](const Text& e) {
            if (const auto& s = structured[static_cast<std::size_t>(&e - corpus().data())]) {
                // The pipeline's own look for a digit-only equation comes first.
                benchmark::DoNotOptimize(digit_only_body(e));
                w.수식마무리(null, *s, 10, 0, U"글", 0);
            } else {
                w.수식타이핑(null, e, 10, 0, U"글");
            }
        },
        [] {});
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    bench::DefaultFlags flags(
        argc, argv,
        {"--benchmark_repetitions=9", "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true"});
    return bench::run_gated(flags.argc(), flags.argv(), [](const bench::Figures& f, bench::Gates& g) {
        const auto whole = f.ms("BM_WholePipeline");
        const auto structure = f.ms("BM_StructurePhases");
        const auto typing = f.ms("BM_Typing");
        if (whole && structure && typing)
            g.ratio_at_most("whole pipeline against the structure phases plus typing", *whole, *structure + *typing,
                            1.10);
    });
}
