// The result poller's control and cb, the point display with the
// membership labels and the automatic top-up, the balance rule and the
// working page.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "app/mainwin/gateway.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/point_query.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/sql_worker.h"
#include "app/mainwin/statements.h"
#include "engine/services/core_state.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"
#include "platform/log/process_log.h"

namespace tovi::app {

using jobs::text_of;

namespace {

// Keeps the result poller running and turns what it reports into the job table, the working page,
// the point display and the button states. fnc_changed starts or restarts the poller, whose slots
// come back as work_th, errinfo and pring; errinfo arms a retry timer that leads to fnc_changed
// again, and poller_answered disarms it. work_th also has poin_re fetch fresh membership and point
// data, and the balance held in the session then decides through but_en what the member may press.
// Failure count, retry timer and restart flags belong to the area, so they outlive a single poller
// run.
QPixmap picture(const char* relative) { return ui_picture(QString::fromUtf8(relative)); }

// The normal text of label_28. poller_answered and but_en both fall back to it, so the label reads
// the same whichever of them clears a failure notice.
constexpr const char* kConversionHint = "한글작업은 몇 번을 해도 포인트가 줄지 않습니다.";

// These buttons all show the same balance: poin_re gives them their icon, the two point-query
// slots their text. A button the form lacks is skipped.
const char* kPointButtons[] = {"commandLinkButton_64", "commandLinkButton_65", "commandLinkButton_66",
                               "commandLinkButton_67", "commandLinkButton_68"};

}  // namespace

JobsArea::JobsArea(QWidget& form, Clients clients, Seams seams, SessionState& session, JobsLinks links, QObject* parent)
    : WindowArea(form, std::move(clients), std::move(seams), session, parent), links_(std::move(links)) {}

// Scan pages still on the list are removed when the area goes, as no later call could do it.
JobsArea::~JobsArea() { remove_scan_pages(); }

void JobsArea::setup_periodic_job_check() {
    // The form's own timer: a rebuilt form starts a new one in place of the old.
    auto* timer = new QTimer(&form());
    timer->setObjectName(QStringLiteral("pending_job_timer"));
    // The area is the connection's context, so a tick can't reach it once it is destroyed, even
    // though the form owns the timer.
    connect(timer, &QTimer::timeout, this, [this] { after_waits(this, [this] { check_for_pending_jobs(); }); });
    // 300000 ms is five minutes, the same figure that caps the pause in
    // default_poller_retry_pause.
    timer->start(300000);
}

// A fallback for when no poller runs: it asks the database in the background whether the member
// has a waiting job. The answer goes to the window under "pending_check" and ends in
// pending_jobs_found. A signed-out member or a running poller makes the query pointless.
void JobsArea::check_for_pending_jobs() {
    const SessionState& s = session();
    if (!s.signed_in() || s.thread.running()) return;
    if (links_.query_in_background)
        links_.query_in_background(sql::kPendingJob, Json::array({s.id.toStdString(), s.고유번호}),
                                   QStringLiteral("pending_check"));
}

void JobsArea::pending_jobs_found(const Json& rows) {
    // The poller is looked at a second time because one may have started while the query was under
    // way; without the check, fnc_changed would stop and restart it for nothing.
    if (rows.is_array() && !rows.empty() && !session().thread.running()) fnc_changed(QStringLiteral("pdfid"), 1, 0);
}

// One entry for three events, told apart by the first argument. The literal "pdfid" with upp 1
// starts or restarts the poller; a text containing "실패" marks upload row rowff as failed and shows
// that text; another text with upp 1 marks the row as done and reloads the job table. Every path
// then ends with the normal cursor and a refreshed upload state.
void JobsArea::fnc_changed(const QString& pdfid, int upp, int rowff) {
    SessionState& s = session();
    auto* uploads = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto mark_row = [&](const QString& status) {
        if (uploads && rowff >= 0 && rowff < uploads->rowCount())
            uploads->setItem(rowff, 0, new QTableWidgetItem(status));
    };
    try {
        if (pdfid == QStringLiteral("pdfid") && upp == 1) {
            if (poller_retry_) poller_retry_->stop();  // this start takes the waiting one's place
            but_en();
            tablere(s.id, s.고유번호, 0, 0);
            form().setCursor(Qt::WaitCursor);
            // Reads the session when it runs, not when it is created: on a restart it is called
            // later, and the member's balance or discount may have changed by then.
            const auto start_new = [this] {
                poller_restart_pending_ = false;
                SessionState& st = session();
                push_member_into_engine();
                PollerArgs args{st.id,
                                st.고유번호,
                                st.할인률,
                                st.포인트,
                                st.할인종료,
                                poller_failures_,
                                poller_pause_after_failure};
                PollerSlots cb;
                cb.wor = [this](int po, int move, QString fi, QString er) { work_th(po, move, fi, er); };
                cb.worerr = [this](QString message) { errinfo(message); };
                cb.pring = [this](QString serial, int percent) { pring(serial, percent); };
                // Cleared before the new worker can report, so that the finished handler below
                // judges this run alone and not the one before.
                poller_run_failed_ = false;
                st.thread = workers->start_poller(this, clients(), args, std::move(cb));
                // A run that ends by itself without an error heard the server.
                if (const QThread* run = st.thread.thread.data())
                    connect(st.thread.thread.data(), &QThread::finished, this, [this, run] {
                        // A run counts as an answer from the server only if errinfo wasn't called
                        // during it and it wasn't the run stopped on purpose. A stopped run proves
                        // nothing about the server and mustn't reset the failure count.
                        after_waits(this, [this, run] {
                            if (!poller_run_failed_ && run != poller_stopped_) poller_answered();
                        });
                    });
            };
            if (s.thread.running()) {
                // The old poller ends at its next look at the stop flag; the
                // new one starts then, so the window never waits for it.
                poller_stopped_ = s.thread.thread.data();
                if (s.thread.stop) s.thread.stop();
                // Several restart requests can arrive while the old poller is still ending. Only
                // the first one connects a handler; the later ones find the flag set and are
                // served by the same start, so a single new poller appears.
                if (!poller_restart_pending_) {
                    poller_restart_pending_ = true;
                    QPointer<QThread> old = s.thread.thread;
                    // When the old thread ends, a new poller starts only if the session still
                    // holds that thread or none. If another has taken its place meanwhile,
                    // starting here would leave two pollers running.
                    connect(old, &QThread::finished, this, [this, start_new, old] {
                        after_waits(this, [this, start_new, old] {
                            if (session().thread.thread == old || session().thread.thread.isNull()) start_new();
                        });
                    });
                }
            } else {
                start_new();
            }
        } else if (pdfid.contains(QStringLiteral("실패"))) {
            mark_row(QStringLiteral("실패"));
            // Rows are counted from zero in the table and from one for the member: rowff 2 is
            // shown as "3행". but_en sets label_37 again right after this.
            if (auto* l = w<QLabel>(QStringLiteral("label_37")))
                l->setText(jobs::html_escaped(QString::number(rowff + 1) + QStringLiteral("행 ") + pdfid));
            but_en();
        } else if (upp == 1) {
            but_en();
            tablere(s.id, s.고유번호, 0, 0);
            form().setCursor(Qt::WaitCursor);
            mark_row(QStringLiteral("완료"));
        }
    } catch (const std::exception& e) {
        // Here the window does wait for the poller, for at most 2000 ms, so the member's choice
        // below normally starts from a stopped one.
        if (s.thread.running()) {
            poller_stopped_ = s.thread.thread.data();
            if (s.thread.stop) s.thread.stop();
            s.thread.thread->wait(2000);
        }
        form().setCursor(Qt::ArrowCursor);
        log::error(std::string("fnc_changed 함수 오류 : ") + e.what());
        const QString answer = seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("오류"),
                                                  QStringLiteral("오류가 발생했습니다."),
                                                  {{QStringLiteral("다시 시도"), ButtonRole::accept},
                                                   {QStringLiteral("오류 신고"), ButtonRole::action},
                                                   {QStringLiteral("취소"), ButtonRole::reject}});
        if (answer == QStringLiteral("다시 시도")) {
            // Retrying always takes the "pdfid" form, whatever call failed, but keeps upp. The
            // nested call does its own clean-up, and this one then repeats it, which changes
            // nothing further.
            fnc_changed(QStringLiteral("pdfid"), upp, rowff);
        } else if (answer == QStringLiteral("오류 신고")) {
            if (links_.send_email)
                links_.send_email(s.SUPPORT_EMAIL, QStringLiteral("오류"),
                                  QStringLiteral("fnc_changed 실행 중 오류. ") + QString::fromStdString(e.what()));
        }
        form().setCursor(Qt::ArrowCursor);
        but_en();
    }
    form().setCursor(Qt::ArrowCursor);
    pdfupb_reset();
    check_upload_status();
}

// Handles one report of the poller. The code 이동 selects the reaction: 9 announces finished
// decoding, 3 and 1 show the text er and open stack page 2 or 1, and 2 opens page 2 with the
// finished job ready to convert. Other codes only refresh points and upload state.
void JobsArea::work_th(int po, int 이동, const QString& fi, const QString& er) {
    SessionState& s = session();
    auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"));
    auto* autostart = w<QCheckBox>(QStringLiteral("checkBox_20"));
    const bool automatic = autostart && autostart->isChecked();
    // A report means the server was reached, so the failure count and the waiting retry go first.
    poller_answered();
    poin_re(1, 0);
    if (이동 == 9 && fi == QStringLiteral("완료") && !automatic)
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("해독작업 완료"),
                           QStringLiteral("파일 해독 작업이 완료되었습니다.<br> 이제 한글 작업을 가능합니다."));
    if (이동 == 3) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"), jobs::rich_keeping_breaks(er));
        if (stack) stack->setCurrentIndex(2);
        tablere(s.id, s.고유번호, 0, 0);
    }
    if (이동 == 1) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"), jobs::rich_keeping_breaks(er));
        tablere(s.id, s.고유번호, 0, 0);
        if (stack) stack->setCurrentIndex(1);
    }
    if (이동 == 2) {
        if (auto* l = w<QLabel>(QStringLiteral("label_55"))) l->setText(QStringLiteral("1"));
        tablere(s.id, s.고유번호, 0, 0);
        if (stack) stack->setCurrentIndex(2);
        auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
        if (table && table->rowCount() > 0) table->selectRow(0);
        // The balance sent with the report is taken at once, since the query started by poin_re
        // answers separately. The check before the automatic start below relies on it.
        s.포인트 = po;
        if (automatic && table) {
            int found = -1;
            // fi is compared with column 8, the job's serial number, so the automatic start takes
            // the job just reported, not simply the top row.
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, 8) && table->item(r, 8)->text() == fi) {
                    found = r;
                    break;
                }
            // A ready job that is not on the page is left for the member.
            if (found >= 0) {
                // hwps takes its rows from the table's selection, so the row has to be selected
                // before the call.
                table->selectRow(found);
                if (s.포인트 < 0)
                    seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                                       QStringLiteral("포인트가 부족하여 한글작업을 시작할 수 없습니다."));
                else
                    hwps();
            }
        }
    }
    form().setCursor(Qt::ArrowCursor);
    if (auto* b = w<QWidget>(QStringLiteral("pushButton_27"))) b->setCursor(Qt::PointingHandCursor);
    pdfupb_reset();
}

// Example: one failure gives 30 s, two 60 s, three 120 s, four 240 s; the fifth would give 480 s
// and is cut to 300 s. The clamp also makes a count of 0 yield 30 s and keeps the shift small
// however long the outage lasts.
std::chrono::milliseconds JobsArea::default_poller_retry_pause(int failures_in_row) {
    // Doubling from the poller's own pause after a failed run, up to the
    // pending-job check's period.
    const int doublings = std::clamp(failures_in_row - 1, 0, 4);
    return std::min(std::chrono::milliseconds(30000LL << doublings), std::chrono::milliseconds(300000));
}

// Uses the same pause function and failure count as the timer in errinfo, so the seconds shown
// match the wait that was set. After a count change the text has to be built again.
QString JobsArea::poller_status_text() const {
    const auto pause = poller_retry_pause(poller_failures_in_row_);
    return QStringLiteral("서버 응답 없음: %1초 후 다시 확인합니다.")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(pause).count());
}

// The poller's error slot. It marks the run as failed, so its end isn't taken for an answer,
// raises the failure count and arms the next try.
void JobsArea::errinfo(const QString& err) {
    poller_run_failed_ = true;
    ++poller_failures_in_row_;
    // A server that stays down asks the member once; the same error again
    // while it lasts only moves the next try further out.
    if (err != poller_last_error_) {
        poller_last_error_ = err;
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("오류"), jobs::rich_keeping_breaks(err));
    }
    // One timer is created on first use and kept. Starting it again while it runs replaces the old
    // deadline, so at most one retry is waiting.
    if (!poller_retry_) {
        poller_retry_ = new QTimer(this);
        poller_retry_->setSingleShot(true);
        connect(poller_retry_, &QTimer::timeout, this, [this] {
            after_waits(this, [this] {
                if (session().signed_in()) fnc_changed(QStringLiteral("pdfid"), 1, 0);
            });
        });
    }
    poller_retry_->start(poller_retry_pause(poller_failures_in_row_));
    // With a negative balance label_28 carries but_en's warning, which matters more than the retry
    // notice and is left in place.
    if (auto* l = w<QLabel>(QStringLiteral("label_28")); l && session().포인트 >= 0) l->setText(poller_status_text());
}

// Ends a failure streak. Forgetting the last error text matters too: the same error in a later
// outage is then shown to the member again. Without a streak it returns early and leaves label_28
// untouched.
void JobsArea::poller_answered() {
    if (poller_failures_in_row_ == 0) return;
    poller_failures_in_row_ = 0;
    poller_last_error_.clear();
    if (poller_retry_) poller_retry_->stop();
    if (auto* l = w<QLabel>(QStringLiteral("label_28")); l && session().포인트 >= 0)
        l->setText(QString::fromUtf8(kConversionHint));
}

// Shows a job's progress as a bar in column 0 of the row whose column 8 equals fi. A job that
// isn't on the page shown is ignored.
void JobsArea::pring(const QString& fi, int percent) {
    try {
        auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
        if (!table) return;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (!table->item(r, 8) || table->item(r, 8)->text() != fi) continue;
            auto* bar = new QProgressBar;
            bar->setRange(0, 100);
            bar->setValue(percent);
            bar->setStyleSheet(QStringLiteral(
                "QProgressBar { border: 1px solid #ccc; border-radius: 3px; background: #f0f0f0; height: 20px; }"
                "QProgressBar::chunk { background-color: #4CAF50; border-radius: 2px; }"));
            // The table takes ownership of the bar and disposes of the one set there before, so a
            // fresh bar per report doesn't pile up.
            table->setCellWidget(r, 0, bar);
            check_upload_status();
            return;
        }
    } catch (const std::exception& e) {
        log::error(std::string("pring 함수 오류: ") + e.what());
    }
}

// Refreshes everything that depends on points or membership. a == 1 first reloads membership and
// payment settings from the database; otherwise the session's values are displayed as they are.
// The balance itself is fetched by a separate thread and arrives in _on_point_result or
// _on_point_failure, which also restore the cursor.
void JobsArea::poin_re(int a, int re) {
    SessionState& s = session();
    form().setCursor(Qt::WaitCursor);
    // The web host's client names the host and the CA bundle that every call here trusts.
    const tovi::WebHost& host = *clients().web;
    const std::string ca = host.settings().ca_bundle;
    if (re == 1 && !s.URL_NH.isEmpty()) {
        const std::string address = s.URL_NH.toStdString();
        off_gui([&] { (void)web::get(address, ca, 500); });
    }
    const Json member = Json::array({s.id.toStdString(), s.고유번호});
    if (a == 1) {
        const std::optional<Json> rows = query(sql::kMembership, member);
        if (rows && rows->is_array() && !rows->empty()) {
            const Json& row = (*rows)[0];
            s.자동결제 = text_of(row.value("자동결제", Json()));
            s.멤버자동연장 = jobs::whole(row.value("멤버자동연장", Json())).value_or(0);
            const QString end = text_of(row.value("할인종료일", Json()));
            s.할인종료 = end.isEmpty() ? QString::fromLatin1(kNoMembership) : end;
        }
    }
    auto* q = new PointQueryThread(QString::fromStdString(host.host()), s.id, s.고유번호, QString::fromStdString(ca));
    connect(q, &PointQueryThread::point_result, this,
            held(this, std::function<void(int)>([this](int balance) { _on_point_result(balance); })));
    connect(q, &PointQueryThread::point_failed, this,
            held(this, std::function<void(QString)>([this](QString error) { _on_point_failure(error); })));
    q->start();

    const bool auto_pay = s.자동결제 == QStringLiteral("Y");
    if (auto* l = w<QLabel>(QStringLiteral("label_45"))) {
        l->setPixmap(picture(auto_pay ? "ui_img/자동충전2.png" : "ui_img/자동충전.png"));
        l->setToolTip(auto_pay ? QStringLiteral("자동결제 사용 중입니다.") : QStringLiteral("수동결제 사용 중입니다."));
    }
    if (auto* l = w<QLabel>(QStringLiteral("label_34"))) {
        const bool renew = s.멤버자동연장 > 0;
        l->setPixmap(picture(renew ? "ui_img/멤버권갱신2.png" : "ui_img/멤버권갱신.png"));
        l->setToolTip(renew ? QString::number(s.멤버자동연장) + QStringLiteral("개월권 멤버십 자동연장 사용 중입니다.")
                            : QStringLiteral("멤버십 자동연장 미사용"));
    }
    const QString today = [this] {
        const auto t = std::chrono::system_clock::to_time_t(seams().clock->now());
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        return QString::fromLatin1(buf);
    }();
    const char* point_icon = "ui_img/point2.png";
    // Both sides are year-month-day text with leading zeros, so comparing strings compares dates:
    // "2025-03-09" sorts before "2025-03-10". The end date itself still counts as a member's day.
    if (s.할인종료 >= today) {
        if (auto* l = w<QLabel>(QStringLiteral("label_6")))
            l->setText(s.id + QStringLiteral("님은 [토비토비멤버]회원입니다."));
        if (auto* l = w<QLabel>(QStringLiteral("label_126")))
            l->setText(QStringLiteral("🏷️[토비토비멤버 : ") + s.할인종료 + QStringLiteral("까지]"));
        point_icon = "ui_img/point3.png";
    } else {
        if (auto* l = w<QLabel>(QStringLiteral("label_6"))) l->setText(s.id + QStringLiteral("님"));
        if (auto* l = w<QLabel>(QStringLiteral("label_126")))
            l->setText(QStringLiteral("🏷️[토비토비멤버 미사용]"));
    }
    // Only the partner class gets the reduced window back.
    if (s.루미셈 == QStringLiteral("루미셈정회원") && links_.reduce_window) links_.reduce_window();
    const std::optional<Json> bought = query(sql::kPurchase, Json::array({s.id.toStdString()}));
    // This overrides the membership icon chosen above. A failed query is treated like having no
    // purchase.
    if (!bought || !bought->is_array() || bought->empty()) point_icon = "ui_img/point1.png";
    const QIcon icon(picture(point_icon));
    for (const char* name : kPointButtons)
        if (auto* b = w<QAbstractButton>(QString::fromLatin1(name))) b->setIcon(icon);
    if (auto_pay) {
        const std::optional<Json> rows = query(sql::kTopUpThreshold, member);
        if (rows && rows->is_array() && !rows->empty()) {
            const long long threshold = jobs::whole((*rows)[0].value("충전기준잔액", Json())).value_or(0);
            // A balance equal to the threshold counts as low: with 5000 set, 5000 asks for a
            // top-up and 5001 re-arms the request. The balance is the one the session holds now,
            // which may be older than the query started above.
            if (s.포인트 > threshold) {
                top_up_requested_ = false;
            } else if (!top_up_requested_) {
                // Asked once while the balance stays low.
                top_up_requested_ = true;
                const std::string url = host.url("/api/autopay/auto_payment.php");
                // The thread is detached and holds its own copies of the address and the CA path,
                // so it neither delays the window nor touches the area, which may be gone before
                // the reply.
                std::thread([url, ca] {
                    const web::Response r = web::get(url, ca, 5000);
                    if (!r.ok) log::warning("자동결제 서버 호출 실패: " + r.kind);
                }).detach();
            }
        }
    }
    but_en();
}

void JobsArea::_on_point_result(int balance) {
    session().포인트 = balance;
    point_query_failed_ = false;
    for (const char* name : kPointButtons)
        if (auto* b = w<QAbstractButton>(QString::fromLatin1(name)))
            b->setText(QStringLiteral("남은 포인트 : ") + jobs::thousands(balance) + QStringLiteral("p"));
    form().setCursor(Qt::ArrowCursor);
}

void JobsArea::_on_point_failure(const QString&) {
    // The last balance stays in force; the buttons say it could not be checked.
    point_query_failed_ = true;
    for (const char* name : kPointButtons)
        if (auto* b = w<QAbstractButton>(QString::fromLatin1(name)))
            b->setText(QStringLiteral("포인트 조회 실패 (") + jobs::thousands(session().포인트) + QStringLiteral("p)"));
    form().setCursor(Qt::ArrowCursor);
}

// Applies the balance rule to the upload and conversion buttons and their hints. A negative
// balance turns both off and returns early, leaving the upload flag, the file-choice button and
// the gate as they were. Zero is still allowed.
void JobsArea::but_en() {
    const long long balance = session().포인트;
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    auto* start = w<QPushButton>(QStringLiteral("pushButton_7"));
    auto* pick = w<QPushButton>(QStringLiteral("pushButton_15"));
    auto* hint = w<QLabel>(QStringLiteral("label_37"));
    auto* hint2 = w<QLabel>(QStringLiteral("label_28"));
    if (balance < 0) {
        if (upload) upload->setEnabled(false);
        if (start) start->setEnabled(false);
        const QString n = jobs::thousands(balance);
        if (hint)
            hint->setText(QStringLiteral("포인트가 마이너스인 경우에는 PDF작업이 되지 않습니다. 현재 포인트 : ") + n);
        if (hint2)
            hint2->setText(QStringLiteral("포인트가 마이너스인 경우에는 한글작업이 되지 않습니다. 현재 포인트 : ") + n);
        return;
    }
    if (upload) {
        upload->setEnabled(true);
        upload->setCursor(Qt::PointingHandCursor);
    }
    is_uploading_pdf = false;
    if (pick) pick->setEnabled(true);
    // An upload refused for points keeps conversion off until the balance moves.
    const bool gated = conversion_gate_ && *conversion_gate_ == balance;
    // Example: a gate of 300 keeps the conversion button off while the balance is 300. At 1300 the
    // gate is dropped for good, so a later return to 300 doesn't turn the button off again.
    if (!gated) conversion_gate_.reset();
    if (start) start->setEnabled(!gated);
    if (hint) hint->setText(QStringLiteral("업로드 되면 작업양 만큼 포인트가 줄어듭니다."));
    if (hint2) hint2->setText(poller_failures_in_row_ > 0 ? poller_status_text() : QString::fromUtf8(kConversionHint));
}

// Opens the working page and sets it to busy or idle. wk 1 announces a start; with another value
// the page still shows work while the session holds a conversion handle, so wore clears that
// handle before coming here.
void JobsArea::workingg(int wk) {
    try {
        if (auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"))) stack->setCurrentIndex(3);
        auto* anim = w<QLabel>(QStringLiteral("label_60"));
        // The movie is made once and owned by the label; later calls only start or stop it.
        if (anim && !anim->movie()) {
            auto* movie = new QMovie(ui_picture_path(QStringLiteral("ui_img/ke.gif")), QByteArray(), anim);
            movie->setCacheMode(QMovie::CacheAll);
            movie->setScaledSize(QSize(70, 70));
            anim->setMovie(movie);
        }
        if (anim && anim->movie()) anim->movie()->start();
        auto* mascot = w<QLabel>(QStringLiteral("label_62"));
        if (wk == 1) result_on_page_ = false;
        if (wk == 1 || session().threadhwp) {
            if (mascot) mascot->setText(QStringLiteral("토비토비이가 열심히 워드를 치고 있습니다."));
            return;
        }
        if (anim && anim->movie()) anim->movie()->stop();
        // A result just shown stays until the next conversion starts.
        if (!result_on_page_) {
            if (auto* l = w<QLabel>(QStringLiteral("label_31"))) l->clear();
            if (auto* l = w<QLabel>(QStringLiteral("label_33")))
                l->setText(QStringLiteral("작업 중인 파일이 없습니다."));
        }
        if (mascot) mascot->setText(QStringLiteral("토비토비이가 쉬고 있습니다."));
    } catch (const std::exception& e) {
        log::error(std::string("workingg 함수 오류 : ") + e.what());
    }
}

}  // namespace tovi::app
