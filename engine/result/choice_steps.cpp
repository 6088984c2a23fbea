#include "engine/result/choice_steps.h"

#include <mutex>

#include "engine/result/markup.h"
#include "engine/result/math_parity.h"
#include "engine/services/sql_gateway.h"

namespace tovi::result {
namespace {

std::mutex g_reporter_mutex;
RunawayReporter g_reporter;

// Last occurrence of `needle` that ends at or before `end`.
Pos rfind_before(TextView text, TextView needle, Pos end) {
    if (end < 0) return -1;
    return rfind(text.substr(0, static_cast<size_t>(end)), needle);
}

}  // namespace

Text guard_choice_numbers(const Text& text) {
    Text w = text;
    for (int k = 0; k < 5; ++k) {
        const TextView number = markup::kChoiceNumbers[k];
        if (!contains(w, number)) continue;
        // One scan per number: the forms written contain no "$", "\[" or
        // "\]", so the parity of what lies before each later occurrence
        // stays as it was.
        Text out;
        out.reserve(w.size() + 8);
        size_t dollars = 0, brackets = 0, i = 0;
        while (i < w.size()) {
            if (w.compare(i, number.size(), number) == 0) {
                const bool inside = dollars % 2 == 1 || brackets % 2 == 1;
                out += inside ? markup::kSpacedChoice[k] : markup::kMarkedChoice[k];
                i += number.size();
                continue;
            }
            if (w[i] == U'$') ++dollars;
            else if (w[i] == U'\\' && i + 1 < w.size() && (w[i + 1] == U'[' || w[i + 1] == U']')) ++brackets;
            out.push_back(w[i]);
            ++i;
        }
        w = std::move(out);
    }
    for (int k = 0; k < 5; ++k) w = replace(w, markup::kMarkedChoice[k], markup::kChoiceNumbers[k]);
    return w;
}

Pos choice_tail_start(const Text& w) {
    Pos p = rfind(w, markup::kChoiceNumbers[4]);
    for (int k = 3; k >= 0 && p >= 0; --k) p = rfind_before(w, markup::kChoiceNumbers[k], p);
    if (p < 0) return -1;
    return rfind(w, markup::kChoiceNumbers[0]);
}

bool remove_line_breaks(Text& tail, int limit) {
    int passes = 0;
    while (contains_outside_math(tail, markup::kLineBreak)) {
        if (++passes > limit) return false;
        tail = replace_outside_math(tail, markup::kLineBreak, U"");
    }
    return true;
}

void report_runaway(const std::string& pdfid) {
    RunawayReporter reporter;
    {
        std::lock_guard lock(g_reporter_mutex);
        reporter = g_reporter;
    }
    try {
        if (reporter) reporter(pdfid, "1");
        else inflo(pdfid, "1");
    } catch (...) {
        // A lost report is only a missing row; the conversion goes on.
    }
}

void set_runaway_reporter(RunawayReporter reporter) {
    std::lock_guard lock(g_reporter_mutex);
    g_reporter = std::move(reporter);
}

}  // namespace tovi::result
