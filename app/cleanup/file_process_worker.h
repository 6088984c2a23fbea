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
// Output files are written under a partial name in the output folder and get
// the first free name only when whole (output_file.h): nothing existing, a
// link included, is ever replaced, deleted or written through. Partial files
// that killed runs left there go when the next run starts.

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
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/cleanup_records.h"
#include "app/cleanup/pdf_writer.h"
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
    // One file's cleaned pages.
    struct FileResult {
        QString file_name;
        std::vector<EncodedPage> pages;
    };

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
    std::vector<EncodedPage> process_file(const QString& file_path, const QString& file_name);
    void convert_to_images(const QString& file_path, const QString& file_name, bool is_pdf,
                           std::vector<cv::Mat>& pages);
    // A step whose pages each get a threshold: their record entry, else the
    // record's default, else `fallback` without a record.
    struct ThresholdStep {
        std::string settings_log;
        std::string error_log;
        QString warning;
        int fallback;
        cv::Mat (*apply)(const cv::Mat&, int);
    };
    void threshold_step(std::vector<Page>& pages, const QString& file_name, const ThresholdStep& step,
                        const std::map<int, int>* entries, int record_default);
    void show_red_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    void show_shading_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    void show_handwriting_removal_dialog(std::vector<Page>& pages, const QString& file_name);
    cv::Mat clean_handwriting(const Page& page);
    // Writes the files; returns the paths that could not be saved.
    QStringList save_images_to_pdf(const std::vector<FileResult>& results, const QString& output_filename);
    QStringList save_images_separately(const std::vector<FileResult>& results);
    // Writes `pages` under the first free name from `file_name` in output_dir.
    QString write_new_file(const QString& file_name, const std::vector<const EncodedPage*>& pages);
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
    QStringList warnings_;   // steps that failed; they make the outcome unsuccessful
};

}  // namespace tovi::cleanup
