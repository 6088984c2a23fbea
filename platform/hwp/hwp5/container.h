#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// The OLE compound file that holds an HWP 5.0 file's streams, on libgsf.
// Reading is outside input: at most kMaxStreams streams, kMaxStorageDepth
// storages deep, kMaxStream bytes each and kMaxTotal together; a damaged
// file throws HwpError("문서 형식 오류: …"). libgsf's own complaints about
// damaged files go to the process log, never to standard error.

#include <map>
#include <string>
#include <string_view>

namespace tovi::hwp::hwp5 {

// Stream paths use "/" between storage and stream ("BodyText/Section0"); a
// path ending in "/" names an empty storage.
using Streams = std::map<std::string, std::string>;

std::string write_compound(const Streams& streams);
bool is_compound(std::string_view bytes);
// Reads every stream of an OLE compound file, within the limits above.
Streams read_compound(std::string_view bytes);

}  // namespace tovi::hwp::hwp5
