#pragma once
// The typesetter's tests: a worker with an empty rule set typing into our
// automation layer, and views of the document as saved and opened again.
//
// body(): the saved body as test::dump shows it ("text ¶ text",
// [eq:script], [tbl:RxC], [pic:file], [note]); grid(n): table n of the saved
// document row by row, each cell as "text" with "<span RxC>" when merged
// and its borders as T/B/L/R when solid, cells " | ", rows " / ".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/builder/hwpwork.h"
#include "engine/services/clients.h"
#include "platform/hwp/document.h"
#include "platform/hwp/journal.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/equation_support.h"

namespace tovi::test {

class TypesetFixture : public EquationFixture {
protected:
    TypesetFixture();

    // Builds the worker from `options` and `clients` on first use.
    hwpwork& worker();
    // The picture links' host prefix (the MATHPI setting); before worker().
    void picture_prefix(const std::string& prefix);
    // main출력 of body text ("글", co 0) with the worker's own se, 수수, 영수.
    void type(const std::string& markup, int fontz = 10);

    // The document saved and opened again.
    const hwp::mem::Document& saved();
    std::string body();
    std::string grid(int n = 0);
    // Actions run so far (HAction.Run and Run), in order, names only.
    std::vector<std::string> actions() const;
    // The stall reports made through the gateway (the tag of each).
    std::shared_ptr<std::vector<std::string>> report_log = std::make_shared<std::vector<std::string>>();
    const std::vector<std::string>& reports = *report_log;
    // Offline clients that record the gateway's statements; tests replace
    // the image host before worker().
    Clients clients;

    std::shared_ptr<hwp::Journal> journal = std::make_shared<hwp::Journal>();
    std::shared_ptr<hwp::FaultPlan> faults = std::make_shared<hwp::FaultPlan>();
    hwp::MemoryHwp hwp{hwp::Probe{journal, faults}};

private:
    std::unique_ptr<hwpwork> worker_;
    std::unique_ptr<hwp::MemoryHwp> reopened_;
    TempDir files_;
};

// Table n (in control order) of a document.
const hwp::mem::Table& table_of(const hwp::mem::Document& doc, int n = 0);
std::string grid_of(const hwp::mem::Document& doc, const hwp::mem::Table& t);

}  // namespace tovi::test
