// The worker's thread body and its job, reported through the signals.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/builder/hwpwork.h"
#include "engine/builder/job_pipeline.h"
#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi {

namespace {

// What C++ knows of a failure's origin: its type.
std::string trace_of(const std::exception& e) {
    // The demangled name is allocated with malloc, hence free as the deleter. When demangling
    // fails the raw type name is used.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     &std::free);
    return std::string("예외 종류: ") + (status == 0 && name ? name.get() : typeid(e).name());
}

}  // namespace

void hwpwork::hwpgo(const std::string& pdfid_, const std::string& 단_, int fontz_, const std::string& 시작페이지_,
                    const std::string& 끝페이지_, int 미주_, const std::string& 용지크기_, const std::string& 용지방향_,
                    const std::string& h단_, const std::string& 파일명_, int se_, int 수수_, int 영수_, int 글통_) {
    // Filled by position, so the order here has to match the order of the members in JobArgs.
    const builder::JobArgs args{pdfid_,    단_,  fontz_,  시작페이지_, 끝페이지_, 미주_, 용지크기_,
                                용지방향_, h단_, 파일명_, se_,         수수_,     영수_, 글통_};
    builder::PipelineParts parts = builder::engine_parts(&factory());
    // engine_parts() leaves end_thread at its default, which does nothing.
    parts.end_thread = [this] { quit(); };
    // The worker is passed twice, once as the conversion and once as the reporter. The pipeline is
    // a temporary that lives for this statement only, so the references it holds stay valid.
    builder::JobPipeline(fields(), args, std::move(parts), *this, *this).run();
}

// The inner handler of lite mode lets _should_stop be set after a failed job as well. The outer
// one keeps a standard exception from leaving the thread body, which would end the program.
void hwpwork::run() {
    try {
        log::info("hwpwork.run() 시작 - 파일명: " + 파일명 + ", pdfid: " + pdfid);
        if (g_is_lite_mode) {
            log::info("hwpwork: Lite 모드 실행");
            try {
                if (!_should_stop)
                    hwpgo(pdfid, 단, fontz, 시작페이지, 끝페이지, 미주1, 용지크기, 용지방향, h단, 파일명, se, 수수,
                          영수, 글통);
            } catch (const std::exception& e) {
                log::error_with_trace(std::string("hwpwork Lite 모드 실행 오류: ") + e.what(), trace_of(e));
            }
            _should_stop = true;
        } else {
            log::info("hwpwork: 일반 모드 실행");
            hwpgo(pdfid, 단, fontz, 시작페이지, 끝페이지, 미주1, 용지크기, 용지방향, h단, 파일명, se, 수수, 영수, 글통);
        }
        log::info("hwpwork.run() 완료");
    } catch (const std::exception& e) {
        log::error_with_trace(std::string("hwpwork.run() 최상위 예외: ") + e.what(), trace_of(e));
    }
}

}  // namespace tovi
