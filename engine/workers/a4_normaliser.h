#pragma once
// Redraws a PDF onto A4 sheets when one of its pages is too large for the OCR
// service (larger than 1.1 times an ISO B4 sheet in either direction). The
// sheets' geometry is engine/pdf/a4_sheet.h; the PDF work is the picture and
// PDF library's (engine/pdf), so calls may run on several threads at once.
//
// Cost: linear in the pages, both the test and the redraw.

#include <string>

#include "engine/pdf/a4_sheet.h"

namespace tovi::a4 {

// The path to send for the PDF at `src_path`: the path of a new temporary
// copy (system temporary folder, name ending "_.pdf") in which every page is
// redrawn on A4 when some page is oversize, else `src_path` itself. Never
// fails: after any failure (unreadable file, not a PDF, a page that cannot be
// shown, a save that fails) it logs the warning "PDF A4 축소 처리 실패(" +
// src_path + "): " + the reason and returns `src_path`. The source file is
// never written. The caller owns the temporary copy and deletes it.
std::string scale_pdf_to_a4_if_needed(const std::string& src_path);

}  // namespace tovi::a4
