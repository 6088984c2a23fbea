#pragma once
// Tables: a tabular block as an inline table whose body the typesetter
// types in table-cell mode, and the rule a "\hline" asks for. Reads 개요 of
// the job's fields.

#include <string>

#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/render/typesetting.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::render {

class Tables {
public:
    Tables(const JobFields& fields, Typesetting& typesetter) : f_(fields), typesetter_(typesetter) {}

    // Rows and columns counted (table_steps.h), the table created, borders
    // cleared, vertical rules and column alignment from the column format,
    // the body typed, the caret left at the end of the table's line.
    // Failures reach the caller; the table keeps what was done.
    void 표만들기(hwp::HwpObject& hwp, const Text& text, int fontz, int se, int 수수, int 영수, const std::string& 단);
    // When 줄 is 1: the top border of the cursor's cell while more than 15
    // characters of the body remain, else the bottom border of the whole row.
    void 표줄(hwp::HwpObject& hwp, const Text& text, int 줄);

private:
    const JobFields& f_;
    Typesetting& typesetter_;
};

}  // namespace tovi::render
