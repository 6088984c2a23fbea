// The whole job pipeline on a synthetic 100-page, two-column result
// (equations, answer choices, endnote mode) without the download: layout
// analysis, Hangul start-up on the in-memory layer, the template, the early
// save, every group typed and the final save. Target: well under one second
// per job on one core.
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j8 --target bench_pipeline
//   taskset -c 0 build-release/bin/bench_pipeline

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/builder/hwpwork.h"
#include "engine/builder/job_pipeline.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "platform/hwp/memory/memory_factory.h"
#include "tests/support/synthetic_result.h"

using namespace tovi;
namespace fs = std::filesystem;

namespace {

class QuietReporter : public PipelineReporter {
public:
    std::string last;
    void result(const std::string& r, const std::string&, const std::string&, int) override { last = r; }
    void notice(const std::string&, const std::string&, const std::string&, int) override {}
    void progress(const std::string&, int) override {}
    bool ask_columns(const std::string&, int, int) override { return true; }
};

// The worker's layout analysis and typesetter over a document already parsed.
class ParsedConversion : public builder::JobConversion {
public:
    ParsedConversion(hwpwork& worker, const Json& doc) : worker_(worker), doc_(doc) {}
    result::Conversion convert(const builder::JobArgs& a, int 시작, int 끝) override {
        return worker_.json변환_문서(doc_, 시작, 끝, a.미주, a.단, a.fontz);
    }
    Text convert_image(const builder::JobArgs&, int, int) override { return Text(); }
    void typeset(hwp::HwpObject& h, const Text& text, const builder::JobArgs& a) override {
        worker_.main출력(h, text, a.단, a.fontz, a.se, a.수수, a.영수, U"글", 0);
    }
    int skipped_pieces() const override { return 0; }

private:
    hwpwork& worker_;
    const Json& doc_;
};

void BM_Pipeline100Pages(benchmark::State& state) {
    settings::Constants c;
    c.MATHPI = "img.example";
    HwpJobOptions o{.pdfid = "bench", .단 = "2", .fontz = 10, .미주 = 1, .용지크기 = "a4", .용지방향 = "세로"};
    o.수수 = 1;
    o.sp = 3;
    hwpwork worker(nullptr, o, Clients::from_settings(c, "", data_folder()));
    const Json doc = bench::make_document(100);
    hwp::MemoryHwpFactory factory;
    const fs::path out = fs::temp_directory_path() / ("tovi_bench_pipeline_" + std::to_string(::getpid()));

    JobFields fields = JobFields::from_options(o, false, "");
    fields.백실 = true;
    builder::JobArgs job_args;
    job_args.pdfid = "bench";
    job_args.단 = "2";
    job_args.시작페이지 = "1";
    job_args.끝페이지 = "100";
    job_args.미주 = 1;
    job_args.용지크기 = "a4";
    job_args.용지방향 = "세로";
    job_args.h단 = "2";
    job_args.파일명 = "합성 시험지.pdf";
    job_args.수수 = 1;
    fields.g_토비토비완료 = out.string();
    fs::create_directories(out);

    std::size_t bytes = 0;
    for (auto _ : state) {
        builder::PipelineParts parts = builder::engine_parts(&factory);
        ParsedConversion conversion(worker, doc);
        QuietReporter reporter;
        builder::JobPipeline pipeline(fields, job_args, std::move(parts), conversion, reporter);
        pipeline.run();
        if (reporter.last != "성공") state.SkipWithError(("job ended with " + reporter.last).c_str());
        state.PauseTiming();
        bytes = fs::file_size(pipeline.saved_path());
        fs::remove(pipeline.saved_path());
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
    fs::remove_all(out);
}
BENCHMARK(BM_Pipeline100Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
