// Break tokens and endnotes at the caret.
#include "engine/builder/hwpwork.h"
#include "platform/hwp/hwp_object.h"

namespace tovi {
namespace {

void paragraph_break(hwp::HwpObject& hwp, bool outline) {
    hwp.Run("BreakPara");
    if (!outline) return;
    // The new paragraph takes the outline style again.
    hwp.HAction().Run("MoveSelTopLevelEnd");
    hwp.HAction().Run("StyleShortcut1");
    // Drops the selection, so that text typed next does not replace it.
    hwp.HAction().Run("Cancel");
}

}  // namespace

// Accepts a real newline as well as the two characters backslash and n. An unknown token does
// nothing.
void hwpwork::엔터(hwp::HwpObject& hwp, const Text& ne, int se) {
    if (ne == U"\\n" || ne == U"\n") {
        paragraph_break(hwp, 개요);
    } else if (ne == U"\\p") {
        // A positive `se` keeps the text in the same paragraph; otherwise this acts like \n.
        if (se > 0) {
            hwp.Run("BreakLine");
        } else {
            paragraph_break(hwp, 개요);
        }
    } else if (ne == U"\\q") {
        hwp.Run("BreakColumn");
    } else if (ne == U"\\t") {
        hwp.Run("RightShiftBlock");
    }
}

// The text argument is ignored, so the note is left without typed content.
void hwpwork::미주(hwp::HwpObject& hwp, const Text&) {
    hwp.HAction().Run("InsertEndnote");
    hwp.HAction().Run("CloseEx");
}

}  // namespace tovi
