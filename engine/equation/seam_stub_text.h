#pragma once
// Stand-in for the structure half of the equation pipeline until it lands.

#include "engine/core/text.h"

namespace tovi {

// The first "\frac{" at or after `n` as "{a}over{b}" ("{a}/{b}" in lite mode).
Text 분수(const Text& b, Pos n);

}  // namespace tovi
