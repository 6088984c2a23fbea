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

#include <memory>
#include <string>

#include "engine/core/text.h"

namespace tovi {
class hwpwork;
namespace hwp {
class HwpObject;
}

class Typesetter {
public:
    explicit Typesetter(hwpwork& worker) : w_(worker) {}

    // `종류` is "글" (body text) or "표" (a table body with `co` columns).
    void type(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수,
              const Text& 종류, int co);

    // Stalled passes tolerated before one character is dropped.
    static constexpr int kStallLimit = 100;

private:
    hwpwork& w_;
};

}  // namespace tovi
