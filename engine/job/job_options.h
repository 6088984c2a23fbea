#pragma once
// The 40 values a conversion worker is built with, after the main window.

#include <map>
#include <optional>
#include <string>

namespace tovi {

// The member's equation spacing table: 26 keys such as ",1" and "m(1".
using SpacingTable = std::map<std::string, std::string>;

struct HwpJobOptions {
    long long 행수 = 0;      // row in the main window's conversion table
    std::string pdfid;       // job id
    std::string 단;          // ordered column count (digits)
    int fontz = 10;          // base character size, points
    std::string 시작페이지;  // first page, counted from 1 (digits)
    std::string 끝페이지;    // last page (digits)
    int 미주 = 0;            // endnote mode, 0 or 1
    std::string 용지크기;    // "a4" or "b4"
    std::string 용지방향;    // "세로" or "가로"
    std::string h단;         // output column count (digits)
    std::string 파일명;      // job file name as the job table lists it
    int se = 0;              // "\p" is a line break when above 0
    int 수수 = 0;            // numbers as equations
    int 영수 = 0;            // Latin letter runs as equations
    int 글통 = 0;            // one character size throughout
    int c8 = 0;              // left-aligned paragraphs
    int 기본글크 = 10;       // equation size inside table cells, points
    int 수1 = 0;             // split at "#" rows (2 = on)
    int 수2 = 0;             // split before top-level "=" (2 = on)
    int 수3 = 0;             // split at top-level commas (2 = on)
    bool 한제 = false;       // text commands typed as body text
    bool 개요 = false;       // outline mode
    bool 작페 = false;       // page label before a page's first problem
    bool 손글 = false;       // leave handwritten lines out
    bool 미뒤 = false;       // problem number typed after the endnote mark
    bool 백실 = false;       // background run
    bool 이제 = false;       // skip picture markers
    bool 이해 = false;       // cut pictures from the local PDF
    int 이해d = 200;         // resolution for cutting pictures, dpi
    std::string 수식글꼴;    // "HancomEQN" or "HYhwpEQ"
    // Values 32 to 41 may be left out.
    std::optional<bool> 그중;  // display equations centred
    std::optional<bool> 자동실행;
    std::optional<bool> 자동종료;
    std::optional<std::string> 작업종류;  // job state word; "이미지" marks an image job
    std::optional<bool> oen;              // closer line breaks
    std::optional<int> sp;                // problem spacing factor
    std::optional<std::string> rm;        // font-command mode
    std::optional<std::string> test;      // test-run marker
    std::optional<std::string> 행렬정렬;  // matrix alignment
    std::optional<SpacingTable> 띄;       // spacing table
};

// Output page width in 0.1 mm from paper size and orientation.
int page_width_for(const std::string& 용지크기, const std::string& 용지방향);

}  // namespace tovi
