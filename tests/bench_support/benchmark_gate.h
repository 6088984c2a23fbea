#pragma once
// run_gated() runs the registered Google Benchmark benchmarks (command-line
// flags as usual) and hands their real times to the program's gates (gate.h);
// its result is the program's exit status. A gate whose benchmark was
// filtered out is reported as not run, not as failed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/bench_support/gate.h"

namespace tovi::bench {

// The console output as usual, and each benchmark's real time per iteration
// in milliseconds (the median when repeated, or the fastest repetition).
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) {
                errors_.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            ms_[run.benchmark_name()].push_back(seconds * 1e3);
            for (const auto& [key, c] : run.counters) counters_[run.benchmark_name()][key].push_back(c.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> ms(const std::string& name) const {
        const auto it = ms_.find(name);
        if (it == ms_.end()) return std::nullopt;
        return median(it->second);
    }
    // The fastest repetition: on a shared machine other work only ever adds
    // time, so the fastest is the steadiest figure of what the code costs.
    std::optional<double> best_ms(const std::string& name) const {
        const auto it = ms_.find(name);
        if (it == ms_.end() || it->second.empty()) return std::nullopt;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    // A counter the benchmark set (the median when repeated).
    std::optional<double> counter(const std::string& name, const std::string& key) const {
        const auto it = counters_.find(name);
        if (it == counters_.end()) return std::nullopt;
        const auto c = it->second.find(key);
        if (c == it->second.end()) return std::nullopt;
        return median(c->second);
    }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    static std::optional<double> median(std::vector<double> v) {
        if (v.empty()) return std::nullopt;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> ms_;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
    std::vector<std::string> errors_;
};

// The figures of one run, for the checks.
class Figures {
public:
    Figures(const RecordingReporter& reporter, Gates& gates) : reporter_(reporter), gates_(gates) {}
    // The benchmark's milliseconds, or nothing (reported as not run) when it was filtered out.
    std::optional<double> ms(const std::string& name) const {
        auto v = reporter_.ms(name);
        if (!v) gates_.not_run(name);
        return v;
    }
    // The same from the fastest repetition (for ratios of two benchmarks of
    // one run, which a burst of other work on the machine would tilt).
    std::optional<double> best_ms(const std::string& name) const {
        auto v = reporter_.best_ms(name);
        if (!v) gates_.not_run(name);
        return v;
    }
    // A counter of the benchmark, or nothing (reported as not run).
    std::optional<double> counter(const std::string& name, const std::string& key) const {
        auto v = reporter_.counter(name, key);
        if (!v) gates_.not_run(name + " " + key);
        return v;
    }

private:
    const RecordingReporter& reporter_;
    Gates& gates_;
};

inline int run_gated(int argc, char** argv, const std::function<void(const Figures&, Gates&)>& checks) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Gates gates;
    for (const std::string& e : reporter.errors()) gates.fail(e);
    checks(Figures(reporter, gates), gates);
    return gates.exit_code();
}

}  // namespace tovi::bench
