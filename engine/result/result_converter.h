#pragma once
// The result conversion of one job: the OCR result file to text groups of
// result markup, ordered by page, column and opening.
//
// Runs on the worker's thread. Reads the job's fields at every use (pdfid,
// 글통, 문간격, 손글, oen, 작페, page_width) and runs the equation
// converter's pre-pass over every line. Every failure throws
// (result::ConversionError for download and data failures, with a Korean
// text naming what and where; errors of the pre-pass pass through); nothing
// survives a call but the pre-pass's rule cache. A test converts a parsed
// document without any download:
//
//     JobFields f = JobFields::from_options({.pdfid = "job-1", .sp = 3});
//     eq::EquationConverter eq(f, Clients::offline());
//     result::ResultConverter rc(f, Clients::offline(), eq);
//     auto [groups, 예측단] = rc.json변환_문서(document, 0, 1, 0, "2", 10);

#include <optional>
#include <string>
#include <utility>

#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/result/result_types.h"
#include "engine/services/clients.h"

namespace tovi::eq {
class EquationConverter;
}

namespace tovi::result {

class ResultConverter {
public:
    ResultConverter(const JobFields& fields, Clients clients, eq::EquationConverter& prepass);

    // The OCR result of job `소스` as text groups ordered by page, column and
    // opening, with 예측단. Pages at positions 시작페이지 <= p < 끝페이지;
    // `단` is the ordered column count as text. 용지크기, se, 수수 and 영수
    // are accepted and not used. The download is bounded in time and fails
    // on an error status.
    //  - No group replaces another: pages sharing a page number, or a page
    //    opening 1000 groups or more, give repeated keys, not lost groups.
    //  - Lines of one paragraph (neither on one row nor far apart) are joined
    //    with a blank, so the words at the line ends stay apart.
    //  - Break markers are rewritten only outside equations, where they are
    //    markers; "\neq" or "\pi" inside one stays.
    //  - A region more than ten page widths off the page fails the call (the
    //    gap before a group becomes blank paragraphs).
    //  - A line with a blank `text` takes the picture links of its
    //    "text_display" (diagram lines carry their link only there).
    //  - The columns, rows and cells of a table that its "table" line brings
    //    as a tabular are left out (engine/result/line_roles.h): the table is
    //    typed once. Their characters do not count for the dominant size;
    //    their `column` still counts for 예측단.
    //  - A line that held something and gives no markup is logged as a
    //    warning naming the line.
    Conversion json변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주, const std::string& 단,
                        const std::string& 용지크기, int fontz, int se, int 수수, int 영수);
    // json변환 after the download: `문서` is the parsed result file. An
    // image-mode result (a "text" member and no "pages", as lite-mode image
    // jobs bring) becomes one group holding json이미지변환's text, with
    // 예측단 1.
    Conversion json변환_문서(const Json& 문서, int 시작페이지, int 끝페이지, int 미주, const std::string& 단,
                             int fontz);
    // Page labels, page and column breaks, blank paragraphs for vertical
    // gaps and a blank before every "$ " (not an escaped "\$ "), in place on
    // the ordered list.
    void finish_text_groups(GroupList& groups, long long 문제간격);
    // One OCR line's text as markup. `font_size`, `region` and `pagew` are
    // the line's and page's JSON values; `주크기` is the dominant size's text
    // form (none when 글통 is 1), `폰트비율` fontz over the dominant size.
    // The page width in a picture link is written as a whole number, the
    // form the picture inserter reads.
    Text rewrite_ocr_line(const Text& text, const Json& font_size, const Json& region, const Json& pagew,
                          const std::optional<std::string>& 주크기, double 폰트비율);
    // Lays a group's answer choices "(1)".."(5)" out as choice lines once all
    // five stand in order outside equations; the form follows oen. A runaway
    // line-break removal stops after 100 passes and is reported (inflo, "1").
    Text format_answer_choices(const Text& group_text);
    // The whole markup text of an image-mode job and 1. Only 소스 and 단
    // (which must be a whole number) are used.
    std::pair<Text, int> json이미지변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                                        const std::string& 단, const std::string& 용지크기, int fontz, int se, int 수수,
                                        int 영수);
    // json이미지변환 after the download.
    std::pair<Text, int> json이미지변환_문서(const Json& 문서, const std::string& 단);

private:
    const JobFields& f_;
    Clients clients_;
    eq::EquationConverter& prepass_;
};

}  // namespace tovi::result
