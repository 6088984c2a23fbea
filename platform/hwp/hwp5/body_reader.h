#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Reads a section's records into the body of a document: paragraphs with
// their text, character shapes, alignment and breaks; the section and
// column definitions of the first paragraph; equations, tables, pictures
// (their bytes from BinData) and endnotes. What the model does not keep is
// named in `dropped`. Outside input: lists nest at most kMaxNesting deep,
// every id is checked; a damaged section throws HwpError("문서 형식 오류: …").

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/doc_info_reader.h"

namespace tovi::hwp::hwp5 {

struct BodyContext {
    const Streams& streams;  // for BinData
    bool compressed = false;
    const DocInfoRead& info;
    std::vector<int> style_map;  // HWP style id -> model style, -1 none
    // Character shapes after the defaults are the document's shape pool in order.
    bool pool_from_file = false;
    // Each table's size kinds in order, when the file says them.
    std::optional<std::vector<std::pair<int, int>>> table_types;
};

// Fills doc's body, sub-lists and controls from `section` (inflated).
void read_body(std::string_view section, const BodyContext& ctx, mem::Document& doc, std::set<std::string>& dropped);

}  // namespace tovi::hwp::hwp5
