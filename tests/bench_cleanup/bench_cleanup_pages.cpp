// Peak memory of a clean-up run against its length: scans of 10, 60 and 300
// A4 pages at 300 dpi (each page one JPEG of a synthetic scan, numbered, so
// no two are alike), cleaned (red ink and shading) into one merged PDF, each
// run in a process of its own whose peak resident size the kernel reports.
// Gates: the 300-page run under 400 MB, and at most 100 MB above the 10-page
// run: the allocator settles over the first pages (by some tens of MB, more
// in some runs than others), then memory does not grow with them; holding
// the pages would take about 50 MB each.
//
//   build-release/bin/bench_cleanup_pages [--pages 10,60,300] [--keep FOLDER]
//                                         [--runner PROGRAM] [--cap-mb N]
//
// --keep writes the scans into FOLDER, or reuses those already there;
// --runner runs `PROGRAM --worker PDF UTILITY` in place of this program (a
// build of another commit); --cap-mb limits each run's address space, so a
// run that would take more fails instead of taking the machine's memory.
// Exits 1 when a gate fails.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/cleanup/pdf_stream.h"
#include "tests/bench_cleanup/worker_peak.h"
#include "tests/bench_support/gate.h"
#include "tests/support/synthetic_page.h"

namespace fs = std::filesystem;
using namespace tovi::cleanup;

namespace {

constexpr double kMaxPeakMb = 400;
constexpr double kMaxGrowthMb = 100;

std::string scan_path(const fs::path& folder, int pages) {
    return (folder / ("scan_" + std::to_string(pages) + ".pdf")).string();
}

// Writes the scans of every length in `lengths` that `folder` lacks, in one
// pass over the pages.
void write_scans(const fs::path& folder, const std::vector<int>& lengths) {
    struct Scan {
        int pages;
        int fd;
        std::unique_ptr<JpegPdfStream> pdf;
    };
    std::vector<Scan> scans;
    for (int n : lengths) {
        if (fs::exists(scan_path(folder, n))) continue;
        const std::string temp = scan_path(folder, n) + ".part";
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot write " + temp);
        scans.push_back({n, fd, std::make_unique<JpegPdfStream>(fd)});
    }
    if (scans.empty()) return;
    int most = 0;
    for (const auto& s : scans) most = std::max(most, s.pages);
    std::printf("writing scans of up to %d pages into %s\n", most, folder.c_str());
    const cv::Mat base = tovi::test::synthetic_scan_page(2480, 3508);
    for (int k = 0; k < most; ++k) {
        cv::Mat page = base.clone();
        cv::putText(page, "page " + std::to_string(k + 1), cv::Point(1700, 200), cv::FONT_HERSHEY_SIMPLEX, 3,
                    cv::Scalar(40, 40, 40), 6, cv::LINE_AA);
        const EncodedPage encoded = encode_page(page);
        for (auto& s : scans)
            if (k < s.pages) s.pdf->add_page(encoded);
    }
    for (auto& s : scans) {
        s.pdf->finish();
        ::close(s.fd);
        fs::rename(scan_path(folder, s.pages) + ".part", scan_path(folder, s.pages));
    }
}

struct RunResult {
    bool ok = false;
    double peak_mb = 0;
    double seconds = 0;
};

// Runs `program --worker pdf utility` and waits for it; its peak resident size.
RunResult run_child(const std::string& program, const std::string& pdf, const fs::path& utility, long cap_mb) {
    fs::remove_all(utility);
    fs::create_directories(utility);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        if (cap_mb > 0) {
            const rlimit cap{static_cast<rlim_t>(cap_mb) << 20, static_cast<rlim_t>(cap_mb) << 20};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        const std::string u = utility.string();
        ::execl(program.c_str(), program.c_str(), "--worker", pdf.c_str(), u.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return {};
    RunResult r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

std::vector<int> parse_lengths(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (const int n = std::atoi(part.c_str()); n > 0) out.push_back(n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--worker") == 0)
        return tovi::bench::run_cleanup_worker(argv[2], argv[3], argc, argv);

    std::vector<int> lengths = {10, 60, 300};
    std::string keep, runner = fs::canonical("/proc/self/exe").string();
    long cap_mb = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--pages") lengths = parse_lengths(argv[i + 1]);
        if (option == "--keep") keep = argv[i + 1];
        if (option == "--runner") runner = argv[i + 1];
        if (option == "--cap-mb") cap_mb = std::atol(argv[i + 1]);
    }
    const fs::path work = fs::temp_directory_path() / ("tovi_bench_pages_" + std::to_string(::getpid()));
    const fs::path scans = keep.empty() ? work / "scans" : fs::path(keep);
    fs::create_directories(scans);
    write_scans(scans, lengths);

    tovi::bench::Gates gates;
    std::map<int, RunResult> runs;
    std::printf("clean-up runs (red ink and shading, one merged PDF), one process each:\n");
    for (int n : lengths) {
        const RunResult r = run_child(runner, scan_path(scans, n), work / "utility", cap_mb);
        runs[n] = r;
        std::printf("  %4d pages: peak %.0f MB, %.1f s (%.2f s a page)%s\n", n, r.peak_mb, r.seconds, r.seconds / n,
                    r.ok ? "" : "  -- the run FAILED");
        if (!r.ok) gates.fail("the " + std::to_string(n) + "-page run did not succeed");
    }
    if (runs.count(300) && runs[300].ok) gates.at_most("peak memory, 300 pages", runs[300].peak_mb, kMaxPeakMb, "MB");
    if (runs.count(300) && runs.count(10) && runs[300].ok && runs[10].ok)
        gates.at_most("peak memory, 300 pages above 10 pages", runs[300].peak_mb - runs[10].peak_mb, kMaxGrowthMb,
                      "MB");
    std::error_code ec;
    fs::remove_all(work, ec);
    return gates.exit_code();
}
