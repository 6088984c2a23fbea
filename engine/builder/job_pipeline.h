#pragma once
// One conversion job from its options to a saved document (the body of
// hwpwork's hwpgo): the result is converted, a doubtful column layout is
// asked about, Hangul is brought up, the template of the ordered layout is
// opened and saved at once under the output name, every text group is handed
// to the typesetter with a progress report before it, and the document is
// saved again. The outcome goes to the reporter; a closing step quits Hangul
// by the member's options and ends the thread's automation use.
//
// Outcomes (reporter calls, in order):
//  - conversion fails: result "실패"; column notice refused: result "단";
//    neither starts Hangul (with a `test` value in normal mode the job goes on);
//  - Hangul cannot be initialised, created or set up: notice "오류" (start-up
//    text), result "실패";
//  - saved to the output folder: progress per group, result "성공"; saved to a
//    fall-back folder: notice "경고" first (unless `test`);
//  - no file could be saved anywhere: notice "경고", the groups are still
//    typed (the document stays in Hangul), result "실패";
//  - the final save fails: notice "오류", result "실패".
// A failing group is logged and skipped; what it typed before it failed stays.
// A saved document that lacks failed groups or skipped runs and pictures is
// still a success, with the notice "경고" (kSkippedWarning) before it.
//
// Threads: run() runs on one thread (the worker's), which owns the automation
// object from creation to the closing step. Nothing here looks at a stop
// request; the reporter's ask_columns is the only wait.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/builder/hwp_startup.h"
#include "engine/builder/job_conversion.h"
#include "engine/builder/output_path.h"
#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/job/pipeline_reporter.h"
#include "engine/result/result_types.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::builder {

// What the pipeline calls of the engine's services. Every member must be
// set; engine_parts() fills them all. The conversion and the typesetter are
// the JobConversion handed to the pipeline.
struct PipelineParts {
    hwp::HwpFactory* factory = nullptr;
    Registration registration;
    std::function<std::string(const std::string&)> resource_path;
    // safe_hwp_save.
    std::function<std::optional<std::string>(hwp::HwpObject&, const std::string&)> save;
    JobCounter counter;
    std::function<std::string()> today;
    OutputFolders folders;
    std::optional<std::string> user_profile;  // USERPROFILE, for the wrapper cache
    // Asked after the final outcome: the thread may end its event loops.
    std::function<void()> end_thread = [] {};
};
// The engine's services: the factory given (the build's default when null),
// try_register_hwp_com, resource_path, safe_hwp_save, g_작업n, today's date,
// this user's folders and USERPROFILE.
PipelineParts engine_parts(hwp::HwpFactory* factory = nullptr);

// The start-up text of every "오류" that ends a job before its document.
extern const char* const kStartupFailureText;
// The "경고" of a document that lacks something: the text before the count.
extern const char* const kSkippedWarning;

class JobPipeline {
public:
    // `fields` (the worker's) must outlive the pipeline; of them it reads
    // 행수, g_is_lite_mode, 작업종류, test, 백실, 자동실행, 자동종료, c8 and
    // g_토비토비완료.
    // The conversion pages are 시작페이지 - 1 <= p < 끝페이지 of `args`.
    JobPipeline(const JobFields& fields, JobArgs args, PipelineParts parts, JobConversion& conversion,
                PipelineReporter& reporter);
    ~JobPipeline();
    JobPipeline(const JobPipeline&) = delete;
    JobPipeline& operator=(const JobPipeline&) = delete;

    // The whole job. Returns normally after reporting; only a failure of the
    // closing step (Quit, the thread's automation end) is thrown.
    void run();

    // The path the document was saved to ("" when none), after run().
    const std::string& saved_path() const { return saved_; }

private:
    bool convert();
    bool start_hangul();
    void open_template();
    void save_early();
    void format_base();
    void typeset_groups();
    void finish_document();
    void close();
    void set_size(int points);
    void report(const std::string& 결과);
    void notice(const std::string& kind, const std::string& text);
    void finish();

    const JobFields& f_;
    JobArgs s_;
    PipelineParts p_;
    JobConversion& conversion_;
    PipelineReporter& reporter_;

    int 시작_ = 0, 끝_ = 0;
    std::optional<result::GroupList> groups_;
    Text image_text_;
    std::string template_path_;
    std::unique_ptr<hwp::HwpObject> hwp_;
    bool thread_initialised_ = false;
    std::string saved_;
    int failed_groups_ = 0;  // groups whose typing failed
};

}  // namespace tovi::builder
