#pragma once
// Redraws a PDF onto A4 sheets when one of its pages is too large for the OCR
// service (larger than 1.1 times an ISO B4 sheet in either direction).
//
// MuPDF does the PDF work; its headers stay in the .cpp. Each call makes its
// own MuPDF context, so calls may run on several threads at once.

#include <string>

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

// The path to send for the PDF at `src_path`: the path of a new temporary
// copy (system temporary folder, name ending "_.pdf") in which every page is
// redrawn on A4 when some page is oversize, else `src_path` itself. Never
// fails: after any failure (unreadable file, not a PDF, a page that cannot be
// shown, a save that fails) it logs the warning "PDF A4 축소 처리 실패(" +
// src_path + "): " + the reason and returns `src_path`. The source file is
// never written. The caller owns the temporary copy and deletes it.
std::string scale_pdf_to_a4_if_needed(const std::string& src_path);

}  // namespace tovi::a4
