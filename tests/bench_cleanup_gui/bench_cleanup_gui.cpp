// The previews' speed on the offscreen platform:
// - one slider step (operation, turn, rescale onto a 1000 x 700 canvas) on a
//   150-dpi A4 scan, for shading and red ink; target under 100 ms;
// - opening a preview over a 200-page PDF up to its first painted page;
// - listing the pages of a preview: 10,000 pages within 15 times 1,000 pages;
// - a page of 14400 x 14400 pt shown within the worker's 8000-px cap.
//
//   build-release/bin/bench_cleanup_gui
//
// Exits 1 when a gate fails.

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/cleanup_gui/interactive_canvas.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "tests/bench_support/gate.h"
#include "tests/bench_support/many_pages.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/synthetic_page.h"

using namespace tovi::cleanup;
using Clock = std::chrono::steady_clock;

namespace {

// The process's peak resident size so far.
long peak_kb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Median of `runs` slider steps, each ending with the canvas painted.
double slider_step_ms(ThresholdDialog& dlg, int low, int high, int runs = 15) {
    dlg.canvas()->resize(1000, 700);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        dlg.slider()->setValue(i % 2 ? low : high);
        dlg.canvas()->grab();
        ms.push_back(ms_since(t0));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const cv::Mat page = tovi::test::synthetic_scan_page(1240, 1754);
    CleanupOwner owner;
    owner.rotation_angles = RotationAngles{{0, 90}};  // every step also turns the page

    ShadingRemovalDialog shading(PreviewPages({{page, 0}}), "음영 제거 설정", &owner);
    const double shading_ms = slider_step_ms(shading, 180, 220);
    RedRemovalDialog red(PreviewPages({{page, 0}}), "빨강색 제거 설정", &owner);
    const double red_ms = slider_step_ms(red, 40, 100);
    std::printf("slider step on a 1240x1754 page turned 90, canvas 1000x700 (median of 15):\n");
    std::printf("  shading %.1f ms, red ink %.1f ms (target < 100 ms)\n", shading_ms, red_ms);

    namespace fs = std::filesystem;
    const fs::path pdf = fs::temp_directory_path() / ("tovi_bench_preview_" + std::to_string(::getpid()) + ".pdf");
    std::vector<tovi::test::PdfPageInput> pages(200, tovi::test::PdfPageInput{595, 842, "0 0 0 rg 50 50 400 600 re f"});
    tovi::test::write_test_pdf(pdf.string(), pages);
    const auto t0 = Clock::now();
    PreviewPages list = PreviewPages::from_files({pdf.string()});
    const double listed = ms_since(t0);
    ShadingRemovalDialog big(std::move(list), "음영 제거 설정", nullptr);
    big.canvas()->resize(1000, 700);
    big.canvas()->grab();
    const double first_paint = ms_since(t0);
    std::printf("200-page PDF: pages listed in %.1f ms, first page painted after %.1f ms\n", listed, first_paint);
    fs::remove(pdf);

    tovi::bench::Gates gates;
    gates.at_most("shading slider step", shading_ms, 100);
    gates.at_most("red-ink slider step", red_ms, 100);
    std::vector<double> listing;
    for (const int n : {1000, 10000}) {
        tovi::bench::write_many_pages(pdf.string(), n, {{595, 842, 0}, {842, 1191, 0}});
        std::vector<double> ms;
        for (int run = 0; run < 3; ++run) {
            const auto t = Clock::now();
            const PreviewPages many = PreviewPages::from_files({pdf.string()});
            ms.push_back(ms_since(t));
            if (many.count() != n)
                gates.fail("a preview of " + std::to_string(n) + " pages lists " + std::to_string(many.count()));
        }
        std::sort(ms.begin(), ms.end());
        listing.push_back(ms[1]);
        std::printf("preview pages listed: %d pages in %.1f ms\n", n, ms[1]);
    }
    fs::remove(pdf);
    gates.ratio_at_most("preview listing, 10,000 pages against 1,000", listing[1], listing[0], 15);

    // A page of 14400 x 14400 pt would be 30000 px square at 150 dpi; the
    // preview shows it within the worker's cap.
    tovi::test::write_test_pdf(pdf.string(), {{14400, 14400, "1 0 0 rg 0 0 7200 7200 re f"}});
    const long before_kb = peak_kb();
    const auto t1 = Clock::now();
    ShadingRemovalDialog huge(PreviewPages::from_files({pdf.string()}), "음영 제거 설정", nullptr);
    huge.canvas()->resize(1000, 700);
    huge.canvas()->grab();
    const QSize shown = huge.canvas()->image().size();
    std::printf("14400 x 14400 pt page: shown at %dx%d after %.0f ms, peak memory %.0f MB (%.0f MB before)\n",
                shown.width(), shown.height(), ms_since(t1), peak_kb() / 1024.0, before_kb / 1024.0);
    fs::remove(pdf);
    if (shown.isEmpty()) gates.fail("the huge page's preview shows no picture");
    gates.at_most("long side of the huge page's preview", std::max(shown.width(), shown.height()), 8000, "px");
    return gates.exit_code();
}
