#pragma once
// The job's values as the conversion units read them: the construction
// values of HwpJobOptions under the worker's field names, and the fields
// derived from them and from the engine state when the worker was built.
//
// A unit keeps a reference to one JobFields and reads it at every use;
// `hwpwork` is one (it derives from this struct), so the designed field
// names stay fields of the worker. A test builds a value directly:
//
//     JobFields f = JobFields::from_options({.pdfid = "job-1", .수수 = 1}, /*lite=*/false);
//     eq::EquationConverter converter(f, clients);

#include <optional>
#include <string>

#include "engine/job/job_options.h"

namespace tovi {

struct JobFields {
    // ---- construction values ------------------------------------------------
    long long 행수 = 0;
    std::string pdfid;
    std::string 단;
    int fontz = 10;
    std::string 시작페이지;
    std::string 끝페이지;
    int 미주1 = 0;  // the endnote mode (option 미주; the name 미주 is the endnote action)
    std::string 용지크기;
    std::string 용지방향;
    std::string h단;
    std::string 파일명;
    int se = 0;
    int 수수 = 0;
    int 영수 = 0;
    int 글통 = 0;
    int c8 = 0;
    int 기본글크 = 10;
    int 수1 = 0;
    int 수2 = 0;
    int 수3 = 0;
    bool 한제 = false;
    bool 개요 = false;
    bool 작페 = false;
    bool 손글 = false;
    bool 미뒤 = false;
    bool 백실 = false;
    bool 이제 = false;
    bool 이해 = false;
    int 이해d = 200;
    std::string 수식글꼴;
    std::optional<bool> 그중;
    std::optional<bool> 자동실행;
    std::optional<bool> 자동종료;
    std::optional<std::string> 작업종류;
    std::optional<bool> oen;
    std::optional<int> 문간격;
    std::optional<std::string> rm;
    std::optional<std::string> test;
    std::optional<std::string> 행렬정렬;
    std::optional<SpacingTable> 띄;

    // ---- derived ---------------------------------------------------------------
    int page_width = 2100;            // from 용지크기 and 용지방향
    bool g_is_lite_mode = false;      // the engine's lite flag when the job was built
    std::string g_토비토비완료;       // the output folder setting when the job was built
    std::string temp_dir;             // the job's picture folder ("" until the worker makes one)
    std::optional<std::string> 경로;  // local path of the job's source PDF; none when the job row holds null

    // The fields of `options` for a job built in mode `lite_mode` with output
    // folder `tovi_path`. In lite mode 그중, 작업종류, rm and test stay
    // absent, as the worker takes them only in normal mode.
    static JobFields from_options(const HwpJobOptions& options, bool lite_mode = false,
                                  const std::string& tovi_path = {});
};

}  // namespace tovi
