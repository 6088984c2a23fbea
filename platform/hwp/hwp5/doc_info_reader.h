#pragma once
// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
//
// Reads the DocInfo stream of an HWP 5.0 file into the tables the body
// reader needs: picture entries, border fills, character and paragraph
// shapes (with what the model would lose of each), styles and the outline
// numbering. Outside input: every count is checked against ID_MAPPINGS and
// every id against its table; a damaged stream throws
// HwpError("문서 형식 오류: …").

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hwp/document.h"

namespace tovi::hwp::hwp5 {

struct BinEntry {
    bool embedded = false;
    int id = 0;
    int compression = 0;  // 0 as the document, 1 compressed, 2 not
    std::string ext, path;
};

struct ParaShapeInfo {
    mem::Align align = mem::Align::justify;
    int outline = 0;
    int indent = 0;
};

struct HwpStyle {
    std::string name;
    int para_shape = 0;
};

struct DocInfoRead {
    std::vector<BinEntry> bins;
    std::vector<mem::Borders> fills;
    std::vector<bool> fill_lossy;  // per fill: holds what the model does not keep
    std::vector<mem::CharShape> char_shapes;
    std::vector<std::string> char_lossy;  // per shape: what the model would lose, if anything
    std::vector<ParaShapeInfo> para_shapes;
    std::vector<bool> para_lossy;
    std::vector<HwpStyle> styles;
    std::uint32_t outline_shape = 0xFFFFFFFFu;  // the level-1 outline number's shape
    std::string outline_format = "^1.";
    std::set<std::string> dropped;  // what the model does not keep
};

// `data` is the stream inflated.
DocInfoRead read_doc_info(std::string_view data);

}  // namespace tovi::hwp::hwp5
