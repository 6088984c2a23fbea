// The window's areas: how they are built and linked, and the designed
// operations of each, forwarded in one line.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMovie>

#include "app/mainwin/account_area.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/sql_worker.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {

void WindowClass::make_areas() {
    AccountSeams machine = seams_.account;
    if (!machine.mailer) machine.mailer = window_mailer(*this);
    AccountLinks a;
    a.stop_loading = [this] {
        if (movie1) movie1->stop();
    };
    a.choose_folders = [this] { select_and_save_tovi_folder(); };
    a.check_version = [this](const QString& 루미셈) { verck(this, 루미셈, 0); };
    a.reduce_window = [this] { fnaltpahide(); };
    a.open_window = [this] { loginseting_nomal(); };
    a.wire_after_sign_in = [this] { loginseting(); };
    a.show_event_banner = [this] { update_event_image(); };
    a.recommend_self_test = [this] { check_system_test_needed(); };
    account_ = std::make_unique<AccountArea>(*this, clients_, seams_.ui, std::move(machine), session(), std::move(a));

    JobsLinks j;
    j.send_email = [this](const QString& to, const QString& subject, const QString& body) {
        send_email(to, subject, body, {});
    };
    j.choose_folders = [this] { select_and_save_tovi_folder(); };
    j.reduce_window = [this] { fnaltpahide(); };
    j.query_in_background = [this](const char* sql, const Json& params, const QString& identifier) {
        auto* worker = new SqlWorker(QString::fromUtf8(sql), params, identifier, this);
        worker->setObjectName(identifier + QStringLiteral("_worker"));
        connect(worker, &SqlWorker::finished, this, &WindowClass::handle_sql_result);
        connect(worker, &SqlWorker::error, this, &WindowClass::handle_sql_error);
        sql_workers_[identifier] = worker;
        worker->start();
    };
    jobs_ = std::make_unique<JobsArea>(*this, clients_, seams_.ui, session(), std::move(j));
    // The conversion worker waits for the jobs area's signal; the window's is the designed one.
    connect(jobs_.get(), &JobsArea::column_choice_interaction_done, this, &WindowClass::column_choice_interaction_done);
}

void WindowClass::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    log::info("dragEnterEvent : " + event->mimeData()->formats().join(QStringLiteral(", ")).toStdString());
    event->ignore();
}

void WindowClass::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
    jobs_->add_upload_files(paths, true);
}

// account
void WindowClass::process_auto_login_result(const Json& rows) { account_->process_auto_login_result(rows); }
void WindowClass::loginb() { account_->loginb(); }
void WindowClass::logout() { account_->logout(); }
void WindowClass::_reset_login_ui() { account_->_reset_login_ui(); }
void WindowClass::loginset(const QString& 설정, const std::optional<Json>& 띄) { account_->loginset(설정, 띄); }
void WindowClass::seth() { account_->seth(); }
void WindowClass::seth_ch() { account_->seth_ch(); }
void WindowClass::fontzz() { account_->fontzz(); }
void WindowClass::dpich() { account_->dpich(); }
void WindowClass::rowcont() { account_->rowcont(); }
void WindowClass::h단선택(const QString& n, int ch) { account_->h단선택(n, ch); }
void WindowClass::setup_registration_ui() { account_->setup_registration_ui(); }
void WindowClass::toggle_email_domain_input() { account_->toggle_email_domain_input(); }
void WindowClass::idvid() { account_->idvid(); }
void WindowClass::pwvre() { account_->pwvre(); }
void WindowClass::pwvpw() { account_->pwvpw(); }
void WindowClass::em() { account_->em(); }
void WindowClass::pin() { account_->pin(); }
void WindowClass::newlog() { account_->newlog(); }
void WindowClass::pwck() { account_->pwck(); }
void WindowClass::pwch() { account_->pwch(); }

// jobs
void WindowClass::tablere(const QString& id, long long 고유번호, int a, int b) { jobs_->tablere(id, 고유번호, a, b); }
void WindowClass::prref() { jobs_->prref(); }
void WindowClass::prre() { jobs_->prre(); }
void WindowClass::nex() { jobs_->nex(); }
void WindowClass::nexf(const QString& id, long long 고유번호) { jobs_->nexf(id, 고유번호); }
void WindowClass::bt_del() { jobs_->bt_del(); }
void WindowClass::firstwo() { jobs_->firstwo(); }
void WindowClass::setup_periodic_job_check() { jobs_->setup_periodic_job_check(); }
void WindowClass::check_for_pending_jobs() { jobs_->check_for_pending_jobs(); }
void WindowClass::fnc_changed(const QString& kind, int a, int b) { jobs_->fnc_changed(kind, a, b); }
void WindowClass::work_th(int po, int 이동, const QString& fi, const QString& er) { jobs_->work_th(po, 이동, fi, er); }
void WindowClass::errinfo(const QString& err) { jobs_->errinfo(err); }
void WindowClass::pring(const QString& fi, int percent) { jobs_->pring(fi, percent); }
void WindowClass::poin_re(int a, int b) { jobs_->poin_re(a, b); }
void WindowClass::_on_point_result(int balance) { jobs_->_on_point_result(balance); }
void WindowClass::_on_point_failure(const QString& error) { jobs_->_on_point_failure(error); }
void WindowClass::but_en() { jobs_->but_en(); }
void WindowClass::workingg(int a) { jobs_->workingg(a); }
void WindowClass::hwps() { jobs_->hwps(); }
QList<int> WindowClass::get_selected_rows() { return jobs_->get_selected_rows(); }
void WindowClass::hwps_lite(const QList<int>& rows) { jobs_->hwps_lite(rows); }
void WindowClass::hwps_normal(const QList<int>& rows) { jobs_->hwps_normal(rows); }
JobsArea::FileResult WindowClass::process_single_file(int row_index) { return jobs_->process_single_file(row_index); }
bool WindowClass::runing(const QString& pdfid, const JobsArea::StartOptions& o, const QString& 작업종류,
                         const QString& 일련) {
    return jobs_->runing(pdfid, o, 작업종류, 일련);
}
void WindowClass::show_processing_result(const QStringList& successful_files, const QStringList& failed_files,
                                         const QString& title) {
    jobs_->show_processing_result(successful_files, failed_files, title);
}
void WindowClass::handle_column_choice_request_from_hwp(const QString& 파일명, int 단, int 예측단) {
    jobs_->handle_column_choice_request_from_hwp(파일명, 단, 예측단);
}
void WindowClass::wota(const QString& pr, int 행수) { jobs_->wota(pr, 행수); }
void WindowClass::wore(const QString& 결과, const QString& 파일명, const QString& pdfid, int 행수) {
    jobs_->wore(결과, 파일명, pdfid, 행수);
}
void WindowClass::wore2(const QString& 결과, const QString& 오류정보, const QString& pdfid, int 행수) {
    jobs_->wore2(결과, 오류정보, pdfid, 행수);
}
void WindowClass::ending(const QString& 파일명, const QString& pdfid) { jobs_->ending(파일명, pdfid); }
void WindowClass::fai(const QString& 파일명, const QString& pdfid) { jobs_->fai(파일명, pdfid); }
void WindowClass::fai2(const QString& 파일명, const QString& pdfid) { jobs_->fai2(파일명, pdfid); }
void WindowClass::pdf_table() { jobs_->pdf_table(); }
void WindowClass::on_tableWidget_5_cellChanged(int row, int column) {
    jobs_->on_tableWidget_5_cellChanged(row, column);
}
std::optional<long long> WindowClass::page_ck(int i) { return jobs_->page_ck(i); }
void WindowClass::pdfup1(const QString& id, long long 고유번호, const QString& 루미셈) {
    jobs_->pdfup1(id, 고유번호, 루미셈);
}
void WindowClass::pdfup(const QString& id, long long 고유번호, const QString& 루미셈) {
    jobs_->pdfup(id, 고유번호, 루미셈);
}
void WindowClass::fiup(const QStringList& file, const QStringList& page, const QStringList& 파명,
                       const QStringList& 작업pa, const QStringList& p단, int rowi) {
    jobs_->fiup(file, page, 파명, 작업pa, p단, rowi);
}
void WindowClass::pdfup_set(int a) { jobs_->pdfup_set(a); }
void WindowClass::pdfupb_reset() { jobs_->pdfupb_reset(); }
void WindowClass::pdfupb_fi() { jobs_->pdfupb_fi(); }
bool WindowClass::check_upload_status() { return jobs_->check_upload_status(); }
void WindowClass::dirse() { jobs_->dirse(); }
void WindowClass::show_payment_options(const QString& kind) { jobs_->show_payment_options(kind); }
void WindowClass::open_tovitovi_scan() { jobs_->open_tovitovi_scan(); }

}  // namespace tovi::app
