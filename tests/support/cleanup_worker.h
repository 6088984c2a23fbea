/*
 * Drives one worker thread from start to end inside a single blocking call and returns its signals
 * as plain data a test can compare. Direct connections run the recording lambdas in whichever
 * thread emits, a mutex guards the three lists, and the result is handed back only after wait()
 * has returned.
 */
#pragma once
// Runs a FileProcessWorker to its end and keeps what it reported.

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/cleanup/file_process_worker.h"

namespace tovi::test {

struct WorkerRun {
    std::vector<std::pair<int, std::string>> progress;
    std::vector<std::pair<bool, std::string>> finished;
    std::vector<std::string> errors;
    // Set by QThread's own finished signal, apart from the worker's finished(ok, message) kept
    // above.
    bool thread_ended = false;
};

// `setup` gets the worker before it starts (records, stop hooks).
inline WorkerRun run_worker(
    const std::vector<std::string>& paths, QMap<int, bool> options, cleanup::WorkerContext context,
    const std::function<void(cleanup::FileProcessWorker&)>& setup = {},
    const std::function<void(cleanup::FileProcessWorker&, int percent, const std::string&)>& on_progress = {}) {
    QList<QPair<QString, QString>> files;
    for (const auto& p : paths) {
        const QString path = QString::fromStdString(p);
        files.append({QFileInfo(path).fileName(), path});
    }
    cleanup::FileProcessWorker worker(files, options, std::move(context));
    WorkerRun run;
    std::mutex m;
    // The caller blocks in wait() and runs no event loop, so a queued call to the worker object,
    // which belongs to the caller's thread, would not arrive before the return.
    QObject::connect(
        &worker, &cleanup::FileProcessWorker::progress, &worker,
        [&](int percent, QString message) {
            {
                std::lock_guard<std::mutex> lock(m);
                run.progress.emplace_back(percent, message.toStdString());
            }
            // Called after the lock is released: a callback that makes the worker emit another
            // recorded signal directly would otherwise lock the same non-recursive mutex twice.
            if (on_progress) on_progress(worker, percent, message.toStdString());
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &cleanup::FileProcessWorker::finished, &worker,
        [&](bool ok, QString message) {
            std::lock_guard<std::mutex> lock(m);
            run.finished.emplace_back(ok, message.toStdString());
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &cleanup::FileProcessWorker::error, &worker,
        [&](QString message) {
            std::lock_guard<std::mutex> lock(m);
            run.errors.push_back(message.toStdString());
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &QThread::finished, &worker, [&] { run.thread_ended = true; }, Qt::DirectConnection);
    if (setup) setup(worker);
    worker.start();
    worker.wait();
    return run;
}

// Names of the files in `dir`, sorted.
inline std::vector<std::string> files_in(const QString& dir) {
    std::vector<std::string> out;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out.push_back(name.toStdString());
    return out;
}

}  // namespace tovi::test
