// Whole conversion jobs on a two-column exam of 25 to 200 pages (exam_content.h):
// the result file read from disk, layout analysis, Hangul start-up on the
// in-memory layer, the template, the early save, every group typed and the
// final save as HWP 5.0.
//
// Gates (this run, Release, one core):
//   - the 100-page job under one second (median of the repetitions);
//   - the 200-page job within 2.2 times the 100-page one (linear), from
//     BM_Linearity: rounds of a 100-page job, the 200-page job and the
//     100-page job again, each round's 200-page time against the mean of
//     its two 100-page times, the median round. The machine's speed here
//     changes by half for seconds at a time; within a round it falls on
//     both sizes alike.
//
//   taskset -c 0 build-release/bin/bench_pipeline
//
// The other modes make the inputs and run one job as a whole process, for
// scripts/bench.sh to time against another converter:
//   bench_pipeline result PAGES FILE.json     the exam's OCR result
//   bench_pipeline markdown PAGES FILE.md     the same content as markdown
//   bench_pipeline convert FILE.json FOLDER   one job; the document goes into FOLDER
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builder/hwpwork.h"
#include "engine/builder/job_pipeline.h"
#include "engine/core/json.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "platform/hwp/memory/memory_factory.h"
#include "tests/bench_pipeline/exam_content.h"
#include "tests/bench_support/benchmark_gate.h"
#include "tests/bench_support/default_flags.h"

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

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The member's choices of a two-column A4 exam with endnotes, and the
// spacing table the window always hands over (a thin space after "&" and
// around an equation).
HwpJobOptions job_options() {
    HwpJobOptions o{.pdfid = "bench", .단 = "2", .fontz = 10, .미주 = 1, .용지크기 = "a4", .용지방향 = "세로"};
    o.수수 = 1;
    o.sp = 3;
    SpacingTable spacing;
    for (const char* k : {",", "#", "&", "(", ")", "{", "}", "[", "]", "m(", "m)", "|", "math"})
        for (const char* side : {"1", "2"}) spacing[std::string(k) + side] = "";
    spacing["&1"] = spacing["math1"] = "`";
    o.띄 = spacing;
    return o;
}

// The worker's layout analysis of the result file, read from disk when the
// job asks for it, and its typesetter.
class ResultFileConversion : public builder::JobConversion {
public:
    ResultFileConversion(hwpwork& worker, const fs::path& result) : worker_(worker), result_(result) {}
    result::Conversion convert(const builder::JobArgs& a, int 시작, int 끝) override {
        return worker_.json변환_문서(parse_json(read_file(result_)), 시작, 끝, a.미주, a.단, a.fontz);
    }
    Text convert_image(const builder::JobArgs&, int, int) override { return Text(); }
    void typeset(hwp::HwpObject& h, const Text& text, const builder::JobArgs& a) override {
        worker_.main출력(h, text, a.단, a.fontz, a.se, a.수수, a.영수, U"글", 0);
    }
    int skipped_pieces() const override { return 0; }

private:
    hwpwork& worker_;
    fs::path result_;
};

// One conversion job of the result file `result` of `pages` pages; the
// document is saved into `folder`. Returns the saved path, or "" with the
// outcome in `outcome` when the job did not succeed.
class Job {
public:
    Job() : options_(job_options()), worker_(nullptr, options_, clients()) {}

    std::string run(const fs::path& result, int pages, const fs::path& folder, std::string& outcome) {
        JobFields fields = JobFields::from_options(options_, false, "");
        fields.백실 = true;
        fields.g_토비토비완료 = folder.string();
        builder::JobArgs args;
        args.pdfid = "bench";
        args.단 = "2";
        args.시작페이지 = "1";
        args.끝페이지 = std::to_string(pages);
        args.미주 = 1;
        args.용지크기 = "a4";
        args.용지방향 = "세로";
        args.h단 = "2";
        args.파일명 = "모의고사.pdf";
        args.수수 = 1;
        builder::PipelineParts parts = builder::engine_parts(&factory_);
        ResultFileConversion conversion(worker_, result);
        QuietReporter reporter;
        builder::JobPipeline pipeline(fields, args, std::move(parts), conversion, reporter);
        pipeline.run();
        outcome = reporter.last;
        return reporter.last == "성공" ? pipeline.saved_path() : std::string();
    }

private:
    static Clients clients() {
        settings::Constants c;
        c.MATHPI = "img.example";
        return Clients::from_settings(c, "", data_folder());
    }
    HwpJobOptions options_;
    hwpwork worker_;
    hwp::MemoryHwpFactory factory_;
};

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tovi_bench_pipeline_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The exam's result file of `pages` pages, written once per run.
fs::path exam_file(int pages) {
    const fs::path result = scratch() / ("exam_" + std::to_string(pages) + ".json");
    if (!fs::exists(result)) write_file(result, bench::exam_result(pages).dump());
    return result;
}

void BM_Job(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const fs::path result = exam_file(pages);
    const fs::path out = scratch() / "out";
    fs::create_directories(out);
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        // A worker of its own, as every job has.
        std::string outcome;
        const std::string saved = Job().run(result, pages, out, outcome);
        state.PauseTiming();
        if (saved.empty()) {
            state.SkipWithError(("job ended with " + outcome).c_str());
            break;
        }
        bytes = fs::file_size(saved);
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Job)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Linearity(benchmark::State& state) {
    const fs::path out = scratch() / "linearity";
    const auto job_ms = [&](int pages) {
        const fs::path result = exam_file(pages);
        fs::remove_all(out);
        fs::create_directories(out);
        std::string outcome;
        const auto start = std::chrono::steady_clock::now();
        const bool saved = !Job().run(result, pages, out, outcome).empty();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!saved) state.SkipWithError(("job ended with " + outcome).c_str());
        return saved ? ms : -1.0;
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const double first = job_ms(100), twice = job_ms(200), again = job_ms(100);
        if (first < 0 || twice < 0 || again < 0) break;
        ratios.push_back(twice / ((first + again) / 2));
    }
    fs::remove_all(out);
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_Linearity)->Iterations(5)->Repetitions(1)->Unit(benchmark::kMillisecond);

int usage() {
    std::fprintf(stderr,
                 "usage: bench_pipeline [benchmark flags]\n"
                 "       bench_pipeline result PAGES FILE.json | markdown PAGES FILE.md | convert FILE.json FOLDER\n");
    return 2;
}

int pages_of(const Json& result) { return static_cast<int>(result.at("pages").size()); }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "result" || mode == "markdown") {
            if (argc != 4) return usage();
            const int pages = std::stoi(argv[2]);
            write_file(argv[3], mode == "result" ? bench::exam_result(pages).dump() : bench::exam_markdown(pages));
            return 0;
        }
        if (mode == "convert") {
            if (argc != 4) return usage();
            fs::create_directories(argv[3]);
            std::string outcome;
            const std::string saved = Job().run(argv[2], pages_of(parse_json(read_file(argv[2]))), argv[3], outcome);
            if (saved.empty()) {
                std::fprintf(stderr, "bench_pipeline: the job ended with %s\n", outcome.c_str());
                return 1;
            }
            std::printf("%s\n", saved.c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pipeline: %s\n", e.what());
        return 1;
    }
    if (!mode.empty() && mode.rfind("--", 0) != 0) return usage();

    bench::DefaultFlags flags(argc, argv, {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"});
    const int status = bench::run_gated(flags.argc(), flags.argv(), [](const bench::Figures& f, bench::Gates& g) {
        const auto hundred = f.ms("BM_Job/100/iterations:1");
        if (hundred) g.at_most("100-page job", *hundred, 1000);
        if (const auto ratio = f.counter("BM_Linearity/iterations:5/repeats:1", "ratio"))
            g.at_most("200-page job against the 100-page ones beside it (median round)", *ratio, 2.2, "times");
    });
    fs::remove_all(scratch());
    return status;
}
