// The window's areas: how they are built and linked, and the designed
// operations of each, forwarded in one line.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMovie>

#include "app/mainwin/account_area.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/macro_tab.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/sql_worker.h"
#include "app/mainwin/support_area.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {

// Builds the support, account, jobs and macro areas, giving each the window, the clients and
// session(), plus a struct of callbacks for what it needs from the window or another area. The
// callbacks capture the window and look an area up when they run, so one may name an area that is
// built further down. After this, dropped files go to the jobs area, and the remaining members
// hand their arguments to the matching area unchanged. They dereference the area pointers
// unchecked, so this must run before the first of them is called.
void WindowClass::make_areas() {
    // The support area is built first, while jobs_ and account_ are still empty. Two of its links
    // use them, so no code that runs during the SupportArea constructor may call remove_scan_pages
    // or password_mail_reported.
    SupportLinks u;
    // The lambda drops the bool that stop_workers() returns, so this link does not tell the
    // support area whether a worker is still running.
    u.stop_workers = [this] { stop_workers(); };
    u.remove_scan_pages = [this] { jobs_->remove_scan_pages(); };
    u.password_mail_reported = [this](bool sent) { account_->password_mail_reported(sent); };
    support_ = std::make_unique<SupportArea>(*this, clients_, seams_.ui, seams_.update, session(), std::move(u));

    // This is a copy, so the default mailer filled in below reaches the account area but leaves
    // seams_.account as it was handed in.
    AccountSeams machine = seams_.account;
    // A mailer handed in through the seams wins; window_mailer() is used only when that function
    // is empty. It has to be settled before machine is moved into the area below.
    if (!machine.mailer) machine.mailer = window_mailer(*this);
    AccountLinks a;
    // movie1 is read at the time of the call and starts out null, so the check covers a call made
    // when there is no loading animation.
    a.stop_loading = [this] {
        if (movie1) movie1->stop();
    };
    a.choose_folders = [this] { select_and_save_tovi_folder(); };
    // This passes through the window's verck() and from there into the support area, with the
    // window itself as the first argument and 0 for re.
    a.check_version = [this](const QString& 루미셈) { verck(this, 루미셈, 0); };
    a.reduce_window = [this] { fnaltpahide(); };
    // Called without a page, so the default of loginseting_nomal() applies, which is page 0.
    a.open_window = [this] { loginseting_nomal(); };
    a.wire_after_sign_in = [this] { loginseting(); };
    a.show_event_banner = [this] { update_event_image(); };
    // Another account-to-support path: the window's check_system_test_needed() only forwards to
    // support_.
    a.recommend_self_test = [this] { check_system_test_needed(); };
    account_ = std::make_unique<AccountArea>(*this, clients_, seams_.ui, std::move(machine), session(), std::move(a));

    JobsLinks j;
    // Goes straight to the support area, with an empty attachment list and without a pno, so
    // SupportArea's own default for pno applies. A jobs mail that needs files or a pno needs a
    // wider link signature.
    j.send_email = [this](const QString& to, const QString& subject, const QString& body) {
        support_->send_email(to, subject, body, {});
    };
    j.choose_folders = [this] { select_and_save_tovi_folder(); };
    j.reduce_window = [this] { fnaltpahide(); };
    // Starts one query on its own worker and returns without waiting. The rows arrive later in
    // handle_sql_result() or the failure in handle_sql_error().
    j.query_in_background = [this](const char* sql, const Json& params, const QString& identifier) {
        // The window becomes the worker's QObject parent. The SQL text is copied into a QString
        // here, so the caller's character pointer need not outlive this call.
        auto* worker = new SqlWorker(QString::fromUtf8(sql), params, identifier, this);
        // The object name is built from the identifier: "abc" gives "abc_worker". Two queries with
        // the same identifier therefore get the same object name.
        worker->setObjectName(identifier + QStringLiteral("_worker"));
        // Both connections are made before start(), since a signal emitted before its connection
        // exists would be lost.
        connect(worker, &SqlWorker::finished, this, held(this, &WindowClass::handle_sql_result));
        connect(worker, &SqlWorker::error, this, held(this, &WindowClass::handle_sql_error));
        // One entry is kept per identifier. A second query with the same identifier replaces the
        // entry, but the map holds a QPointer, so the earlier worker is neither stopped nor
        // deleted by this.
        sql_workers_[identifier] = worker;
        worker->start();
    };
    jobs_ = std::make_unique<JobsArea>(*this, clients_, seams_.ui, session(), std::move(j));
    // The macro area needs just one link back, to refresh the tab settings.
    MacroLinks m;
    m.update_tab_settings = [this] { update_tab_settings(); };
    macro_tab_ = std::make_unique<MacroTab>(*this, clients_, seams_.ui, session(), std::move(m));

    // The conversion worker waits for the jobs area's signal; the window's is the designed one.
    connect(jobs_.get(), &JobsArea::column_choice_interaction_done, this, &WindowClass::column_choice_interaction_done);
}

// Decides by the presence of URLs alone; the file type is not looked at here. Without the accept,
// Qt would not deliver the drop to dropEvent().
void WindowClass::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    // Logs what the refused drag offered, to help explain why a drop did nothing. A drag that
    // carries only plain text logs "dragEnterEvent : text/plain".
    log::info("dragEnterEvent : " + event->mimeData()->formats().join(QStringLiteral(", ")).toStdString());
    event->ignore();
}

void WindowClass::dropEvent(QDropEvent* event) {
    QStringList paths;
    // The list gets one entry per dropped URL, in order. toLocalFile() returns an empty string for
    // a URL that is not a local file, so one file and one web link give two entries, the second
    // empty.
    for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
    jobs_->add_upload_files(paths, true);
}

// account
void AccountForwards::process_auto_login_result(const Json& rows) { account_->process_auto_login_result(rows); }
void AccountForwards::loginb() { account_->loginb(); }
void AccountForwards::logout() { account_->logout(); }
void AccountForwards::_reset_login_ui() { account_->_reset_login_ui(); }
// 띄 stays an optional on the way through, so an absent value remains distinct from a Json that
// holds null.
void AccountForwards::loginset(const QString& 설정, const std::optional<Json>& 띄) { account_->loginset(설정, 띄); }
void AccountForwards::seth() { account_->seth(); }
void AccountForwards::seth_ch() { account_->seth_ch(); }
void AccountForwards::fontzz() { account_->fontzz(); }
void AccountForwards::dpich() { account_->dpich(); }
void AccountForwards::rowcont() { account_->rowcont(); }
// The default of 0 for ch belongs to the declaration; C++ does not allow it to be repeated here.
void AccountForwards::h단선택(const QString& n, int ch) { account_->h단선택(n, ch); }
void AccountForwards::setup_registration_ui() { account_->setup_registration_ui(); }
void AccountForwards::toggle_email_domain_input() { account_->toggle_email_domain_input(); }
void AccountForwards::idvid() { account_->idvid(); }
void AccountForwards::pwvre() { account_->pwvre(); }
void AccountForwards::pwvpw() { account_->pwvpw(); }
void AccountForwards::em() { account_->em(); }
void AccountForwards::pin() { account_->pin(); }
void AccountForwards::newlog() { account_->newlog(); }
void AccountForwards::pwck() { account_->pwck(); }
void AccountForwards::pwch() { account_->pwch(); }

// jobs
void JobsForwards::tablere(const QString& id, long long 고유번호, int a, int b) { jobs_->tablere(id, 고유번호, a, b); }
void JobsForwards::prref() { jobs_->prref(); }
void JobsForwards::prre() { jobs_->prre(); }
void JobsForwards::nex() { jobs_->nex(); }
void JobsForwards::nexf(const QString& id, long long 고유번호) { jobs_->nexf(id, 고유번호); }
void JobsForwards::bt_del() { jobs_->bt_del(); }
void JobsForwards::firstwo() { jobs_->firstwo(); }
void JobsForwards::setup_periodic_job_check() { jobs_->setup_periodic_job_check(); }
void JobsForwards::check_for_pending_jobs() { jobs_->check_for_pending_jobs(); }
void JobsForwards::fnc_changed(const QString& kind, int a, int b) { jobs_->fnc_changed(kind, a, b); }
void JobsForwards::work_th(int po, int 이동, const QString& fi, const QString& er) { jobs_->work_th(po, 이동, fi, er); }
void JobsForwards::errinfo(const QString& err) { jobs_->errinfo(err); }
void JobsForwards::pring(const QString& fi, int percent) { jobs_->pring(fi, percent); }
void JobsForwards::poin_re(int a, int b) { jobs_->poin_re(a, b); }
void JobsForwards::_on_point_result(int balance) { jobs_->_on_point_result(balance); }
void JobsForwards::_on_point_failure(const QString& error) { jobs_->_on_point_failure(error); }
void JobsForwards::but_en() { jobs_->but_en(); }
void JobsForwards::workingg(int a) { jobs_->workingg(a); }
void JobsForwards::hwps() { jobs_->hwps(); }
QList<int> JobsForwards::get_selected_rows() { return jobs_->get_selected_rows(); }
void JobsForwards::hwps_lite(const QList<int>& rows) { jobs_->hwps_lite(rows); }
void JobsForwards::hwps_normal(const QList<int>& rows) { jobs_->hwps_normal(rows); }
// The result type is nested in JobsArea, so a change to FileResult there reaches callers of this
// forward directly.
JobsArea::FileResult JobsForwards::process_single_file(int row_index) { return jobs_->process_single_file(row_index); }
bool JobsForwards::runing(const QString& pdfid, const JobsArea::StartOptions& o, const QString& 작업종류,
                          const QString& 일련) {
    return jobs_->runing(pdfid, o, 작업종류, 일련);
}
void JobsForwards::show_processing_result(const QStringList& successful_files, const QStringList& failed_files,
                                          const QString& title) {
    jobs_->show_processing_result(successful_files, failed_files, title);
}
void JobsForwards::handle_column_choice_request_from_hwp(const QString& 파일명, int 단, int 예측단) {
    jobs_->handle_column_choice_request_from_hwp(파일명, 단, 예측단);
}
void JobsForwards::wota(const QString& pr, int 행수) { jobs_->wota(pr, 행수); }
void JobsForwards::wore(const QString& 결과, const QString& 파일명, const QString& pdfid, int 행수) {
    jobs_->wore(결과, 파일명, pdfid, 행수);
}
// Has the same parameter types as wore(), but the second string is 오류정보 where wore() takes 파일명.
// The compiler will not notice one being called in place of the other.
void JobsForwards::wore2(const QString& 결과, const QString& 오류정보, const QString& pdfid, int 행수) {
    jobs_->wore2(결과, 오류정보, pdfid, 행수);
}
void JobsForwards::ending(const QString& 파일명, const QString& pdfid) { jobs_->ending(파일명, pdfid); }
void JobsForwards::fai(const QString& 파일명, const QString& pdfid) { jobs_->fai(파일명, pdfid); }
void JobsForwards::fai2(const QString& 파일명, const QString& pdfid) { jobs_->fai2(파일명, pdfid); }
void JobsForwards::pdf_table() { jobs_->pdf_table(); }
// Belongs to WindowClass itself because it is declared there as a slot. Its name has the
// object-and-signal form that Qt's connectSlotsByName() looks for, so a rename can break a
// connection made by name.
void WindowClass::on_tableWidget_5_cellChanged(int row, int column) {
    jobs_->on_tableWidget_5_cellChanged(row, column);
}
// An empty optional is passed on as it is, so callers must test the result before reading a number
// from it.
std::optional<long long> JobsForwards::page_ck(int i) { return jobs_->page_ck(i); }
void JobsForwards::pdfup1(const QString& id, long long 고유번호, const QString& 루미셈) {
    jobs_->pdfup1(id, 고유번호, 루미셈);
}
void JobsForwards::pdfup(const QString& id, long long 고유번호, const QString& 루미셈) {
    jobs_->pdfup(id, 고유번호, 루미셈);
}
// Five QStringLists in a row: swapping two of them still compiles, so keep the order the same in
// the declaration, here and in JobsArea.
void JobsForwards::fiup(const QStringList& file, const QStringList& page, const QStringList& 파명,
                        const QStringList& 작업pa, const QStringList& p단, int rowi) {
    jobs_->fiup(file, page, 파명, 작업pa, p단, rowi);
}
void JobsForwards::pdfup_set(int a) { jobs_->pdfup_set(a); }
void JobsForwards::pdfupb_reset() { jobs_->pdfupb_reset(); }
void JobsForwards::pdfupb_fi() { jobs_->pdfupb_fi(); }
bool JobsForwards::check_upload_status() { return jobs_->check_upload_status(); }
void JobsForwards::dirse() { jobs_->dirse(); }
void JobsForwards::show_payment_options(const QString& kind) { jobs_->show_payment_options(kind); }
void JobsForwards::open_tovitovi_scan() { jobs_->open_tovitovi_scan(); }

// support
void SupportForwards::verck(QWidget* window, const QString& 루미셈, int re) { support_->verck(window, 루미셈, re); }
void SupportForwards::_show_update_failure_message(const QString& 루미셈, const QString& error_details) {
    support_->_show_update_failure_message(루미셈, error_details);
}
void SupportForwards::hwsq() { support_->hwsq(); }
// Unlike the jobs area's mail link, this one carries attachments and pno through to the support
// area.
void SupportForwards::send_email(const QString& to, const QString& subject, const QString& body,
                                 const QStringList& files, int pno) {
    support_->send_email(to, subject, body, files, pno);
}
void SupportForwards::handle_email_finished(bool success, const QString& message, int pno) {
    support_->handle_email_finished(success, message, pno);
}
void SupportForwards::handle_email_error(const QString& error_message) { support_->handle_email_error(error_message); }
void SupportForwards::disable_email_buttons() { support_->disable_email_buttons(); }
void SupportForwards::restore_button_states() { support_->restore_button_states(); }
void SupportForwards::errr(int a) { support_->errr(a); }
void SupportForwards::dirfind() { support_->dirfind(); }
void SupportForwards::update_image_thumbnails() { support_->update_image_thumbnails(); }
// Returns a raw pointer and sets no parent here, so this forward takes no part in the widget's
// ownership.
QWidget* SupportForwards::create_thumbnail_widget(const QString& image_path) {
    return support_->create_thumbnail_widget(image_path);
}
void SupportForwards::remove_image_by_path(const QString& image_path) { support_->remove_image_by_path(image_path); }
void SupportForwards::clear_thumbnails() { support_->clear_thumbnails(); }
// Like the table slot above, a member of WindowClass with a name Qt can match to pushButton_27 and
// clicked.
void WindowClass::on_pushButton_27_clicked() { support_->on_pushButton_27_clicked(); }
// temp_pw is passed on as an optional, so a mail without a temporary password differs from one
// with an empty password.
void SupportForwards::mail(const QString& to, const QString& msgt, int pno, const QString& 종류,
                           const std::optional<QString>& temp_pw) {
    support_->mail(to, msgt, pno, 종류, temp_pw);
}
void SupportForwards::check_system_test_needed() { support_->check_system_test_needed(); }
void SupportForwards::show_system_test_recommendation() { support_->show_system_test_recommendation(); }
void SupportForwards::highlight_test_button() { support_->highlight_test_button(); }
void SupportForwards::run_system_test() { support_->run_system_test(); }
QString SupportForwards::test_hwp_in_main_thread() { return support_->test_hwp_in_main_thread(); }
void SupportForwards::update_test_progress(const QString& test_name, const QString& result) {
    support_->update_test_progress(test_name, result);
}
void SupportForwards::cancel_test() { support_->cancel_test(); }
void SupportForwards::show_test_results(const QString& final_result) { support_->show_test_results(final_result); }
void SupportForwards::log_system_test_results(const QString& final_result, int success_count, int fail_count) {
    support_->log_system_test_results(final_result, success_count, fail_count);
}
void SupportForwards::handle_test_result_button(const QString& caption) {
    support_->handle_test_result_button(caption);
}
void SupportForwards::update_test_completion_status() { support_->update_test_completion_status(); }
void SupportForwards::restore_test_button_style() { support_->restore_test_button_style(); }

// macro tab
void MacroForwards::on_tab_changed(int index) { macro_tab_->on_tab_changed(index); }
void MacroForwards::load_macro_settings() { macro_tab_->load_macro_settings(); }
QStringList MacroForwards::get_hwp_available_fonts() { return macro_tab_->get_hwp_available_fonts(); }
void MacroForwards::method() { macro_tab_->method(); }
void MacroForwards::method_save() { macro_tab_->method_save(); }
void MacroForwards::method_load() { macro_tab_->method_load(); }
void MacroForwards::method_end1() { macro_tab_->method_end1(); }
void MacroForwards::method_end2() { macro_tab_->method_end2(); }
// Static on both sides, so it does not touch macro_tab_ and can be called before make_areas() has
// run.
QString MacroForwards::get_text_color(const QString& colour) { return MacroTab::get_text_color(colour); }
void MacroForwards::select_color_for_pushButton_20() { macro_tab_->select_color_for_pushButton_20(); }
void MacroForwards::clear_hwp_list2() { macro_tab_->clear_hwp_list2(); }
void MacroForwards::clear_hwp_lists() { macro_tab_->clear_hwp_lists(); }
void MacroForwards::open_outline_number_settings() { macro_tab_->open_outline_number_settings(); }
void MacroForwards::start_macro_process(const QString& kind) { macro_tab_->start_macro_process(kind); }
// This and the three reports below are slots of the window, so a connection can name the window as
// receiver. With Qt's default connection type, a signal emitted from another thread is then queued
// to the window's thread.
void WindowClass::macro_process_ing(const QString& message) { macro_tab_->macro_process_ing(message); }
void WindowClass::macro_process_ing2(const QString& message) { macro_tab_->macro_process_ing2(message); }
void WindowClass::macro_process_finished(const QString& title, const QString& message) {
    macro_tab_->macro_process_finished(title, message);
}
// Takes the mode in addition to the title and message that macro_process_finished() gets. All
// three are QStrings, so their order is not checked by the compiler.
void WindowClass::macro_process_error(const QString& title, const QString& message, const QString& mode) {
    macro_tab_->macro_process_error(title, message, mode);
}

}  // namespace tovi::app
