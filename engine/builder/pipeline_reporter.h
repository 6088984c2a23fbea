#pragma once
// What a job pipeline reports while it runs. The conversion worker implements
// it by emitting its signals (relu, relu2, wopr, request_column_choice) with
// the job's file name, id and row added; tests record the calls.
//
// Every call comes from the pipeline's thread.

#include <string>

namespace tovi::builder {

class PipelineReporter {
public:
    virtual ~PipelineReporter() = default;
    // The job's outcome: "성공", "실패" or "단" (relu).
    virtual void result(const std::string& 결과) = 0;
    // A message for the member: "안내", "오류" or "경고" with its text (relu2).
    virtual void notice(const std::string& kind, const std::string& text) = 0;
    // Progress before a group, such as "33%" (wopr).
    virtual void progress(const std::string& pr) = 0;
    // The column-count notice (request_column_choice) and the wait for its
    // answer; true when the job is to go on. Blocks the pipeline's thread.
    virtual bool column_question(int 단, long long 예측단) = 0;
    // After the final outcome: the worker's thread may end its event loops.
    virtual void finish() {}
};

}  // namespace tovi::builder
