#pragma once
// Our automation layer with its journal and fault plan, as the equation
// tests drive it, and the views they assert on.
//
// typed(): what was typed into the document, one entry per call as the
// journal shows it: "eq <script>" (an equation created), "text <text>" (text
// typed), "Run BreakLine" / "Run BreakPara" / "Run BreakColumn" (breaks).
// Failed calls are left out. It also checks that the document holds exactly
// that: the same equations and breaks in the same order, with the texts
// between them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hwp/journal.h"
#include "platform/hwp/memory/memory_hwp.h"

namespace tovi::test {

using Lines = std::vector<std::string>;

class TypingLayer {
public:
    std::shared_ptr<hwp::Journal> journal = std::make_shared<hwp::Journal>();
    std::shared_ptr<hwp::FaultPlan> faults = std::make_shared<hwp::FaultPlan>();
    hwp::MemoryHwp hwp{hwp::Probe{journal, faults}};

    // Makes every use of `call` with first argument `arg` throw HwpError("failed: <arg>").
    void fail(const std::string& call, const std::string& arg) {
        faults->add(hwp::Fault{call, arg, 0, hwp::Fault::Effect::raise, "failed: " + arg});
    }

    Lines typed();
    // The same view read from the document alone (adjacent texts are one).
    Lines document_view();
};

}  // namespace tovi::test
