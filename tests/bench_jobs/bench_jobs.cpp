// The jobs area's own GUI-thread work, network aside: refilling the job
// table's 15 rows from a gateway answer, and the time estimate of a 20 MB
// result. Gate: each under 100 ms.
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j4 --target bench_jobs
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_jobs

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include "app/mainwin/jobs_text.h"
#include "app/mainwin/load_steps.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/bench_support/benchmark_gate.h"
#include "tests/support/clients.h"

using tovi::app::Json;

namespace {

// Varies the rows by index: every third one, from row 0, is an image job (5 of 15), and the odd
// ones carry the finished mark (7 of 15) while the rest leave that field empty. Serial numbers
// fall from 100 to 86.
Json fifteen_rows() {
    Json rows = Json::array();
    for (int i = 0; i < 15; ++i)
        rows.push_back({{"일련", 100 - i},
                        {"id", "demo"},
                        {"회원고유번호", 1001},
                        {"pdfid", "bench-" + std::to_string(i)},
                        {"단", "2"},
                        {"파일명", "모의고사 " + std::to_string(i) + ".pdf"},
                        {"작업일", "2026-03-01"},
                        {"작업종류", i % 3 ? "pdf" : "이미지"},
                        {"페이지", 12},
                        {"포인트", 1234},
                        {"작업용량", 123456 + i},
                        {"오류", i % 2 ? "완료" : ""}});
    return rows;
}

void BM_RefillFifteenRows(benchmark::State& state) {
    // The gateway is given the rows up front, so the refill is measured without a network.
    auto gateway = std::make_shared<tovi::test::RecordingGateway>(fifteen_rows());
    tovi::app::WindowClass window(nullptr, nullptr, tovi::test::with_gateway(tovi::test::offline_clients(), gateway));
    // The session carries the same id and member number as the rows and the tablere() call, so all
    // three must be changed together.
    tovi::app::session().id = QStringLiteral("demo");
    tovi::app::session().고유번호 = 1001;
    for (auto _ : state) {
        window.tablere(QStringLiteral("demo"), 1001, 0, 0);
        benchmark::DoNotOptimize(window.w<QTableWidget>(QStringLiteral("tableWidget"))->rowCount());
    }
}
BENCHMARK(BM_RefillFifteenRows)->Unit(benchmark::kMillisecond);

// A result of about 20 MB: pages of OCR lines with Korean text and LaTeX.
Json twenty_mb_result() {
    Json doc = {{"pages", Json::array()}};
    const std::string line = "다음 식의 값을 구하시오. \\( \\frac{x^{2}+1}{x-1} = \\sqrt{3} \\) 단, x>1";
    size_t size = 0;
    int page = 0;
    while (size < 20u * 1024 * 1024) {
        Json lines = Json::array();
        for (int i = 0; i < 200; ++i) {
            lines.push_back({{"type", "text"},
                             {"text", line},
                             {"region", {{"top_left_x", i}, {"top_left_y", i * 10}, {"width", 900}, {"height", 40}}},
                             {"font_size", 11.5},
                             {"confidence", 0.98}});
            // Estimates the serialized size instead of dumping the document each time: the line is
            // 80 bytes in UTF-8, plus 120 for the JSON around it. A page of 200 lines thus adds
            // 40,000, and the loop stops after 525 pages, at 21,000,000. The limit is tested only
            // between pages, so the last page is always complete.
            size += line.size() + 120;
        }
        doc["pages"].push_back({{"page", ++page}, {"page_width", 1654}, {"lines", lines}});
    }
    return doc;
}

void BM_EstimateTwentyMegabytes(benchmark::State& state) {
    const Json doc = twenty_mb_result();
    // Dumped from the same document and outside the loop, so the two arguments agree and neither
    // building nor serializing is timed.
    const std::string raw = doc.dump();
    for (auto _ : state) {
        auto text = tovi::app::jobs::estimate_text(doc, raw, 1, 0);
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = static_cast<double>(tovi::app::jobs::estimate_length(raw));
    // Uses the real length of the dump, not the running estimate that ended the generation.
    state.counters["MB"] = static_cast<double>(raw.size()) / (1024.0 * 1024.0);
    state.counters["pages"] = static_cast<double>(doc["pages"].size());
}
BENCHMARK(BM_EstimateTwentyMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since one of them creates a window and Qt widgets need
    // an application object. It also takes the options Qt recognises out of argc and argv before
    // the benchmark flags are read.
    QApplication app(argc, argv);
    return tovi::bench::run_gated(argc, argv, [](const tovi::bench::Figures& f, tovi::bench::Gates& g) {
        // A benchmark that was filtered out has no figure, and its limit is then skipped.
        if (auto ms = f.ms("BM_RefillFifteenRows")) g.at_most("job table refilled", *ms, 100);
        if (auto ms = f.ms("BM_EstimateTwentyMegabytes")) g.at_most("estimate of a 20 MB result", *ms, 100);
    });
}
