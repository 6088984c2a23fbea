#pragma once
// The jobs area of the main window: the job table with its paging, edits and
// deletion (jobs_table.cpp); the result poller's restarts, the points and the
// working page (jobs_poller.cpp); conversion starts and the conversion
// workers' slots (jobs_start.cpp); the upload page and the files dropped or
// chosen for it (upload_page.cpp); the service's web pages (web_pages.cpp).
//
// It owns: the workers it starts (through its WorkerFactory) and the handle
// of every conversion not yet ended, the poller's last failure time shared by
// every poller it starts, the upload page's state (`is_uploading_pdf`,
// `is_err`), the point-query and top-up flags, whether a result is shown on
// the working page, and the web scan pages still to be removed. The member
// and the latest worker of each kind are the session's. It reaches the rest
// of the window through JobsLinks.
//
// GUI thread only; the workers' signals arrive queued, with this area as
// their context. The conversion worker waits for this area's
// column_choice_interaction_done.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/mainwin/area.h"
#include "app/mainwin/jobs_workers.h"
#include "engine/workers/failure_time.h"

namespace tovi::app {

// What the jobs area asks of the rest of the window; an empty one is skipped.
struct JobsLinks {
    // A mail in the background (the error report the member chose to send).
    std::function<void(const QString& to, const QString& subject, const QString& body)> send_email;
    // Asks the member for the two output folders.
    std::function<void()> choose_folders;
    // The reduced window of partner accounts.
    std::function<void()> reduce_window;
    // A query in the background whose answer comes back to the window under
    // `identifier` (the pending-job check).
    std::function<void(const char* sql, const Json& params, const QString& identifier)> query_in_background;
};

class JobsArea : public WindowArea {
    Q_OBJECT
public:
    JobsArea(QWidget& form, Clients clients, Seams seams, SessionState& session, JobsLinks links,
             QObject* parent = nullptr);
    ~JobsArea() override;

    // --- job table
    void tablere(const QString& id, long long 고유번호, int a, int b);
    void prref();
    void prre();
    void nex();
    void nexf(const QString& id, long long 고유번호);
    // The delete button of a row (the sender) and the deletion of row `row`.
    void bt_del();
    void bt_del_row(int row);
    void firstwo();

    // --- poller and points
    void setup_periodic_job_check();
    void check_for_pending_jobs();
    // The pending-job check's answer: rows that wait for a poller.
    void pending_jobs_found(const Json& rows);
    void fnc_changed(const QString& kind, int a, int b);
    void work_th(int po, int 이동, const QString& fi, const QString& er);
    void errinfo(const QString& err);
    void pring(const QString& fi, int percent);
    void poin_re(int a, int b);
    void _on_point_result(int balance);
    void _on_point_failure(const QString& error);
    void but_en();
    void workingg(int a);
    bool point_query_failed() const { return point_query_failed_; }

    // --- conversion start and result slots
    void hwps();
    QList<int> get_selected_rows();
    void hwps_lite(const QList<int>& rows);
    void hwps_normal(const QList<int>& rows);
    struct FileResult {
        bool success = false;
        QString filename;
        QString error;
    };
    FileResult process_single_file(int row_index);
    struct StartOptions {
        QString p단, 시작페이지, 끝페이지, 용지크기, 용지방향, h단, 파일명;
        int fontz = 10, 미주 = 0, se = 0, 수수 = 0, 영수 = 0, 글통 = 0, c8 = 0;
        long long 한글작업수 = 0;  // starts so far, written back plus one when the worker starts
    };
    // Gives whether a worker was started.
    bool runing(const QString& pdfid, const StartOptions& o, const QString& 작업종류, const QString& 일련);
    void show_processing_result(const QStringList& successful_files, const QStringList& failed_files,
                                const QString& title);
    void handle_column_choice_request_from_hwp(const QString& 파일명, int 단, int 예측단);
    void wota(const QString& pr, int 행수);
    void wore(const QString& 결과, const QString& 파일명, const QString& pdfid, int 행수);
    void wore2(const QString& 결과, const QString& 오류정보, const QString& pdfid, int 행수);
    void ending(const QString& 파일명, const QString& pdfid);
    void fai(const QString& 파일명, const QString& pdfid);
    void fai2(const QString& 파일명, const QString& pdfid);

    // --- upload page
    void pdf_table();
    void on_tableWidget_5_cellChanged(int row, int column);
    std::optional<long long> page_ck(int i);
    void pdfup1(const QString& id, long long 고유번호, const QString& 루미셈);
    void pdfup(const QString& id, long long 고유번호, const QString& 루미셈);
    void fiup(const QStringList& file, const QStringList& page, const QStringList& 파명, const QStringList& 작업pa,
              const QStringList& p단, int rowi);
    void pdfup_set(int a);
    void pdfupb_reset();
    void pdfupb_fi();
    bool check_upload_status();
    void dirse();
    // Files dropped on the window or chosen in a dialog, for the tab shown.
    void add_upload_files(const QStringList& paths, bool dropped);
    bool is_uploading_pdf = false;
    bool is_err = false;

    // --- web pages
    void show_payment_options(const QString& kind);
    void open_tovitovi_scan();
    // Removes the web scan pages still waiting for their removal.
    void remove_scan_pages();

    // The workers this area starts (the engine's unless a test puts its own).
    std::shared_ptr<WorkerFactory> workers = real_worker_factory();

signals:
    void column_choice_interaction_done();

private:
    JobsLinks links_;
    // Every conversion started and not yet ended, and how to answer the latest one.
    std::vector<ConversionHandle> conversions_;
    std::function<void(bool)> threadhwp_proceed_;
    // When a poller run last failed; every poller this area starts shares it.
    std::shared_ptr<FailureTime> poller_failures_ = std::make_shared<FailureTime>();
    // Automatic top-up asked for since the balance was last above its threshold.
    bool top_up_requested_ = false;
    // A poller restart waits for the stopped poller's thread to end.
    bool poller_restart_pending_ = false;
    bool point_query_failed_ = false;
    // The working page shows a conversion's result, kept until the next start.
    bool result_on_page_ = false;
    QStringList scan_pages_;
    // The first-job advice was shown in this sign-in.
    bool advice_given_ = false;
    // The balance at which an upload was refused for points; the conversion
    // button stays off while the balance is still this.
    std::optional<long long> conversion_gate_;
};

}  // namespace tovi::app
