#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Reads an HWP 5.0 file into a document of the automation layer: what
// write_hwp5 writes comes back as the same model. A file from elsewhere is
// read as far as the model goes; whatever it holds that the model does not
// keep (headers, footnotes, drawing objects, captions, more sections, ...)
// is named in `not_kept`, so that the caller can refuse to save over it.
//
// Outside input: every size and count is checked before use, inflating is
// capped, lists inside controls nest at most kMaxNesting deep; a damaged
// file throws HwpError("문서 형식 오류: …") and never reads out of bounds.

#include <string>
#include <string_view>
#include <vector>

#include "platform/hwp/document.h"

namespace tovi::hwp::hwp5 {

struct ReadResult {
    mem::Document doc;
    std::vector<std::string> not_kept;  // one line per kind of content left out
};

ReadResult read_hwp5(std::string_view bytes);

}  // namespace tovi::hwp::hwp5
