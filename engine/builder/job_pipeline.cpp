/*
 * Carries one job from its page range to a saved document. run() fixes the order: the conversion
 * comes first and needs no automation, then the thread and Hangul are brought up, the empty
 * template is saved, the groups are typed and the document is saved again. The steps hand results
 * on through members: groups_ or image_text_ from the conversion, hwp_ from the start-up, saved_
 * from the early save and failed_groups_ from the typing. An empty saved_ means that no file
 * exists, and this decides the final outcome.
 */
#include "engine/builder/job_pipeline.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>

#include "engine/services/files.h"
#include "engine/services/safe_save.h"
#include "platform/env/environment.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi::builder {

namespace fs = std::filesystem;

const char* const kStartupFailureText = "토비토비노트가 한글 실행 하는 과정에 문제가 발생하였습니다.";
const char* const kSkippedWarning =
    "문서를 만들었지만 넣지 못한 그림, 글 또는 표가 있습니다. 로그를 확인해 주세요. 건너뛴 항목: ";

namespace {

const char* const kDesktopWarning =
    "토비토비노트가 있는 곳에 파일을 저장할 수 없어 바탕화면에 저장했습니다.\n\n토비토비노트를 시스템 폴더가 아닌 "
    "바탕화면 또는 제3의 폴더로 옮겨서 진행해주세요.\n\n현재 저장 위치: ";
const char* const kTempWarning =
    "토비토비노트가 있는 곳과 바탕화면 모두에 파일 저장이 실패하여 임시 폴더에 저장했습니다.\n\n토비토비노트를 시스템 "
    "폴더가 아닌 바탕화면 또는 제3의 폴더로 옮겨서 진행해주세요.\n\n임시 저장 위치: ";
const char* const kTempWarningEnd = "\n\n임시 폴더의 파일은 시스템 재시작 시 삭제될 수 있습니다.";
const char* const kNoFileWarning =
    "파일 저장이 불가능하여 메모리에서만 작업을 진행합니다.\n\n토비토비노트를 시스템 폴더가 아닌 바탕화면 또는 제3의 "
    "폴더로 옮겨서 진행해주세요.\n\n현재 작업 결과는 저장되지 않습니다.";

// A job failure that is not an operating-system error.
struct JobFailure : Error {
    explicit JobFailure(const std::string& text) : Error(ErrorKind::automation, text) {}
};

// The ordinary whole-number reading of a job value: a decimal whole number,
// blanks around it allowed.
int whole(const std::string& text) {
    // Traced for " 12 ": b becomes 1 and e becomes 3, so "12" is read. "+7" gives 7, while an
    // empty text, a lone sign and "3.0" are refused.
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    // Starting from i < e makes an empty text or a lone sign fail, as the loop below has nothing
    // to test for them.
    bool digits = i < e;
    for (std::size_t j = i; j < e; ++j) digits = digits && std::isdigit(static_cast<unsigned char>(text[j]));
    if (!digits) throw Error(ErrorKind::outside_input, "정수로 바꿀 수 없는 값: '" + text + "'");
    // stoll throws std::out_of_range for more digits than a long long holds. The check after it
    // covers values that fit a long long but not an int.
    const long long v = std::stoll(text.substr(b, e - b));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Error(ErrorKind::outside_input, "정수 범위를 벗어난 값: '" + text + "'");
    return static_cast<int>(v);
}

std::string yes_no(bool b) { return b ? "True" : "False"; }

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

// "Compared with 0": an option left out is not 0.
bool not_zero(const std::optional<bool>& v) { return !v || *v; }

// Empty text counts as blank too, so a saved_ that was never set reads as no file.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

PipelineParts engine_parts(hwp::HwpFactory* factory) {
    PipelineParts p;
    p.factory = factory ? factory : &hwp::default_factory();
    p.registration = engine_registration();
    p.resource_path = [](const std::string& r) { return tovi::resource_path(r); };
    p.save = [](hwp::HwpObject& h, const std::string& path) { return safe_hwp_save(h, path); };
    p.counter = engine_job_counter();
    p.today = today;
    p.folders = user_folders();
    if (const auto profile = env::user_profile()) p.user_profile = profile->string();
    return p;
}

// Positional like every aggregate list: a new member of JobArgs has to be added here at the same
// place.
JobArgs JobArgs::of(const JobFields& f) {
    return {f.pdfid,    f.단,  f.fontz,  f.시작페이지, f.끝페이지, f.미주1, f.용지크기,
            f.용지방향, f.h단, f.파일명, f.se,         f.수수,     f.영수,  f.글통};
}

JobPipeline::JobPipeline(const JobFields& fields, JobArgs args, PipelineParts parts, JobConversion& conversion,
                         PipelineReporter& reporter)
    : f_(fields), s_(std::move(args)), p_(std::move(parts)), conversion_(conversion), reporter_(reporter) {}

void JobPipeline::report(const std::string& 결과) {
    reporter_.result(결과, s_.파일명, s_.pdfid, static_cast<int>(f_.행수));
}

void JobPipeline::notice(const std::string& kind, const std::string& text) {
    reporter_.notice(kind, text, s_.pdfid, static_cast<int>(f_.행수));
}

void JobPipeline::finish() {
    // Calling an empty std::function throws, so one that was handed in empty is passed over.
    if (p_.end_thread) p_.end_thread();
}

JobPipeline::~JobPipeline() = default;

void JobPipeline::run() {
    // On false the result has already been reported, and there is no automation to close yet.
    if (!convert()) return;

    // From here on every end of the job passes through close().
    std::exception_ptr pending;
    // Whatever escapes the steps is held until close() has run and is thrown again afterwards.
    // Otherwise Hangul and the thread's automation would be left open.
    try {
        bool ready = true;
        try {
            p_.factory->initialize_thread();
            // Set right after the call that succeeded, so close() undoes the initialisation even
            // when rebuilding the cache throws, and does not undo one that failed.
            thread_initialised_ = true;
            p_.factory->rebuild_wrapper_cache();
        } catch (const std::exception& e) {
            // Without an outcome the job's row would wait for ever.
            log::error(std::string("COM 클라이언트 초기화 실패: ") + e.what());
            notice("오류", kStartupFailureText);
            report("실패");
            ready = false;
        }
        if (ready && start_hangul()) {
            bool typed = false;
            try {
                save_early();
                format_base();
                typeset_groups();
                // finish_document() is kept outside this try because it reports its own failures.
                // Inside, an exception from it could lead to a second result for the same job.
                typed = true;
            } catch (const std::exception& e) {
                report("실패");
                log::error(std::string("hwpgo 실패 : ") + e.what());
                finish();
            }
            if (typed) finish_document();
        }
    } catch (...) {
        pending = std::current_exception();
    }
    close();
    if (pending) std::rethrow_exception(pending);
}

bool JobPipeline::convert() {
    log::info("hwpgo() 시작 - 시작페이지=" + s_.시작페이지 + ", 끝페이지=" + s_.끝페이지);
    // When this is false, a failed conversion or a refused layout does not end the job. After a
    // failed conversion groups_ is still unset, and typeset_groups() then fails a job that is not
    // an image one.
    const bool ends_job = f_.g_is_lite_mode || !f_.test;
    try {
        // The job row counts pages from 1 and includes the last one. Pages "3" to "5" give 시작_ = 2
        // and 끝_ = 5, the zero-based pages 2, 3 and 4.
        시작_ = whole(s_.시작페이지) - 1;
        끝_ = whole(s_.끝페이지);
        log::info("변환 후 - 시작페이지=" + std::to_string(시작_) + ", 끝페이지=" + std::to_string(끝_) +
                  ", fontz=" + std::to_string(s_.fontz) + ", 미주=" + std::to_string(s_.미주));
        const bool image = !f_.g_is_lite_mode && f_.작업종류 == "이미지";
        log::info(f_.g_is_lite_mode ? "hwpgo: Lite 모드 - json변환 시작" : "hwpgo: 일반 모드 - json변환 시작");
        long long 예측단 = 1;
        if (image) {
            image_text_ = conversion_.convert_image(s_, 시작_, 끝_);
        } else {
            auto conversion = conversion_.convert(s_, 시작_, 끝_);
            groups_ = std::move(conversion.first);
            예측단 = conversion.second;
        }
        if (f_.g_is_lite_mode) log::info("json변환 완료");
        // Only a prediction of 0 leads to the question, and only when more than one column was
        // ordered. An image job skips this. A 단 that is not a number throws here and is handled as
        // a conversion failure.
        if (!image && 예측단 == 0) {
            const int 단 = whole(s_.단);
            // The question comes before ends_job in the condition, so it is put to the user in
            // either case; ends_job only decides whether a refusal counts.
            if (단 > 1 && !reporter_.ask_columns(s_.파일명, 단, static_cast<int>(예측단)) && ends_job) {
                report("단");
                return false;
            }
        }
        if (!f_.g_is_lite_mode) log::info("json변환 완료");
    } catch (const std::exception& e) {
        log::error(std::string("json 변환 오류: ") + e.what());
        if (ends_job) {
            report("실패");
            return false;
        }
    }
    return true;
}

bool JobPipeline::start_hangul() {
    try {
        // Resolved before Hangul is created, so a failure here leaves no program to quit.
        template_path_ = p_.resource_path(template_name(s_.용지크기, s_.h단, s_.용지방향));
        hwp_ = create_hwp_object(
            *p_.factory, p_.registration, [this](const std::string& k, const std::string& t) { notice(k, t); },
            p_.user_profile);
        // Has to precede open_template(), the first file access, as Hangul may otherwise stop to
        // ask the user for permission.
        hwp_->RegisterModule("FilePathCheckDLL", "FilePathCheckerModule");
        open_template();
        return true;
    } catch (const std::exception& e) {
        notice("오류", kStartupFailureText);
        log::error(std::string("한글 프로그램 열기 실패: ") + e.what());
        // hwp_ may already be set when a later step such as open_template() throws. It is left as
        // it is, and close() releases it.
        report("실패");
        return false;
    }
}

void JobPipeline::open_template() {
    // A document without the template would lack the ordered layout.
    if (!hwp_->Open(template_path_, "HWP", "versionwarning:false"))
        throw StartupError("양식 문서를 열 수 없습니다: " + template_path_);
    // Where the object itself lacks this member, the first window is tried instead. Any other
    // exception from the first call fails the start-up.
    try {
        hwp_->SetMessageBoxMode(1);
    } catch (const hwp::MissingMemberError&) {
        try {
            hwp_->XHwpWindows().Item(0).SetMessageBoxMode(1);
        } catch (...) {
            // The window's mode is only a convenience.
        }
    }
    if (!f_.백실) hwp_->XHwpWindows().Item(0).SetVisible(true);
}

// Settles the output path while the document is still untyped, so that finish_document() only has
// to save to saved_. The ordered folder is tried first, or the desktop when there is none, then
// the desktop and the temporary folder as fall-backs.
void JobPipeline::save_early() {
    const std::string stem = output_stem(s_.파일명);
    try {
        fs::path folder;
        std::error_code ec;
        // The overload with an error code gives false for a path that cannot be examined, where
        // the other one would throw.
        if (!f_.g_토비토비완료.empty() && fs::is_directory(f_.g_토비토비완료, ec)) {
            folder = primary_folder(f_.g_토비토비완료, p_.folders);
            log::info("토비토비완료 경로 사용: " + folder.string());
            fs::create_directories(folder);
            // Existence and write permission are only logged. Whether the folder serves is decided
            // by the save itself.
            log::info("디렉토리 존재 확인: " + yes_no(fs::exists(folder)) + ", 쓰기 권한: " + yes_no(writable(folder)));
        } else {
            folder = desktop_folder(p_.folders);
            log::info("바탕화면 저장 경로 설정: " + folder.string());
            fs::create_directories(folder);
            log::info("디렉토리 생성 완료. 존재 확인: " + yes_no(fs::exists(folder)) +
                      ", 쓰기 권한: " + yes_no(writable(folder)));
        }
        // Raised once for a job, after the folder is known to exist. The fall-back levels only
        // read the counter.
        const long long n = p_.counter.raise();
        const fs::path path = free_output_path(folder, stem, p_.today(), n, p_.counter);
        log::info("최종 저장 경로: " + path.string());
        const auto saved = p_.save(*hwp_, path.string());
        // JobFailure is no filesystem_error, so it passes the handler below and fails the whole
        // job. Only file system errors lead on to the fall-back folders.
        if (!saved) throw JobFailure("hwp 파일 저장 실패");
        // The path that save gives back is kept, not the one asked for.
        saved_ = *saved;
        return;
    } catch (const fs::filesystem_error& e) {
        log::error(std::string("기본 경로 저장 실패: ") + e.what());
    }
    // A fall-back level: the counter as it stands, any failure moves on.
    struct Level {
        fs::path folder;
        const char* nothing_saved;
        const char* failed;
        std::string warning;
    };
    const fs::path desktop = desktop_folder(p_.folders);
    const fs::path temp = temp_folder(p_.folders);
    const Level levels[] = {
        {desktop, "바탕화면 hwp 파일 저장 실패", "바탕화면 저장도 실패: ", kDesktopWarning + desktop.string()},
        {temp, "임시 폴더 hwp 파일 저장 실패",
         "임시 폴더 저장도 실패: ", kTempWarning + temp.string() + kTempWarningEnd},
    };
    for (const Level& level : levels) {
        try {
            fs::create_directories(level.folder);
            const fs::path path = free_output_path(level.folder, stem, p_.today(), p_.counter.current(), p_.counter);
            const auto saved = p_.save(*hwp_, path.string());
            if (!saved) throw JobFailure(level.nothing_saved);
            saved_ = *saved;
            // The notice goes out at once, well before the result, and names the folder that was
            // used.
            if (!f_.test) notice("경고", level.warning);
            return;
        } catch (const std::exception& e) {
            log::error(level.failed + std::string(e.what()));
        }
    }
    // With saved_ empty the groups are still typed, but finish_document() skips its save and
    // reports a failure.
    saved_.clear();
    log::warning("파일 저장을 건너뛰고 메모리에서만 작업을 진행합니다");
    if (!f_.test) notice("경고", kNoFileWarning);
}

// Acts on the current selection, so the callers select everything first. GetDefault loads the
// present character shape, which leaves Height as the only item changed. The height is in Hangul's
// own unit: 10 points become 1000.
void JobPipeline::set_size(int points) {
    auto& shape = hwp_->HParameterSet("HCharShape");
    hwp_->HAction().GetDefault("CharShape", shape);
    shape.SetItem("Height", hwp_->PointToHwpUnit(points));
    hwp_->HAction().Execute("CharShape", shape);
}

// Size and style act on the selection, so they come before DeleteBack, which removes the selected
// content. The left alignment is then set again for the paragraph that remains, and the caret ends
// at the top, where typing begins.
void JobPipeline::format_base() {
    auto& a = hwp_->HAction();
    hwp_->MovePos(hwp::moveTopOfFile, 0, 0);
    a.Run("SelectAll");
    set_size(s_.fontz);
    a.Run("SelectAll");
    a.Run("StyleShortcut1");
    if (f_.c8 == 1) a.Run("ParagraphShapeAlignLeft");
    a.Run("SelectAll");
    a.Run("DeleteBack");
    a.Run("Cancel");
    if (f_.c8 == 1) a.Run("ParagraphShapeAlignLeft");
    hwp_->MovePos(hwp::moveTopOfFile, 0, 0);
}

void JobPipeline::typeset_groups() {
    // An image job has one text and no groups. It reports no progress, and a failure in typing it
    // fails the job, since nothing here catches it.
    if (!f_.g_is_lite_mode && f_.작업종류 == "이미지") {
        conversion_.typeset(*hwp_, image_text_, s_);
        return;
    }
    // Reached without groups when the conversion failed but the job was allowed to go on.
    if (!groups_) throw JobFailure("변환된 그룹 목록이 없습니다");
    const std::size_t n = groups_->size();
    for (std::size_t i = 0; i < n; ++i) {
        // Division first, in double precision, then truncation.
        const int percent = static_cast<int>(static_cast<double>(i) / static_cast<double>(n) * 100.0);
        reporter_.progress(std::to_string(percent) + "%", static_cast<int>(f_.행수));
        const auto& list = (*groups_)[i].second;
        if (list.empty()) {
            // Skipping keeps front() from being called on an empty list, which is undefined. Such
            // a group is not added to failed_groups_, so it does not appear in the final warning.
            log::error("hwpgo: 비어있는 리스트 발견. Key: Index: " + std::to_string(i) + ". 건너뜁니다.");
            continue;
        }
        try {
            // Only the first entry of a group's list is typed.
            conversion_.typeset(*hwp_, list.front().text, s_);
        } catch (const std::out_of_range& e) {
            log::error("hwpgo: 인덱스 오류 발생. Index: " + std::to_string(i) + ", Error: " + e.what());
            ++failed_groups_;
        } catch (const std::exception& e) {
            log::error("hwpgo: 데이터 처리 중 오류 발생. Index: " + std::to_string(i) + ", Error: " + e.what());
            ++failed_groups_;
        }
    }
}

// Works in two stages: the last formatting, then the save and the outcome. Each has its own
// handler because a failure in the second also sends a notice, and the first returns early so that
// only one result goes out.
void JobPipeline::finish_document() {
    try {
        auto& a = hwp_->HAction();
        a.Run("SelectAll");
        // Puts the whole document back to the base size, over any sizes set during typing.
        if (s_.글통 == 1) set_size(s_.fontz);
        a.Run("Cancel");
        hwp_->MovePos(hwp::moveBottomOfFile, 0, 0);
        if (s_.미주 != 0) a.Run("BreakPage");
    } catch (const std::exception& e) {
        report("실패");
        log::error(std::string("hwpgo 실패 : ") + e.what());
        finish();
        return;
    }
    try {
        // Without a saved path there is nothing to save to, and the step counts as passed; the
        // outcome below still becomes a failure.
        if (!blank(saved_) && !hwp_->Save(saved_)) throw JobFailure("문서를 저장하지 못했습니다: " + saved_);
        // Two failed groups and three skipped pieces give 5, and the warning then ends in "5개".
        const int missing = failed_groups_ + conversion_.skipped_pieces();
        if (missing > 0 && !blank(saved_) && !f_.test) {
            notice("경고", std::string(kSkippedWarning) + std::to_string(missing) + "개");
        }
        // Nothing saved anywhere is no success, though the document stays in Hangul.
        report(blank(saved_) ? "실패" : "성공");
    } catch (const std::exception& e) {
        log::error(std::string("hwpgo2 실패 : ") + e.what());
        notice("오류", kStartupFailureText);
        // The owner releases the worker on a result only.
        report("실패");
    }
    finish();
}

void JobPipeline::close() {
    // An option left out counts as on. With 백실 off, Hangul stays open only if 자동종료 or 자동실행 is
    // explicitly false; with 백실 on it is quit regardless, as its window was not shown.
    const bool quit = hwp_ && (f_.백실 || (not_zero(f_.자동종료) && not_zero(f_.자동실행)));
    if (quit) hwp_->Quit();
    // The automation object has to be released before the thread's automation is ended below,
    // since it must not outlive that.
    hwp_.reset();
    if (thread_initialised_) {
        // Cleared before the call, so the initialisation cannot be undone twice.
        thread_initialised_ = false;
        p_.factory->uninitialize_thread();
    }
}

}  // namespace tovi::builder
