#pragma once
// A job pipeline on the in-memory automation layer, for tests: a recording
// reporter, a factory with journal and fault plan, folders of its own, a
// counter of its own and a fixed date. The conversion and the typesetter are
// the test's: by default a conversion gives `groups` and the typesetter types
// each group's text (a text starting "FAIL" types up to that word and then
// fails).

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/builder/job_pipeline.h"
#include "platform/hwp/memory/memory_factory.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/test_env.h"

namespace tovi::test {

// Records the reports; every one must carry the job's file name, id and row.
class RecordingReporter : public PipelineReporter {
public:
    std::vector<std::string> events;  // "result 성공", "notice 경고: ...", "progress 0%", "question 2 0"
    std::vector<std::string> progress_texts;
    bool answer = true;  // what the column question answers
    std::string 파일명 = "중간고사.pdf", pdfid = "job-1";
    int 행수 = 7;

    void result(const std::string& r, const std::string& f, const std::string& id, int row) override {
        check(f, id, row);
        events.push_back("result " + r);
    }
    void notice(const std::string& kind, const std::string& text, const std::string& id, int row) override {
        check(파일명, id, row);
        events.push_back("notice " + kind + ": " + text);
    }
    void progress(const std::string& pr, int row) override {
        check(파일명, pdfid, row);
        events.push_back("progress " + pr);
        progress_texts.push_back(pr);
    }
    bool ask_columns(const std::string& f, int 단, int 예측단) override {
        check(f, pdfid, 행수);
        events.push_back("question " + std::to_string(단) + " " + std::to_string(예측단));
        return answer;
    }
    void check(const std::string& f, const std::string& id, int row) const {
        EXPECT_EQ(f, 파일명);
        EXPECT_EQ(id, pdfid);
        EXPECT_EQ(row, 행수);
    }
    // Events without the progress lines.
    std::vector<std::string> outcome() const;
};

// Fake registration: answers with `registers` and counts the calls.
struct FakeRegistration {
    bool registers = true;
    std::string reason = "COM 등록 실행 실패 (코드: 5)";
    std::optional<std::string> exe = "/opt/hnc/Hwp.exe";
    int calls = 0;
    builder::Registration parts();
};

class PipelineRig : public builder::JobConversion {
public:
    PipelineRig();

    std::shared_ptr<hwp::Journal> journal = std::make_shared<hwp::Journal>();
    std::shared_ptr<hwp::FaultPlan> faults = std::make_shared<hwp::FaultPlan>();
    hwp::MemoryHwpFactory factory{hwp::Probe{journal, faults}, true};
    FakeRegistration registration;
    RecordingReporter reporter;
    TempDir root;
    std::atomic<long long> counter{0};
    JobFields fields;
    builder::JobArgs args;
    result::GroupList groups;
    long long 예측단 = 1;
    bool conversion_fails = false;
    Text image_text = U"그림 문제";
    int typeset_calls = 0;
    std::function<int()> skipped;                            // the typesetter's skipped runs and pictures
    std::optional<std::string> save_override_gives_nothing;  // set: save gives nothing for paths containing it

    std::filesystem::path home() const { return root.path() / "home"; }
    std::filesystem::path temp() const { return root.path() / "tmp"; }
    std::filesystem::path setting() const { return root.path() / "설정폴더"; }

    // Groups of these texts, one per entry.
    void set_groups(const std::vector<std::string>& texts);
    builder::PipelineParts parts();
    // The test's conversion and typesetter: `groups` (or `image_text`), or a
    // ConversionError when `conversion_fails`; each group's text typed as it
    // is, and one starting with "FAIL" typed without it and then failing.
    result::Conversion convert(const builder::JobArgs& args, int 시작, int 끝) override;
    Text convert_image(const builder::JobArgs& args, int 시작, int 끝) override;
    void typeset(hwp::HwpObject& hwp, const Text& text, const builder::JobArgs& args) override;
    int skipped_pieces() const override { return skipped ? skipped() : 0; }
    // The start-up's notices into the reporter.
    builder::Notice notice() {
        return [this](const std::string& k, const std::string& t) { reporter.notice(k, t, args.pdfid, fields.행수); };
    }
    // Runs the job; the saved path it reports ("" when none).
    std::string run();
    // The document the job typed (the last object made).
    const hwp::mem::Document& document() const;
    // The saved file opened again through the layer, as hwp_test_util's dump().
    std::string reopened(const std::string& path) const;
    int journal_count(const std::string& prefix) const;
};

}  // namespace tovi::test
