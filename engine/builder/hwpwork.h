#pragma once
// The conversion worker: builds one Hangul document for one job on its own
// thread.
//
// Threads: the object is built on the GUI thread (the constructor blocks for
// the job-path query through the gateway client); run() and every
// conversion and typing method run on the worker's own thread, which also
// owns the automation object. Only user_chose_to_proceed and _should_stop
// are written from outside while it runs. The worker owns its temporary
// picture folder and removes it when it is destroyed; it refers to the main
// window without owning it, and the automation factory it is given must
// outlive it.
//
// The worker is a thin shell: the job's values, the units that do the work
// and the designed methods that forward to them are its DocumentBuilder base
// (engine/builder/document_builder.h), which tests build without a thread or
// a folder. The worker adds its picture folder, the job row's source path and
// the Qt parts: its signals, through which it reports as the pipeline's
// PipelineReporter, and the column wait.

#include <QObject>
#include <QThread>
#include <atomic>
#include <string>

#include "engine/builder/document_builder.h"
#include "engine/job/job_options.h"
#include "engine/job/pipeline_reporter.h"
#include "engine/services/clients.h"
#include "platform/hwp/hwp_object.h"

namespace tovi {

class hwpwork : public QThread, public builder::DocumentBuilder, public PipelineReporter {
    Q_OBJECT
public:
    // `main_window` may be null (tests, tools); only its signal
    // column_choice_interaction_done is used. `clients` are the outside
    // services the job talks to, `factory` brings up its automation object.
    hwpwork(QObject* main_window, const HwpJobOptions& options, Clients clients = Clients::process_default(),
            hwp::HwpFactory& factory = hwp::default_factory());
    ~hwpwork() override;

    void stop();
    void cleanup_temp_dir();

signals:
    void relu(QString 결과, QString 파일명, QString pdfid, int 행수);
    void relu2(QString 결과, QString 오류정보, QString pdfid, int 행수);
    void request_column_choice(QString 파일명, int 단, int 예측단);
    void wopr(QString pr, int 행수);

protected:
    void run() override;

private:
    hwp::HwpFactory* factory_;

public:
    QObject* main_window = nullptr;
    std::atomic<bool> user_chose_to_proceed{true};
    std::atomic<bool> _should_stop{false};

    // The units and the designed methods that forward to them are the
    // DocumentBuilder's (document_builder.h).
    hwp::HwpFactory& factory() const { return *factory_; }

    // ---- reports (PipelineReporter), as signals ------------------------------
    void result(const std::string& 결과, const std::string& 파일명, const std::string& pdfid, int 행수) override;
    void notice(const std::string& 결과, const std::string& 오류정보, const std::string& pdfid, int 행수) override;
    void progress(const std::string& pr, int 행수) override;
    // Emits request_column_choice and waits in a local event loop for the
    // main window's column_choice_interaction_done (no time-out; quit() of
    // the thread also ends it). Without a main window nothing can answer and
    // it does not wait. Gives user_chose_to_proceed.
    bool ask_columns(const std::string& 파일명, int 단, int 예측단) override;

    // ---- job pipeline (engine/builder/job_pipeline.h) --------------------------
    // The job with this worker's conversion and typesetter, reporting through
    // the four signals. Worker thread only; returns normally unless the
    // closing step fails.
    void hwpgo(const std::string& pdfid, const std::string& 단, int fontz, const std::string& 시작페이지,
               const std::string& 끝페이지, int 미주, const std::string& 용지크기, const std::string& 용지방향,
               const std::string& h단, const std::string& 파일명, int se, int 수수, int 영수, int 글통);
};

}  // namespace tovi
