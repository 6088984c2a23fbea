#pragma once
// Gates for the benchmarks: a benchmark program measures, then checks its
// figures against bounds and ratios taken in the same run, prints one line per
// gate and exits 1 when any gate failed (scripts/bench.sh fails on that).
//
// Bounds hold in optimised builds only; an unoptimised or sanitizer build
// (ctest runs some benchmarks briefly to keep them working) prints its
// figures and fails only on errors.
//
// Header only and without the test helpers, so every benchmark can use it;
// benchmark_gate.h runs Google Benchmark programs through the same gates.

#include <cstdio>
#include <string>

namespace tovi::bench {

#if defined(NDEBUG) && !defined(TOVI_SANITIZED)
inline constexpr bool kBoundsHold = true;
#else
inline constexpr bool kBoundsHold = false;
#endif

class Gates {
public:
    // Passes when `value` <= `limit`; `unit` is printed after both.
    bool at_most(const std::string& what, double value, double limit, const char* unit = "ms") {
        const bool ok = value <= limit;
        std::printf("gate %s: %s %.4g %s (at most %.4g %s)\n", verdict(ok), what.c_str(), value, unit, limit, unit);
        return record(ok);
    }
    // Passes when value / base <= `limit`.
    bool ratio_at_most(const std::string& what, double value, double base, double limit) {
        const double r = base > 0 ? value / base : 1e300;
        const bool ok = r <= limit;
        std::printf("gate %s: %s %.4g / %.4g = %.3g (at most %.4g)\n", verdict(ok), what.c_str(), value, base, r,
                    limit);
        return record(ok);
    }
    void fail(const std::string& why) {
        std::printf("gate FAILED: %s\n", why.c_str());
        failed_ = true;
    }
    void not_run(const std::string& what) { std::printf("gate not run: %s\n", what.c_str()); }
    int exit_code() const { return failed_ ? 1 : 0; }

private:
    static const char* verdict(bool ok) { return ok ? "met" : kBoundsHold ? "FAILED" : "missed (not held here)"; }
    bool record(bool ok) {
        if (kBoundsHold && !ok) failed_ = true;
        return ok;
    }
    bool failed_ = false;
};

}  // namespace tovi::bench
