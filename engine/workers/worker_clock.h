#pragma once
// The clock of the upload worker and the result poller, handed in at
// construction so that tests run the poller's waits in milliseconds while
// production waits as long as it says.

#include <functional>
#include <string>

namespace tovi {

struct WorkerClock {
    std::function<void(double seconds)> sleep;
    // A uniform random number in [0, 1).
    std::function<double()> random;
    // Today's local date as "%Y-%m-%d".
    std::function<std::string()> today;
    // Monotonic seconds.
    std::function<double()> now;

    // The system clock, a real sleep and a random generator of the thread.
    WorkerClock();
};

}  // namespace tovi
