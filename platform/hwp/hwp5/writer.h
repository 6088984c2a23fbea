#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Writes a document of the automation layer as an HWP 5.0 file: the
// compound file with FileHeader, DocInfo (doc_info_writer.h), one BodyText
// section (body_writer.h), BinData for embedded pictures, the scripts,
// PrvText and the summary stream.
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
