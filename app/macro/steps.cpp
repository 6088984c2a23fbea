/*
 * Shared helpers for macro steps: a round counter that throws past its cap, a scope that switches
 * the message-box mode, and the endnote search.
 */
#include "app/macro/steps.h"

namespace tovi::macro {

void LoopGuard::round() {
    // Counts before comparing: with a cap of 10000, round 10000 passes and 10001 throws.
    if (++rounds_ > cap_) {
        throw LoopError(std::string(step_) + ": " + std::to_string(cap_) + "번을 넘게 반복되어 중단했습니다");
    }
}

void LoopGuard::stalled() const { throw LoopError(std::string(step_) + ": 더 나아가지 않아 중단했습니다"); }

QuietMessages::QuietMessages(hwp::HwpObject& hwp) : hwp_(hwp) { hwp_.SetMessageBoxMode(3); }

QuietMessages::~QuietMessages() {
    // An exception leaving a destructor would terminate the process.
    try {
        hwp_.SetMessageBoxMode(0);
    } catch (...) {
        // The step's own failure, if any, is the one that is reported.
    }
}

bool goto_note(hwp::HwpObject& hwp, int result) {
    hwp::ParameterSet& set = hwp.HParameterSet("HGotoE");
    hwp.HAction().GetDefault("Goto", set);
    set.SetItem("DialogResult", result);
    set.SetItem("SetSelectionIndex", 5);
    return hwp.HAction().Execute("Goto", set);
}

}  // namespace tovi::macro
