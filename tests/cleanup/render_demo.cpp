// Writes the synthetic scan page before and after each removal as PNG files
// into the folder given, to be looked at by eye, and runs the clean-up worker
// on it (red ink and shading, landscape and portrait copies, one merged PDF)
// with the utility folder inside that folder.

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/file_process_worker.h"
#include "app/cleanup/page_ops.h"
#include "tests/support/synthetic_page.h"

// Returns 2 for wrong arguments, 1 when a PNG cannot be written or the worker reports failure, and
// 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    tovi::test::SyntheticLayout layout;
    const cv::Mat page = tovi::test::synthetic_scan_page(1240, 1754, &layout);
    using namespace tovi::cleanup;
    const cv::Mat red = process_remove_red_ink(page, 90);
    const cv::Mat shading = process_remove_background_shading(page, 210);
    // The block is placed where the layout says the handwriting was drawn, so no detection is
    // needed. Its id 0 matches the {0} passed to the removal.
    const TextBlock note{
        0, layout.handwriting.x, layout.handwriting.y, layout.handwriting.width, layout.handwriting.height, 0.2};
    const cv::Mat hand = _apply_handwriting_removal(page, {note}, {0});
    // The steps are chained: red ink first, then shading on that result, then handwriting. The
    // single-step pictures each start from the untouched page.
    const cv::Mat all = _apply_handwriting_removal(process_remove_background_shading(red, 210), {note}, {0});
    const std::pair<const char*, const cv::Mat*> files[] = {{"0_before.png", &page},
                                                            {"1_red_ink.png", &red},
                                                            {"2_shading.png", &shading},
                                                            {"3_handwriting.png", &hand},
                                                            {"4_all.png", &all}};
    for (const auto& [name, image] : files) {
        if (!cv::imwrite((out / name).string(), *image)) return 1;
        std::printf("%s\n", (out / name).c_str());
    }

    cv::Mat landscape;
    cv::rotate(page, landscape, cv::ROTATE_90_CLOCKWISE);
    // The worker is given paths, so both scans must be on disk before it starts.
    cv::imwrite((out / "scan.png").string(), page);
    cv::imwrite((out / "scan_wide.png").string(), landscape);
    WorkerContext context;
    context.utility_folder = QString::fromStdString(out.string());
    FileProcessWorker worker({{"scan.png", QString::fromStdString((out / "scan.png").string())},
                              {"scan_wide.png", QString::fromStdString((out / "scan_wide.png").string())}},
                             {{24, true}, {25, true}, {26, false}, {27, true}}, context);
    // Stays a failure unless finished arrives with ok set.
    int status = 1;
    // The main thread blocks in wait() and runs no event loop, so a queued slot would not be
    // called in time. A direct connection runs the lambda in the thread that emits the signal.
    QObject::connect(
        &worker, &FileProcessWorker::finished, &worker,
        [&](bool ok, QString message) {
            std::printf("%s: %s\n", ok ? "ok" : "not ok", qPrintable(message));
            status = ok ? 0 : 1;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &FileProcessWorker::error, &worker,
        [&](QString message) { std::printf("error: %s\n", qPrintable(message)); }, Qt::DirectConnection);
    worker.start();
    // Joins the thread, so status is no longer being written when it is returned.
    worker.wait();
    return status;
}
