#pragma once
// The loop shape of the rewriting phases, with a guaranteed end.

#include "engine/core/text.h"

namespace tovi::eq {

// Runs `pass(text, p)` with p the first occurrence of `trigger`, while the
// trigger occurs and the pass returns true, at most as many times as
// `budget_word` occurred at the start. Every pass of a phase consumes one
// budget word, so the budget never cuts a phase short; it only makes sure
// that no input keeps a phase going (or growing) for ever.
template <class Pass>
void repeat_passes(Text& text, TextView trigger, TextView budget_word, Pass&& pass) {
    for (Pos budget = count(text, budget_word); budget > 0; --budget) {
        const Pos p = find(text, trigger);
        if (p < 0 || !pass(text, p)) return;
    }
}

template <class Pass>
void repeat_passes(Text& text, TextView trigger, Pass&& pass) {
    repeat_passes(text, trigger, trigger, static_cast<Pass&&>(pass));
}

}  // namespace tovi::eq
