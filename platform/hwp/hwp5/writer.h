#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Writes a document of the automation layer as an HWP 5.0 file: the
// compound file with FileHeader, DocInfo (doc_info_writer.h), one BodyText
// section (body_writer.h), BinData for embedded pictures, the scripts,
// PrvText and the summary stream.
//
// A few facts of the model have no field in the format (the order of the
// document's own styles, the style shortcuts, the table size types, the
// shapes' font types); they travel in the small stream kExtrasStream that
// only our reader looks at, with a digest of what they describe.

#include <optional>
#include <string>
#include <string_view>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp5/container.h"

namespace tovi::hwp::hwp5 {

inline constexpr std::string_view kExtrasStream = "ToviModel";
// The extras stream's digest of the streams it describes (DocInfo and the
// body as stored), so that a reader can tell when they changed without it.
inline constexpr std::size_t kDigestSize = 32;
std::string streams_digest(const Streams& streams);

// The file's bytes; the same document always gives the same bytes.
// Throws HwpError when the document cannot be written (a text or table
// beyond the format's limits).
std::string write_hwp5(const mem::Document& doc);

// What the writer puts into stream `path` of every file, whatever the
// document holds: the scripts (their content, before deflating), the
// summary, the DocOptions storage; nothing for other paths. A file's stream
// equal to it has nothing of its own to keep.
std::optional<std::string> standard_stream(std::string_view path);

// Streams the writer makes from the model itself; a file's own are never
// kept in their place. (Pictures' BinData streams are the model's too, but
// only those the file's picture entries name.)
bool model_stream(std::string_view path);

}  // namespace tovi::hwp::hwp5
