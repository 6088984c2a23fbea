#include "engine/pdf/a4_sheet.h"

#include <algorithm>

namespace tovi::a4 {

bool is_oversize(double w, double h) { return w > B4_W * OVERSIZE || h > B4_H * OVERSIZE; }

bool needs_redraw(const std::vector<pdf::PageSize>& pages) {
    return std::any_of(pages.begin(), pages.end(),
                       [](const pdf::PageSize& p) { return is_oversize(p.width, p.height); });
}

Placement place(double orig_w, double orig_h, int rotation) {
    Placement p;
    const bool sideways = rotation == 90 || rotation == 270;
    p.target_w = sideways ? A4_H : A4_W;
    p.target_h = sideways ? A4_W : A4_H;
    const double scale_w = p.target_w / orig_w;
    const double scale_h = p.target_h / orig_h;
    p.scale = scale_h < scale_w ? scale_h : scale_w;
    p.scaled_w = orig_w * p.scale;
    p.scaled_h = orig_h * p.scale;
    p.offset_x = (p.target_w - p.scaled_w) / 2;
    p.offset_y = (p.target_h - p.scaled_h) / 2;
    return p;
}

// A sheet turned with its page keeps the page centred, and a turn by a
// quarter swaps both the sheet's and the page's sides: so, as shown, the page
// is scaled by the same factor and centred on an upright A4 sheet.
pdf::OnSheet as_shown_on_a4(pdf::PageSize displayed) {
    const double scale_w = A4_W / displayed.width;
    const double scale_h = A4_H / displayed.height;
    const double scale = scale_h < scale_w ? scale_h : scale_w;
    return {{A4_W, A4_H}, scale, (A4_W - displayed.width * scale) / 2, (A4_H - displayed.height * scale) / 2};
}

}  // namespace tovi::a4
