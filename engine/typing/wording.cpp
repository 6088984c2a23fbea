// Typing plain text at the caret.
#include "engine/typing/wording.h"

#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi::typing {
namespace {

void insert_text(hwp::HwpObject& hwp, const Text& text) {
    hwp::ParameterSet& set = hwp.HParameterSet("HInsertText");
    hwp.HAction().GetDefault("InsertText", set);
    set.SetItem("Text", u8(text));
    hwp.HAction().Execute("InsertText", set);
}

void set_height(hwp::HwpObject& hwp, double points) {
    hwp::ParameterSet& set = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", set);
    set.SetItem("Height", hwp.PointToHwpUnit(points));
    hwp.HAction().Execute("CharShape", set);
}

}  // namespace

void Wording::워딩(hwp::HwpObject& hwp, const Text& text, int fontz, const Text& 종류) const {
    const bool in_cell = 종류 == U"표";
    // A cell's paragraphs carry its column's alignment, set when the table
    // was made; justifying them would undo a centred or right column.
    if (!in_cell) hwp.HAction().Run(f_.c8 == 1 ? "ParagraphShapeAlignLeft" : "ParagraphShapeAlignJustify");
    if (f_.글통 == 1 || in_cell) {
        try {
            insert_text(hwp, text);
        } catch (const std::exception& e) {
            log::error(std::string("워딩중 오류: ") + e.what());
            ++failures_;
        }
        return;
    }
    try {
        const hwp::Pos start = hwp.GetPos();
        insert_text(hwp, text);
        const hwp::Pos end = hwp.GetPos();
        hwp.SetPos(start);
        hwp.HAction().Run("Select");
        hwp.SetPos(end);
        set_height(hwp, fontz);
        hwp.HAction().Run("Cancel");
        // The rest of the line goes back to 10 pt so that the next run does
        // not inherit this run's size.
        hwp.HAction().Run("Select");
        hwp.MovePos(hwp::moveEndOfLine, 0, 0);
        set_height(hwp, 10);
        hwp.HAction().Run("Cancel");
    } catch (const std::exception& e) {
        log::error(std::string("워딩중 오류2: ") + e.what());
        ++failures_;
    }
}

}  // namespace tovi::typing
