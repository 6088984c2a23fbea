#pragma once
// The typesetter as the renderer sees it. A heading's text and a table's
// body are result markup again: TextRuns and Tables hand them back through
// this, and the typesetter (engine/builder/typesetter.h) is the one
// implementation. The call is complete in itself, as every typesetter call.

#include <string>

#include "engine/core/text.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::render {

class Typesetting {
public:
    virtual ~Typesetting() = default;
    // `종류` is "글" (body text, `co` 0) or "표" (a table body with `co`
    // columns).
    virtual void main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수,
                          int 영수, const Text& 종류, int co) = 0;
};

}  // namespace tovi::render
