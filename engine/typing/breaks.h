#pragma once
// Break tokens and endnotes at the caret. Reads 개요 of the job's fields.

#include "engine/core/text.h"
#include "engine/job/job_fields.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::typing {

class Breaks {
public:
    explicit Breaks(const JobFields& fields) : f_(fields) {}

    // A break token at the caret: "\n" or a line feed a paragraph break (with
    // the outline style again when 개요), "\p" a line break when se > 0 and
    // otherwise a paragraph break, "\q" a column break, "\t" a right shift;
    // anything else does nothing. Failures reach the caller.
    void 엔터(hwp::HwpObject& hwp, const Text& ne, int se) const;
    // An empty endnote anchored at the caret; the caret returns to the body.
    void 미주(hwp::HwpObject& hwp, const Text& text) const;

private:
    const JobFields& f_;
};

}  // namespace tovi::typing
