#pragma once
// What the job pipeline converts and types with: the job's result
// conversion and its typesetter. The worker's DocumentBuilder is the one the
// engine runs; pipeline tests hand in their own.

#include <string>

#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/result/result_types.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::builder {

// hwpgo's fourteen arguments, as run() takes them from the worker's fields.
// Page numbers and the column count keep the text form of the job row.
struct JobArgs {
    std::string pdfid;
    std::string 단;
    int fontz = 10;
    std::string 시작페이지;
    std::string 끝페이지;
    int 미주 = 0;
    std::string 용지크기;
    std::string 용지방향;
    std::string h단;
    std::string 파일명;
    int se = 0;
    int 수수 = 0;
    int 영수 = 0;
    int 글통 = 0;

    // The arguments run() hands over: the fields of the same names (미주 from 미주1).
    static JobArgs of(const JobFields& f);
};

class JobConversion {
public:
    virtual ~JobConversion() = default;
    // json변환(pdfid, 시작, 끝, 미주, 단, 용지크기, fontz, se, 수수, 영수) of the
    // arguments, pages 시작 <= p < 끝.
    virtual result::Conversion convert(const JobArgs& args, int 시작, int 끝) = 0;
    // json이미지변환 with the same values; its text.
    virtual Text convert_image(const JobArgs& args, int 시작, int 끝) = 0;
    // main출력(hwp, text, 단, fontz, se, 수수, 영수, "글", 0) of one group.
    virtual void typeset(hwp::HwpObject& hwp, const Text& text, const JobArgs& args) = 0;
    // Text runs and pictures the typesetter skipped so far.
    virtual int skipped_pieces() const = 0;
};

}  // namespace tovi::builder
