#pragma once
// Text runs (letter runs as equations when the job asks for it, lite mode
// flattened) and headings (typed by the typesetter, then made bold). Reads
// rm of the job's fields and the engine's lite flag at each call.

#include <string>

#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/render/typesetting.h"
#include "engine/typing/wording.h"

namespace tovi::hwp {
class HwpObject;
}
namespace tovi::eq {
class EquationConverter;
}

namespace tovi::render {

class TextRuns {
public:
    TextRuns(const JobFields& fields, eq::EquationConverter& equation, const typing::Wording& wording,
             Typesetting& typesetter)
        : f_(fields), equation_(equation), wording_(wording), typesetter_(typesetter) {}

    // A plain run: in lite mode flattened and typed; with 영수 > 0 its letter
    // runs become equations (letter_runs.h) and the rest text. Failures of
    // the equations and of the alignment reach the caller.
    void 타이핑(hwp::HwpObject& hwp, const Text& 텍스트, int 영수, int fontz, int se, const Text& 종류);
    // A heading typed by the typesetter and made bold; bold is off at the
    // caret afterwards, also after a heading that typed nothing. Positions
    // are restored with SetPos, so a heading in a cell stays in the cell.
    // Failures reach the caller.
    void 제목(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수);

private:
    const JobFields& f_;
    eq::EquationConverter& equation_;
    const typing::Wording& wording_;
    Typesetting& typesetter_;
};

}  // namespace tovi::render
