#pragma once
// FileProcessWorker: the clean-up tab's worker thread. It turns the listed
// PDFs and pictures into page images, cleans every page (rotation, red ink,
// shading, handwriting, in that order, with that page's settings) and writes
// the result as A4 PDFs into the folder "토비토비유틸" of the member's utility
// folder: one merged PDF (option 27) or one per file.
//
// Threads: created, given its records and connected on the GUI thread, then
// started; run() and every step run on the worker's own thread and touch only
// the worker's own copies. stop() may be called from any thread; it is
// honoured between files. Exactly one of `finished` and `error` is emitted per
// run; the thread's own end is QThread::finished(). A worker runs once.
//
// Pages stream: each page is rendered (or loaded), cleaned, encoded and
// written to its output PDF before the next one is rendered, so memory holds
// one page whatever the length of the run. A step that fails on a page makes
// its file start again without that step, the pages written for the file cut
// off first, so the whole file goes on as it was before the step.
//
// Output files are written into partial files in the output folder as the
// pages come and get the first free name only when whole (output_file.h):
// nothing existing, a link included, is ever replaced, deleted or written
// through, and a run that stops leaves nothing. Partial files that killed
// runs left there go when the next run starts.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/cleanup_records.h"
#include "app/cleanup/vision_client.h"

namespace tovi::cleanup {

// What the worker needs from its surroundings.
struct WorkerContext {
    QString utility_folder;  // the member's utility folder; output goes into its "토비토비유틸"
    VisionSettings vision;   // for pages that need a fresh detection
    // Text-block detection of one page; empty: the Vision client with `vision`.
    std::function<Detection(const cv::Mat& page)> detect;
    // Local time for the merged file's name; empty: the clock.
    std::function<QDateTime()> clock;
};

class FileProcessWorker : public QThread {
    Q_OBJECT
public:
    // A page image with its clean-up page number.
    struct Page {
        cv::Mat image;
        int number = 0;
    };
    // An output PDF on its way into the output folder (file_process_worker.cpp).
    class Output;

    // `file_list`: (file name, full path) in list order. `checkbox_values`:
    // 24 shading, 25 red ink, 26 handwriting, 27 one merged PDF.
    FileProcessWorker(QList<QPair<QString, QString>> file_list, QMap<int, bool> checkbox_values, WorkerContext context,
                      QObject* parent = nullptr);

    // The records of the previews; set before start().
    void set_shading_config(std::optional<ShadingConfig> config) { shading_config_ = std::move(config); }
    void set_red_config(std::optional<RedConfig> config) { red_config_ = std::move(config); }
    void set_handwriting_config(std::optional<HandwritingConfig> config) { handwriting_config_ = std::move(config); }
    void set_rotation_angles(RotationAngles angles) { rotation_angles_ = std::move(angles); }

    // Asks the run to end before its next file.
    void stop() { is_running_.store(false); }
    bool is_running() const { return is_running_.load(); }

    // "<utility folder>/토비토비유틸".
    QString output_dir() const { return output_dir_; }

    // "통합_" + n + "개_" + removals + "_" + yyyyMMdd_HHmmss + ".pdf".
    QString generate_merged_filename() const;

signals:
    void progress(int percent, QString message);
    void finished(bool success, QString message);
    void error(QString message);

protected:
    void run() override;

private:
    enum class Step { red, shading, handwriting };
    // Thrown by a step whose page failed; the failure is logged already.
    struct StepFailed {
        Step step;
    };

    // Cleans the file's pages and writes them to `out`, created on the first
    // page; returns the number of pages written (0: the file failed).
    int process_file(const QString& file_path, const QString& file_name, std::unique_ptr<Output>& out);
    // Hands the file's page images to `on_page` one by one, in order.
    void convert_to_images(const QString& file_path, const QString& file_name, bool is_pdf,
                           const std::function<void(cv::Mat page)>& on_page);
    // The steps work on the pages handed over (the window being cleaned) and
    // throw StepFailed when one fails.
    // A step whose pages each get a threshold: their record entry, else the
    // record's default, else `fallback` without a record.
    struct ThresholdStep {
        std::string settings_log;
        std::string error_log;
        QString warning;
        int fallback;
        cv::Mat (*apply)(const cv::Mat&, int);
    };
    void threshold_step(std::vector<Page>& pages, const ThresholdStep& step, const std::map<int, int>* entries,
                        int record_default, Step which);
    void show_red_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    void show_shading_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    void show_handwriting_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    cv::Mat clean_handwriting(const Page& page);
    // Completes and publishes the outputs; returns the paths that could not be saved.
    QStringList save_images_to_pdf(Output& merged, const QString& output_filename);
    QStringList save_images_separately(std::vector<std::unique_ptr<Output>>& outputs);
    bool option(int number) const { return checkbox_values_.value(number, false); }

    QList<QPair<QString, QString>> file_list_;
    QMap<int, bool> checkbox_values_;
    WorkerContext context_;
    std::atomic<bool> is_running_{true};
    std::optional<ShadingConfig> shading_config_;
    std::optional<RedConfig> red_config_;
    std::optional<HandwritingConfig> handwriting_config_;
    RotationAngles rotation_angles_;
    QString output_dir_;

    int page_count_ = 0;     // pages produced by the earlier files
    int last_produced_ = 0;  // pages the current file's conversion produced
    int file_first_page_ = 0;
    QStringList warnings_;  // steps that failed; they make the outcome unsuccessful
};

}  // namespace tovi::cleanup
