// Shading and red-ink removal on a synthetic 300-dpi A4 scan, side by side
// with the same algorithm in Python and OpenCV (scripts/bench_cleanup.py) in
// one run; target: ours at most 0.8 of the Python time. Also per page: the
// 300-dpi render of a PDF page, and the JPEG encoding with the PDF write.
//
//   scripts/bench.sh            (Release build, every benchmark)
//   build-release/bin/bench_cleanup
//
// Exits 1 when the outputs differ from Python's or the target is missed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "app/cleanup/page_ops.h"
#include "app/cleanup/page_sources.h"
#include "app/cleanup/pdf_writer.h"
#include "tests/support/synthetic_page.h"

using namespace tovi::cleanup;

namespace {

constexpr int kRuns = 15;

double median_ms(const std::function<void()>& work, int runs = kRuns) {
    work();  // warm-up
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

bool identical(const cv::Mat& ours, const std::string& theirs_path) {
    const cv::Mat theirs = cv::imread(theirs_path, cv::IMREAD_COLOR);
    return !theirs.empty() && theirs.size() == ours.size() && cv::norm(ours, theirs, cv::NORM_INF) == 0;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("tovi_bench_cleanup_" + std::to_string(::getpid()));
    fs::create_directories(work);
    const cv::Mat page = tovi::test::synthetic_scan_page(2480, 3508);
    const std::string input = (work / "page.png").string();
    cv::imwrite(input, page);

    cv::Mat shaded, red;
    const double ours = median_ms([&] {
        shaded = process_remove_background_shading(page, 210);
        red = process_remove_red_ink(page, 90);
    });

    const std::string cmd = "/usr/bin/python3 " TOVI_SOURCE_DIR "/scripts/bench_cleanup.py '" + input + "' '" +
                            work.string() + "' " + std::to_string(kRuns);
    double python = -1;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            if (std::sscanf(line, "python_ms %lf", &python) == 1) break;
        ::pclose(p);
    }
    const bool same =
        identical(shaded, (work / "python_shading.png").string()) && identical(red, (work / "python_red.png").string());

    std::printf("page: synthetic 300-dpi A4 scan, %dx%d px, %d runs (median)\n", page.cols, page.rows, kRuns);
    std::printf("shading + red-ink removal: C++ %.1f ms, Python+OpenCV %.1f ms\n", ours, python);
    const double ratio = python > 0 ? ours / python : -1;
    std::printf("ratio C++/Python: %.2f (target <= 0.80: %s); outputs identical: %s\n", ratio,
                ratio > 0 && ratio <= 0.8 ? "met" : "NOT met", same ? "yes" : "NO");

    // Per page: render, and JPEG + PDF write.
    const std::string pdf_in = (work / "a4.pdf").string();
    const EncodedPage source = encode_page(page);
    write_pdf(pdf_in, {&source});
    cv::Mat rendered;
    const double render =
        median_ms([&] { render_pdf_pages(pdf_in, {}, [&](cv::Mat m) { rendered = std::move(m); }); }, 5);
    EncodedPage encoded;
    const double jpeg = median_ms([&] { encoded = encode_page(page); }, 5);
    const std::string pdf_out = (work / "out.pdf").string();
    const double write = median_ms([&] { write_pdf(pdf_out, {&encoded}); }, 5);
    std::printf("per page: 300-dpi render %.1f ms (%dx%d), JPEG q90 %.1f ms (%zu bytes), PDF write %.1f ms\n", render,
                rendered.cols, rendered.rows, jpeg, encoded.jpeg.size(), write);
    fs::remove_all(work);
    return same && ratio > 0 && ratio <= 0.8 ? 0 : 1;
}
