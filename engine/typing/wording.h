#pragma once
// Typing a run of plain text at the caret. Reads c8 and 글통 of the job's
// fields.

#include "engine/core/text.h"
#include "engine/job/job_fields.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::typing {

class Wording {
public:
    explicit Wording(const JobFields& fields) : f_(fields) {}

    // Types text at the caret. In body text it first sets the paragraph's
    // alignment (left when c8 is 1, else justified) and, without 글통, gives
    // the typed run fontz points and the rest of its line 10 points; in a
    // table cell (종류 "표") the text only goes in, under the alignment and
    // shape of the cell. Failures of the typing are logged ("워딩중 오류: ",
    // "워딩중 오류2: ") and do not reach the caller; a failing alignment does.
    void 워딩(hwp::HwpObject& hwp, const Text& text, int fontz, const Text& 종류) const;
    // Insertions that failed and were logged so far.
    int failures() const { return failures_; }

private:
    const JobFields& f_;
    mutable int failures_ = 0;
};

}  // namespace tovi::typing
