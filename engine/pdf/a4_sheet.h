#pragma once
// Where the pages of a PDF go when it is redrawn onto A4 sheets before the
// OCR service reads it: which PDFs are redrawn, and where each page lands.
// Used by the A4 normaliser, which makes the copy, and by the pictures cut
// locally from the member's PDF, which must find the page where the OCR
// service saw it.

#include <vector>

#include "engine/pdf/pdf_document.h"

namespace tovi::a4 {

// Sheet sizes in PDF points.
inline constexpr double A4_W = 595;
inline constexpr double A4_H = 842;
inline constexpr double B4_W = 709;
inline constexpr double B4_H = 1001;
inline constexpr double OVERSIZE = 1.1;

// True when a page displayed `w` x `h` points is wider than B4_W * 1.1 or
// taller than B4_H * 1.1 (strict). The page's orientation is not looked at: a
// landscape A4 page counts as oversize.
bool is_oversize(double w, double h);

// True when some page (sizes as displayed) is oversize: then every page of the
// document is redrawn.
bool needs_redraw(const std::vector<pdf::PageSize>& pages);

// Where a source page of unrotated size `orig_w` x `orig_h` with page rotation
// `rotation` goes on its new sheet. The sheet is 842 x 595 for rotation 90 or
// 270 and 595 x 842 otherwise (the sheet is rotated again afterwards); the
// page is scaled to fit, up or down, and centred. Offsets are in the new
// page's space, origin top left, y downward.
struct Placement {
    double target_w = 0, target_h = 0;
    double scale = 0;
    double scaled_w = 0, scaled_h = 0;
    double offset_x = 0, offset_y = 0;
};
Placement place(double orig_w, double orig_h, int rotation);

// The same placement as a reader of the redrawn copy shows it: the page as
// displayed (rotation applied), on an upright A4 sheet (595 x 842).
pdf::OnSheet as_shown_on_a4(pdf::PageSize displayed);

}  // namespace tovi::a4
