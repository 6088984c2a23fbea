#pragma once
// The result-markup typesetter: types one text of result markup at the
// caret, piece by piece (plain runs, numbers, inline and display equations,
// headings, endnote marks, font-size blocks, tables, pictures and breaks),
// handing each piece to the worker's operation for that kind of piece.
//
// Each call is complete in itself: it normalises its text, keeps its own
// pass state, table-cell state and stall guard, and a recursive call (a
// font-size block, a heading, a table body) runs to its end before the
// caller goes on. With the kind "표" the text is a table body and the
// table tokens move the caret from cell to cell.
//
// Failures: nothing is caught here; a failing operation ends the call and
// reaches the caller with what was typed before left in the document. A
// place where no step consumes anything is passed by the stall guard: after
// 101 passes in a row without progress one character is dropped and the job
// reported (inflo, tag "2").
//
// Threads: the worker's thread only; every call keeps its state on the
// stack.

#include <string>

#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/render/typesetting.h"
#include "engine/services/clients.h"
#include "engine/typing/breaks.h"
#include "engine/typing/wording.h"

namespace tovi {
namespace hwp {
class HwpObject;
}
namespace eq {
class EquationConverter;
}
namespace render {
class TextRuns;
class Tables;
class Pictures;
}  // namespace render

namespace builder {

// The units the typesetter hands pieces to; they must outlive it.
struct TypesetterParts {
    eq::EquationConverter& equation;
    const typing::Breaks& breaks;
    const typing::Wording& wording;
    render::TextRuns& text;
    render::Tables& tables;
    render::Pictures& pictures;
};

// Reads oen, 개요, 미뒤, 이제, 그중 and pdfid of the job's fields at each use,
// and the engine's lite flag at each number and equation; reports a stall
// through the gateway client.
class Typesetter : public render::Typesetting {
public:
    Typesetter(const JobFields& fields, const Clients& clients, TypesetterParts parts)
        : f_(fields), clients_(clients), parts_(parts) {}

    // `종류` is "글" (body text, `co` 0) or "표" (a table body with `co`
    // columns).
    void main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수,
                  const Text& 종류, int co) override;

    // Stalled passes tolerated before one character is dropped.
    static constexpr int kStallLimit = 100;

private:
    friend class Call;
    const JobFields& f_;
    const Clients& clients_;
    TypesetterParts parts_;
};

}  // namespace builder
}  // namespace tovi
