// Break tokens and endnotes at the caret.
#include "engine/typing/breaks.h"

#include "platform/hwp/hwp_object.h"

namespace tovi::typing {
namespace {

// With outline set, selects from the caret to the end of the top level before applying the style,
// then cancels so that later typing does not replace the selection.
void paragraph_break(hwp::HwpObject& hwp, bool outline) {
    hwp.Run("BreakPara");
    if (!outline) return;
    // The new paragraph takes the outline style again.
    hwp.HAction().Run("MoveSelTopLevelEnd");
    hwp.HAction().Run("StyleShortcut1");
    hwp.HAction().Run("Cancel");
}

}  // namespace

void Breaks::엔터(hwp::HwpObject& hwp, const Text& ne, int se) const {
    // Tokens are compared whole: U"\\n" is two characters, a backslash and an n, while U"\n" is
    // one line feed.
    if (ne == U"\\n" || ne == U"\n") {
        paragraph_break(hwp, f_.개요);
    } else if (ne == U"\\p") {
        if (se > 0) {
            hwp.Run("BreakLine");
        } else {
            paragraph_break(hwp, f_.개요);
        }
    } else if (ne == U"\\q") {
        hwp.Run("BreakColumn");
    } else if (ne == U"\\t") {
        hwp.Run("RightShiftBlock");
    }
}

void Breaks::미주(hwp::HwpObject& hwp, const Text&) const {
    // Inserting leaves the caret inside the new note, so CloseEx has to follow.
    hwp.HAction().Run("InsertEndnote");
    hwp.HAction().Run("CloseEx");
}

}  // namespace tovi::typing
