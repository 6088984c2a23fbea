#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Writes a document of the automation layer as an HWP 5.0 file: the
// compound file with FileHeader, DocInfo, one BodyText section, BinData for
// embedded pictures, the scripts, PrvText and the summary stream. No line
// layout is written; the word processor lays the text out when it opens the
// file.
//
// DocInfo holds the word processor's defaults of a new document (fonts,
// border fills, 5 character shapes, tab definitions, the outline numbering,
// 12 paragraph shapes, 14 styles) and, after them, what the document needs:
// one character shape per entry of the shape pool, a paragraph shape per
// alignment/outline/shift combination, a border fill per cell border set,
// and the document's styles that are not among the defaults.
//
// A few facts of the model have no field in the format (the order of the
// document's own styles, the style shortcuts, the table size types); they
// travel in the small stream kExtrasStream that only our reader looks at.

#include <string>
#include <string_view>

#include "platform/hwp/document.h"

namespace tovi::hwp::hwp5 {

inline constexpr std::string_view kExtrasStream = "ToviModel";

// The file's bytes; the same document always gives the same bytes.
// Throws HwpError when the document cannot be written (a text or table
// beyond the format's limits).
std::string write_hwp5(const mem::Document& doc);

}  // namespace tovi::hwp::hwp5
