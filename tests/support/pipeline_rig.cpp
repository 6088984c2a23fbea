/*
 * Runs a whole job against in-memory parts, so that a test can change one field, run the job and
 * look at what came out. The constructor fills in the job; parts() bundles the rig's factory,
 * registration, save, counter, date and folders, and run() hands them to a new pipeline, with the
 * rig itself as the conversion and its reporter as the listener. The functions in the parts hold a
 * pointer to the rig, so the rig must outlive them.
 */
#include "tests/support/pipeline_rig.h"

#include "engine/services/safe_save.h"
#include "tests/support/hwp_support.h"

namespace tovi::test {

namespace fs = std::filesystem;

std::vector<std::string> RecordingReporter::outcome() const {
    std::vector<std::string> out;
    // Only a match at position 0 drops an event, so a notice that merely mentions progress is
    // kept.
    for (const auto& e : events)
        if (e.rfind("progress ", 0) != 0) out.push_back(e);
    return out;
}

builder::Registration FakeRegistration::parts() {
    return {[this] {
                ++calls;
                return registers ? std::pair<bool, std::string>{true, "/opt/hnc/Hwp.exe"}
                                 : std::pair<bool, std::string>{false, reason};
            },
            [this] { return exe; }, "https://help.example/com"};
}

PipelineRig::PipelineRig() {
    fs::create_directories(home());
    fs::create_directories(temp());
    // The row, the id and the file name below must equal the reporter's defaults, since its
    // check() compares them on each report.
    fields.행수 = 7;
    args.pdfid = "job-1";
    args.단 = "2";
    args.fontz = 10;
    args.시작페이지 = "1";
    args.끝페이지 = "2";
    args.용지크기 = "a4";
    args.용지방향 = "세로";
    args.h단 = "2";
    args.파일명 = "중간고사.pdf";
    fields.백실 = false;
    fields.자동실행 = false;
    fields.자동종료 = false;
    set_groups({"첫째 문제", "둘째 문제", "셋째 문제"});
}

void PipelineRig::set_groups(const std::vector<std::string>& texts) {
    groups.clear();
    // Three texts get the keys 101001, 101002 and 101003, each with a list of one group.
    long long key = 101001;
    for (const auto& t : texts) {
        text_group g;
        g.text = u32(t);
        groups.push_back({key++, {g}});
    }
}

result::Conversion PipelineRig::convert(const builder::JobArgs&, int, int) {
    if (conversion_fails) throw result::ConversionError("결과 파일을 받지 못했습니다 (HTTP 404)");
    return {groups, 예측단};
}

Text PipelineRig::convert_image(const builder::JobArgs&, int, int) {
    if (conversion_fails) throw result::ConversionError("결과 파일을 받지 못했습니다 (HTTP 404)");
    return image_text;
}

void PipelineRig::typeset(hwp::HwpObject& h, const Text& text, const builder::JobArgs&) {
    ++typeset_calls;
    const std::string t = u8(text);
    if (t.rfind("FAIL", 0) == 0) {
        // The rest is typed before the throw, so "FAILabc" leaves "abc" in the document when the
        // error reaches the pipeline.
        test::type(h, t.substr(4));
        throw hwp::HwpError("그룹 안에서 실패");
    }
    test::type(h, t);
}

builder::PipelineParts PipelineRig::parts() {
    builder::PipelineParts p;
    p.factory = &factory;
    p.registration = registration.parts();
    p.resource_path = [](const std::string& r) { return (fs::path(TOVI_SOURCE_DIR) / "data" / r).string(); };
    p.save = [this](hwp::HwpObject& h, const std::string& path) -> std::optional<std::string> {
        if (save_override_gives_nothing && path.find(*save_override_gives_nothing) != std::string::npos)
            return std::nullopt;
        return safe_hwp_save(h, path);
    };
    // The first function counts up and returns the new value, 1 on a fresh rig; the second reads
    // without counting.
    p.counter = {[this] { return ++counter; }, [this] { return counter.load(); }};
    p.today = [] { return std::string("2026-12-15"); };
    p.folders = {home(), temp()};
    return p;
}

std::string PipelineRig::run() {
    builder::JobPipeline pipeline(fields, args, parts(), *this, reporter);
    pipeline.run();
    return pipeline.saved_path();
}

const hwp::mem::Document& PipelineRig::document() const {
    const auto docs = factory.documents();
    if (docs.empty()) throw std::runtime_error("no automation object was made");
    return *docs.back();
}

std::string PipelineRig::reopened(const std::string& path) const {
    // A second object reads the file, so the dump shows what was saved and not what the typing
    // object holds in memory.
    hwp::MemoryHwp again;
    if (!again.Open(path, "HWP", "")) return "(not opened)";
    return test::dump(again.document());
}

int PipelineRig::journal_count(const std::string& prefix) const {
    return static_cast<int>(journal->lines_starting(prefix).size());
}

}  // namespace tovi::test
