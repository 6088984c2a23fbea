/*
 * Runs one clean-up worker to its end, blocking the calling thread, and turns its signals into a
 * printed line and an exit status. The handlers must be connected before start(), and their
 * results are read only after wait() returns.
 */
#include "tests/bench_cleanup/worker_peak.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <cstdio>

#include "app/cleanup/file_process_worker.h"

namespace tovi::bench {

int run_cleanup_worker(const std::string& pdf, const std::string& utility, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace tovi::cleanup;
    WorkerContext context;
    context.utility_folder = QString::fromStdString(utility);
    const QString path = QString::fromStdString(pdf);
    FileProcessWorker worker({{QFileInfo(path).fileName(), path}}, {{24, true}, {25, true}, {26, false}, {27, true}},
                             context);
    // Stays false unless finished reports success, so a run that only emits error returns 1.
    bool ok = false;
    QString message;
    QObject::connect(
        &worker, &FileProcessWorker::finished, &worker,
        [&](bool success, QString text) {
            ok = success;
            message = text;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &FileProcessWorker::error, &worker, [&](QString text) { message = text; }, Qt::DirectConnection);
    const auto t0 = std::chrono::steady_clock::now();
    worker.start();
    worker.wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %s (%.1f s)\n", ok ? "done" : "failed", qPrintable(message), seconds);
    return ok ? 0 : 1;
}

}  // namespace tovi::bench
