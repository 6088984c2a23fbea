#pragma once
// The box an equation takes on the page, estimated from its script: the word
// processor draws the script itself, but other readers lay the page out with
// the stored size.

#include <string>

namespace tovi::hwp::hwp5 {

struct EquationBox {
    long width = 0, height = 0;  // HWP units
};

// `size` is the equation's base size in HWP units (1000 for 10 pt).
EquationBox equation_box(const std::string& script, long size);

}  // namespace tovi::hwp::hwp5
