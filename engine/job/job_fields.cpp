/*
 * Copies the job options into the field names that the conversion units read, adds the page width
 * derived from paper size and orientation, and takes the lite flag and output folder from the
 * arguments.
 */
#include "engine/job/job_fields.h"

namespace tovi {

JobFields JobFields::from_options(const HwpJobOptions& o, bool lite_mode, const std::string& tovi_path) {
    JobFields f;
    f.행수 = o.행수;
    f.pdfid = o.pdfid;
    f.단 = o.단;
    f.fontz = o.fontz;
    f.시작페이지 = o.시작페이지;
    f.끝페이지 = o.끝페이지;
    f.미주1 = o.미주;
    f.page_width = page_width_for(o.용지크기, o.용지방향);
    f.용지크기 = o.용지크기;
    f.용지방향 = o.용지방향;
    f.h단 = o.h단;
    f.파일명 = o.파일명;
    f.se = o.se;
    f.수수 = o.수수;
    f.영수 = o.영수;
    f.글통 = o.글통;
    f.c8 = o.c8;
    f.기본글크 = o.기본글크;
    f.수1 = o.수1;
    f.수2 = o.수2;
    f.수3 = o.수3;
    f.한제 = o.한제;
    f.개요 = o.개요;
    f.작페 = o.작페;
    f.손글 = o.손글;
    f.미뒤 = o.미뒤;
    f.백실 = o.백실;
    f.이제 = o.이제;
    f.이해 = o.이해;
    f.이해d = o.이해d;
    f.수식글꼴 = o.수식글꼴;
    f.행렬정렬 = o.행렬정렬;
    f.띄 = o.띄;
    f.문간격 = o.sp;
    f.g_is_lite_mode = lite_mode;
    f.g_토비토비완료 = tovi_path;
    f.자동실행 = o.자동실행;
    f.자동종료 = o.자동종료;
    f.oen = o.oen;
    // In lite mode these stay absent even when the options carry values.
    if (!lite_mode) {
        f.그중 = o.그중;
        f.작업종류 = o.작업종류;
        f.rm = o.rm;
        f.test = o.test;
    }
    // Present but empty, which differs from the absent value of a null job row.
    f.경로 = std::string();
    return f;
}

}  // namespace tovi
