#pragma once
// Small text helpers of the clean-up tools' log lines, independent of the
// process locale (Qt sets it from the environment).

#include <string>

namespace tovi::cleanup {

// `value` with exactly `decimals` digits after a '.' (rounded).
std::string fixed(double value, int decimals);

}  // namespace tovi::cleanup
