#pragma once
// The box an equation takes on the page, estimated from its script: the word
// processor draws the script itself when it opens the file, but other
// readers lay the page out with the stored size, so the estimate should be
// close to the size the word processor stores.
//
// The script is read as the equation language's structure: groups in braces,
// scripts after ^ and _ at a smaller size, a fraction (`over`, `atop`) as the
// wider of its parts with their heights stacked, a root with its sign, big
// operators (`sum`, `int`, `prod`, ...) as one tall glyph with their limits
// above and below, matrices, piles and cases as rows and columns, quoted
// text and digit runs by their glyphs, words of the language (Greek letters,
// operators, function names) by what they draw. Fractions draw their parts
// smaller, as the word processor does. Anything unknown counts as its
// letters; the estimate never fails.

#include <string>

namespace tovi::hwp::hwp5 {

struct EquationBox {
    long width = 0, height = 0;  // HWP units
};

// `size` is the equation's base size in HWP units (1000 for 10 pt).
EquationBox equation_box(const std::string& script, long size);

}  // namespace tovi::hwp::hwp5
