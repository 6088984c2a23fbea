#pragma once
// The clean-up tab's behaviour: the list's row operations, the enabling of
// the three settings buttons, the three preview launchers, the start of a run
// with the member's clean-up counter, and the slots that show the worker's
// progress and outcome in the processing log.
//
// The main window owns one CleanupTab, hands it the form's controls and its
// seams, and forwards its buttons to these methods. The preview records live
// here (records()). GUI thread only; the worker's signals arrive queued.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/cleanup/file_process_worker.h"
#include "app/cleanup_gui/cleanup_owner.h"
#include "engine/core/json.h"

class QCheckBox;
class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;

namespace tovi::cleanup {

class MessageBoxes;
class PreviewDialog;

// The form's controls of tab 1; a missing one is null.
struct CleanupTabControls {
    QTableView* tableutil = nullptr;
    QPushButton* pushButton_5 = nullptr;   // start
    QPushButton* pushButton_17 = nullptr;  // shading preview
    QPushButton* pushButton_18 = nullptr;  // red-ink preview
    QPushButton* pushButton_19 = nullptr;  // handwriting preview
    QCheckBox* checkBox_24 = nullptr;      // shading removal
    QCheckBox* checkBox_25 = nullptr;      // red-ink removal
    QCheckBox* checkBox_26 = nullptr;      // handwriting removal
    QCheckBox* checkBox_27 = nullptr;      // one merged PDF
    QTextEdit* textEdit_3 = nullptr;       // processing log
};

struct CleanupTabSeams {
    QWidget* window = nullptr;      // parent of boxes, dialogs and the worker
    MessageBoxes* boxes = nullptr;  // required
    // The gateway's query (mysqll): rows, or nothing on failure.
    std::function<std::optional<Json>(const std::string& sql, const Json& params)> query;
    // The gateway's write; its outcome is not looked at. Empty: `query`.
    std::function<void(const std::string& sql, const Json& params)> write;
    // The signed-in member: `id` and `고유번호` of the session.
    std::function<QPair<QString, long long>()> member;
    // The worker's surroundings (utility folder, vision settings).
    std::function<WorkerContext()> worker_context;
    // The handwriting preview's detection; empty: none (local search only).
    std::function<Detection(const cv::Mat&, int)> detector;
    // Told of the run's worker when it starts, and of null once it is disposed.
    std::function<void(FileProcessWorker*)> on_worker;
    // Runs a preview to its end; empty: its modal exec().
    std::function<void(PreviewDialog&)> run_dialog;
};

class CleanupTab : public QObject {
    Q_OBJECT
public:
    CleanupTab(CleanupTabControls controls, CleanupTabSeams seams, QObject* parent = nullptr);
    ~CleanupTab() override;
    // What the tab was given to reach its surroundings.
    const CleanupTabSeams& seams() const { return seams_; }

    CleanupOwner& records() { return records_; }
    FileProcessWorker* file_process_worker() const { return file_process_worker_; }

public slots:
    void update_settings_button_state();
    void clear_tableutil();
    void move_tableutil_row_up();
    void move_tableutil_row_down();
    void show_shading_settings_dialog();
    void show_red_settings_dialog();
    void show_handwriting_settings_dialog();
    void start_file_processing();
    void on_file_process_progress(int percent, const QString& message);
    void on_file_process_finished(bool success, const QString& message);
    void on_file_process_error(const QString& message);

private:
    enum class Preview { shading, red, handwriting };
    void launch(Preview kind);
    void move_row(int step);
    void count_start();
    // (file name, path) of every complete row, in order.
    QList<QPair<QString, QString>> listed_files() const;
    // The listed files, or none after the box saying why there is nothing to
    // process (no table, an empty list).
    std::optional<QList<QPair<QString, QString>>> files_to_process() const;
    void append_outcome(const QString& headline, const QString& message);
    void dispose_worker();

    CleanupTabControls c_;
    CleanupTabSeams seams_;
    CleanupOwner records_;
    FileProcessWorker* file_process_worker_ = nullptr;
};

}  // namespace tovi::cleanup
