/*
 * Lists the sixteen template layouts and resets a document to the page set-up and styles of one of
 * them, with lengths in units of 1/7200 inch.
 */
#include "platform/hwp/templates.h"

#include <cmath>

namespace tovi::hwp {

namespace {
// Rounds to the nearest unit: 15 mm is 4251.97 and gives 4252.
long mm(double v) { return std::lround(v * 7200.0 / 25.4); }
}  // namespace

std::vector<TemplateLayout> template_layouts() {
    std::vector<TemplateLayout> out;
    for (const char* paper : {"a4", "b4"})
        for (int columns = 1; columns <= 4; ++columns)
            for (const char* orientation : {"세로", "가로"}) out.push_back(TemplateLayout{paper, columns, orientation});
    return out;
}

void fill_template(mem::Document& doc, const TemplateLayout& layout) {
    doc = mem::Document{};
    mem::PageDef& p = doc.page;
    // The word processor's own sizes of the two papers (its millimetres
    // round differently from ours).
    const bool b4 = layout.paper == "b4";
    p.paper_width = b4 ? 72852 : 59528;
    p.paper_height = b4 ? 103180 : 84188;
    // Landscape is a flag alone; width and height stay the portrait ones.
    p.landscape = layout.orientation == "가로";
    p.left_margin = p.right_margin = p.top_margin = p.bottom_margin = mm(15);
    p.header_len = p.footer_len = p.gutter_len = 0;
    p.columns = layout.columns;
    p.column_gap = mm(8);
    // Positions here must match kChoiceStyle (1) and kProblemStyle (2).
    doc.styles = {
        {"바탕글", mem::Align::justify, 0},
        {"보기", mem::Align::justify, 0},
        {"개요 1", mem::Align::justify, 1},
    };
    doc.style_shortcuts = {kProblemStyle};
}

}  // namespace tovi::hwp
