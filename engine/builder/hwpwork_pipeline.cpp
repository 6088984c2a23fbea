// The worker's thread body and its job, reported through the signals.
#include <cxxabi.h>

#include <QMetaMethod>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/builder/hwpwork.h"
#include "engine/builder/job_pipeline.h"
#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What C++ knows of a failure's origin: its type.
std::string trace_of(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     &std::free);
    return std::string("예외 종류: ") + (status == 0 && name ? name.get() : typeid(e).name());
}

// The pipeline's reports as the worker's signals.
class SignalReporter final : public builder::PipelineReporter {
public:
    explicit SignalReporter(hwpwork& w) : w_(w) {}

    void result(const std::string& 결과) override {
        emit w_.relu(q(결과), q(w_.파일명), q(w_.pdfid), static_cast<int>(w_.행수));
    }
    void notice(const std::string& kind, const std::string& text) override {
        emit w_.relu2(q(kind), q(text), q(w_.pdfid), static_cast<int>(w_.행수));
    }
    void progress(const std::string& pr) override { emit w_.wopr(q(pr), static_cast<int>(w_.행수)); }
    void finish() override { w_.quit(); }

    // The loop listens before the question goes out, so an answer cannot be
    // missed; the thread's quit (stop) ends the wait too.
    bool column_question(int 단, long long 예측단) override {
        QEventLoop loop;
        w_._event_loop_for_choice = &loop;
        if (w_.main_window) {
            const QMetaObject* mo = w_.main_window->metaObject();
            const int signal = mo->indexOfSignal("column_choice_interaction_done()");
            const int slot = loop.metaObject()->indexOfSlot("quit()");
            if (signal >= 0)
                QObject::connect(w_.main_window, mo->method(signal), &loop, loop.metaObject()->method(slot));
        }
        emit w_.request_column_choice(q(w_.파일명), 단, static_cast<int>(예측단));
        loop.exec();
        w_._event_loop_for_choice = nullptr;
        return w_.user_chose_to_proceed.load();
    }

private:
    hwpwork& w_;
};

}  // namespace

void hwpwork::hwpgo(const std::string& pdfid_, const std::string& 단_, int fontz_, const std::string& 시작페이지_,
                    const std::string& 끝페이지_, int 미주_, const std::string& 용지크기_, const std::string& 용지방향_,
                    const std::string& h단_, const std::string& 파일명_, int se_, int 수수_, int 영수_, int 글통_) {
    builder::JobSpec spec;
    spec.pdfid = pdfid_;
    spec.단 = 단_;
    spec.fontz = fontz_;
    spec.시작페이지 = 시작페이지_;
    spec.끝페이지 = 끝페이지_;
    spec.미주 = 미주_;
    spec.용지크기 = 용지크기_;
    spec.용지방향 = 용지방향_;
    spec.h단 = h단_;
    spec.파일명 = 파일명_;
    spec.se = se_;
    spec.수수 = 수수_;
    spec.영수 = 영수_;
    spec.글통 = 글통_;
    spec.lite = g_is_lite_mode;
    spec.작업종류 = 작업종류;
    spec.test = test;
    spec.백실 = 백실;
    spec.자동실행 = 자동실행;
    spec.자동종료 = 자동종료;
    spec.c8 = c8;
    spec.g_토비토비완료 = g_토비토비완료;

    builder::PipelineParts parts = builder::engine_parts(hwp_factory);
    parts.convert = [this](const std::string& 소스, int 시작, int 끝, int 미, const std::string& 단x,
                           const std::string& 용지, int f, int s, int 수,
                           int 영) { return json변환(소스, 시작, 끝, 미, 단x, 용지, f, s, 수, 영); };
    parts.convert_image = [this](const std::string& 소스, int 시작, int 끝, int 미, const std::string& 단x,
                                 const std::string& 용지, int f, int s, int 수,
                                 int 영) { return json이미지변환(소스, 시작, 끝, 미, 단x, 용지, f, s, 수, 영).first; };
    parts.typeset = [this](hwp::HwpObject& h, const Text& text, const std::string& 단x, int f, int s, int 수, int 영) {
        main출력(h, text, 단x, f, s, 수, 영, U"글", 0);
    };
    SignalReporter reporter(*this);
    builder::JobPipeline(std::move(spec), std::move(parts), reporter).run();
}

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
