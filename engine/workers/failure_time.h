#pragma once
// When the last result-poller run that ended in a worerr message did so, in
// the monotonic seconds of the pollers' clock. Whoever restarts the poller
// holds one and hands the same one to every poller it starts, so that a
// poller started after a failed run waits out the pause first; pollers that
// were handed different ones know nothing of each other.
//
// Any thread: the poller writes it on its own thread, the next one reads it
// on its own.

#include <atomic>
#include <cmath>
#include <optional>

namespace tovi {

class FailureTime {
public:
    void mark(double now) { at_ = now; }
    // Nothing when no run has failed yet.
    std::optional<double> last() const {
        const double at = at_.load();
        if (std::isnan(at)) return std::nullopt;
        return at;
    }

private:
    std::atomic<double> at_{std::nan("")};
};

}  // namespace tovi
