#pragma once
// A generated corpus of exam-style LaTeX equations, the same on every run:
// fractions, radicals, cases, matrices, long divisions, Hangul text,
// accents, limits and sums, each in its "$" signs as the typesetter passes it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/text.h"

namespace tovi::bench {

std::vector<Text> exam_equations(std::size_t count, std::uint32_t seed = 20261221);

}  // namespace tovi::bench
