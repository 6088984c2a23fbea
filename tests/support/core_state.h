#pragma once
// The engine state back to what the program pushes first: init_core with its
// defaults, so that a test that switched the mode or signed in leaves
// nothing behind.

#include "engine/services/core_state.h"

namespace tovi::test {

inline void reset_core_state() { core::init_core("", 0, "", "1977-05-16", false, 0, "", ""); }

}  // namespace tovi::test
