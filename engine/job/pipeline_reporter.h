#pragma once
// How the job pipeline reports to whoever runs it.
//
// `hwpwork` implements it by emitting its signals (relu, relu2, wopr,
// request_column_choice) and by its column wait; pipeline tests use a
// recording reporter. Every call comes from the pipeline's thread.

#include <string>

namespace tovi {

class PipelineReporter {
public:
    virtual ~PipelineReporter() = default;

    // The job's outcome ("성공", "실패", "단"), emitted before the closing step.
    virtual void result(const std::string& 결과, const std::string& 파일명, const std::string& pdfid, int 행수) = 0;
    // A notice for the member: "오류", "경고", "안내" with its text.
    virtual void notice(const std::string& 결과, const std::string& 오류정보, const std::string& pdfid, int 행수) = 0;
    // A progress text such as "40%".
    virtual void progress(const std::string& pr, int 행수) = 0;
    // The column question: asks the owner about the predicted column count
    // and waits for the answer (no time-out; the thread's quit also ends the
    // wait). True when the job goes on.
    virtual bool ask_columns(const std::string& 파일명, int 단, int 예측단) = 0;
};

}  // namespace tovi
