// The window's side of the system self-test: the recommendation, the run
// with its progress box, the conversion check on the GUI thread, cancel and
// the results.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "app/mainwin/gateway.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/support_area.h"
#include "app/mainwin/update_check.h"
#include "app/shell/log_setup.h"
#include "engine/builder/hwpwork.h"
#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// The same markers as in the test thread's lines; show_test_results() counts them, so both places
// must change together.
const QString kPass = QStringLiteral("✅ 성공");
const QString kFail = QStringLiteral("❌ 실패");

int occurrences(const QString& text, const QString& word) { return text.count(word); }

// Only string values are copied. A number or null is left out, and readers of the map then see a
// missing key.
std::map<std::string, std::string> config_map(const Json& config) {
    std::map<std::string, std::string> out;
    if (!config.is_object()) return out;
    for (const auto& [k, v] : config.items())
        if (v.is_string()) out[k] = v.get<std::string>();
    return out;
}

// Strings are taken as they are, other values as their JSON text: 3 becomes "3". Calling dump() on
// a string would add quotation marks.
SpacingTable spacing_of(const Json& table) {
    SpacingTable out;
    if (!table.is_object()) return out;
    for (const auto& [k, v] : table.items()) out[k] = v.is_string() ? v.get<std::string>() : v.dump();
    return out;
}

}  // namespace

// Recommends the self-test to a member with no jobs and no "완료" mark. A query without rows leaves
// its default, count 0 or no mark, so a member with neither is asked and one with 5 jobs is not. A
// count that is neither a number nor numeric text throws, which is logged and shows no
// recommendation.
void SupportArea::check_system_test_needed() {
    try {
        const Json id = Json::array({session().id.toStdString()});
        long long count = 0;
        if (const auto rows = query(sql::kMemberJobCount, id); rows && rows->is_array() && !rows->empty()) {
            const Json& c = rows->at(0).value("count", Json(0));
            count = c.is_number() ? c.get<long long>() : std::stoll(c.get<std::string>());
        }
        std::optional<QString> mark;
        if (const auto rows = query(sql::kMemberTestMark, id); rows && rows->is_array() && !rows->empty()) {
            const Json& t = rows->at(0).value("테스트", Json());
            if (t.is_string() && !t.get<std::string>().empty()) mark = QString::fromStdString(t.get<std::string>());
        }
        // An empty optional is unequal to any text, so a missing mark passes the second condition.
        // If the member starts the test from the question, its results arrive later through
        // signals, after the highlight is set.
        if (count == 0 && mark != QStringLiteral("완료")) {
            show_system_test_recommendation();
            highlight_test_button();
        }
    } catch (const std::exception& e) {
        log::error(std::string("시스템 테스트 필요성 체크 오류: ") + e.what());
    }
}

// Blocks until answered. The answer is compared by caption, so the button text and the string
// tested below must stay the same. run_system_test() then asks for its own confirmation.
void SupportArea::show_system_test_recommendation() {
    try {
        const QString answer = seams().boxes->ask(
            &form(), BoxIcon::information, QStringLiteral("🔧 시스템 테스트 권장"),
            QStringLiteral("토비토비노트를 처음 사용하시는 경우 시스템 테스트를 먼저 해보시기를 추천드립니다.!\n\n"
                           "토비토비노트는 다운로드 폴더 등의 시스템폴더에서 비정상적으로 작동할 수 있습니다. \n"
                           "바탕화면 또는 제3의 폴더로 이동 후 실행해주세요.\n\n"
                           "원활한 서비스 이용을 위해 시스템 테스트를 권장합니다.\n\n"
                           "테스트 항목:\n• SFTP 서버 연결 상태\n• 이메일 발송 기능\n• HWP(한글) 프로그램 연동\n"
                           "• 데이터베이스 연결 상태\n\n테스트는 약 30초 소요됩니다."),
            {{QStringLiteral("지금 테스트 하기"), ButtonRole::accept},
             {QStringLiteral("나중에 하기"), ButtonRole::reject}});
        if (answer == QStringLiteral("지금 테스트 하기")) run_system_test();
    } catch (const std::exception& e) {
        log::error(std::string("시스템 테스트 권장 메시지 표시 오류: ") + e.what());
    }
}

void SupportArea::highlight_test_button() {
    try {
        // Without such a button nothing happens. The look and caption set here stay until
        // restore_test_button_style() replaces them.
        if (auto* b = w<QAbstractButton>("commandLinkButton_72")) {
            b->setStyleSheet(QStringLiteral(
                "QPushButton { background-color: #ff6b6b; color: white; border: 2px solid #ff5252; "
                "border-radius: 5px; font-weight: bold; } QPushButton:hover { background-color: #ff5252; }"));
            b->setText(QStringLiteral("시스템 테스트 (권장)"));
        }
    } catch (const std::exception& e) {
        log::error(std::string("시스템 테스트 버튼 강조 오류: ") + e.what());
        const QString answer = seams().boxes->ask(
            &form(), BoxIcon::information, QStringLiteral("오류"), QStringLiteral("로그인 중 오류가 발생했습니다."),
            {{QStringLiteral("다시 시도"), ButtonRole::accept}, {QStringLiteral("오류 신고"), ButtonRole::action}});
        if (answer == QStringLiteral("다시 시도")) {
            if (auto* stack = w<QStackedWidget>("stackedWidget")) stack->setCurrentIndex(7);
        } else if (answer == QStringLiteral("오류 신고")) {
            send_email(session().SUPPORT_EMAIL, QStringLiteral("오류"),
                       QStringLiteral("로그인 중 오류. ") + QString::fromStdString(e.what()));
        }
    }
}

// Asks, shows a progress box, runs the conversion check here on the GUI thread and leaves the rest
// to a SystemTestThread. The conversion goes first because its line is an argument of the thread's
// constructor. The method returns once the thread is started; progress and results come back as
// signals.
void SupportArea::run_system_test() {
    const SessionState& s = session();
    const QString answer = seams().boxes->ask(
        &form(), BoxIcon::question, QStringLiteral("시스템 테스트"),
        QStringLiteral("토비토비노트 시스템 테스트를 시작하시겠습니까?\n\n다음 항목들을 테스트합니다:\n• 서버 연결\n"
                       "• 이메일 발송 기능\n• HWP 실행 및 저장\n• 데이터베이스 연결\n\n"
                       "테스트는 약 30초 소요되며, 완료 시 테스트 결과를 %1로 보내드립니다.")
            .arg(box_value(s.emm)),
        {{QStringLiteral("Yes"), ButtonRole::accept}, {QStringLiteral("No"), ButtonRole::reject}});
    if (answer != QStringLiteral("Yes")) return;

    // On the heap and non-modal, because the box must outlive this method while the window's event
    // loop goes on. Closing it deletes it.
    auto* box = new QMessageBox(&form());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("시스템 테스트 진행중"));
    box->setText(QStringLiteral("시스템 테스트를 진행중입니다..."));
    box->setInformativeText(QStringLiteral("잠시만 기다려주세요."));
    QPushButton* cancel = box->addButton(QStringLiteral("중단"), QMessageBox::RejectRole);
    connect(cancel, &QPushButton::clicked, this, &SupportArea::cancel_test);
    box->setModal(false);
    test_dialog = box;
    box->show();
    box->setInformativeText(QStringLiteral("HWP 테스트 진행중..."));
    // Lets the box paint before the conversion job is set up on this same thread.
    QApplication::processEvents();

    const QString line = test_hwp_in_main_thread();

    SelfTestSetup setup;
    // A hook may supply the setup; otherwise it is built from the session and the settings. After
    // this branch, fields are filled only where they are still empty, except user_id, which is
    // taken from the session in both cases.
    if (self_test_setup) {
        setup = self_test_setup();
    } else {
        setup.config = config_map(s.config);
        setup.vault = [] { return settings::vault_config(); };
        // The lambda holds its own copy of what clients() returns, and the clock below is captured
        // the same way, because both are used on the test thread and shouldn't reach back into
        // this object.
        setup.query = [c = clients()](const std::string& sql, const Json& params) {
            return app::query(c, sql, params);
        };
        setup.ca_bundle = settings::ca_bundle();
        setup.logpath = QString::fromStdString(shell::get_writable_log_path().string());
        setup.local_folder = installer_folder(false);
        setup.now = [clock = seams().clock] { return clock->now(); };
    }
    setup.user_id = s.id.toStdString();
    if (setup.support_email.empty()) setup.support_email = s.SUPPORT_EMAIL.toStdString();
    if (setup.blog_url.empty()) setup.blog_url = s.BLOG_URL.toStdString();
    if (setup.web_host.empty()) setup.web_host = s.FTPUR.toStdString();
    if (setup.sftp_host_key.empty()) setup.sftp_host_key = s.SFTP_HOST_KEY.toStdString();
    if (!setup.now) setup.now = [] { return std::chrono::system_clock::now(); };

    auto* thread = new SystemTestThread(&form(), s.emm, line, std::move(setup));
    system_test_thread = thread;
    // Connected before start(), so the first progress isn't missed. The signals are emitted on the
    // test thread; with `this` as receiver Qt queues them to the GUI thread.
    connect(thread, &SystemTestThread::test_progress, this, held(this, &SupportArea::update_test_progress));
    connect(thread, &SystemTestThread::test_finished, this, held(this, &SupportArea::show_test_results));
    thread->start();
}

// Runs one conversion job and waits for it in a local event loop, so signals and repainting go on
// meanwhile. The wait ends when the job reports through `done` or the timer runs out; a job that
// can't be started returns at once. Each way gives a line with a pass or fail marker for the test
// thread.
QString SupportArea::test_hwp_in_main_thread() {
    // Reset so that a second test can't pick up the result of the first.
    hwp_test_result.reset();
    hwp_test_completed = false;
    try {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

        // The options are the same each time except for the job id and the spacing table, which
        // come from the session. 시작페이지 and 끝페이지 are both "1", which keeps the job to one page.
        HwpJobOptions o;
        o.행수 = 0;
        o.pdfid = session().SYSTEM_TEST_JOB_ID.toStdString();
        o.단 = "2";
        o.fontz = 10;
        o.시작페이지 = "1";
        o.끝페이지 = "1";
        o.미주 = 0;
        o.용지크기 = "b4";
        o.용지방향 = "세로";
        o.h단 = "2";
        o.파일명 = "토비토비 테스트.pdf";
        o.se = 0;
        o.수수 = 1;
        o.영수 = 1;
        o.글통 = 1;
        o.c8 = 1;
        o.기본글크 = 10;
        o.수1 = 2;
        o.손글 = true;
        o.이해d = 300;
        o.수식글꼴 = "HYhwpEQ";
        o.그중 = true;
        o.자동실행 = true;
        o.자동종료 = false;
        o.작업종류 = "pdf";
        o.oen = true;
        o.sp = 4;
        o.rm = "[문서기준]";
        o.행렬정렬 = "중앙정렬";
        o.띄 = spacing_of(session().띄);

        // A 결과 other than "성공" counts as a failure. Result and flag are set before loop.quit(),
        // since the code after exec() reads them.
        auto done = [this, &timer, &loop](const QString& 결과, const QString& 파일명) {
            hwp_test_result = 결과 == QStringLiteral("성공")
                                  ? QStringLiteral("✅ 성공 - HWP 작업 완료 (파일: %1)").arg(파일명)
                                  : QStringLiteral("❌ 실패 - HWP 작업 실패 (파일: %1)").arg(파일명);
            hwp_test_completed = true;
            const SessionState& s = session();
            core::set_user_info(s.고유번호, s.id.toStdString());
            core::set_lite_mode(s.is_lite_mode);
            core::set_version(s.버전.toStdString());
            timer.stop();
            loop.quit();
        };
        QThread* worker = nullptr;
        try {
            if (start_test_conversion) {
                worker = start_test_conversion(o, done);
            } else {
                // The window, whose column signal the worker would wait for.
                auto* job = new hwpwork(&form(), o, clients());
                // Connected before start(), so an early relu isn't lost. The wrapper drops the
                // last two arguments, which `done` doesn't take.
                connect(job, &hwpwork::relu, this,
                        [done](QString 결과, QString 파일명, QString, int) { done(결과, 파일명); });
                connect(job, &QThread::finished, job, &QObject::deleteLater);
                job->start();
                worker = job;
            }
        } catch (const std::exception& e) {
            log::error(std::string("[메인 스레드] hwpwork 스레드 생성/실행 오류: ") + e.what());
            return QStringLiteral("❌ 실패 - hwpwork 오류: ") + QString::fromStdString(e.what()).left(50) + "...";
        }
        // A job that finishes while the loop runs is deleted through deleteLater; the QPointer
        // then turns null, where a plain pointer would dangle at isRunning().
        QPointer<QThread> guard(worker);
        timer.start(static_cast<int>(hwp_test_limit.count()));
        // A job started through the hook may call `done` before the hook returns. quit() has no
        // effect on a loop that isn't running yet, so exec() would then wait until the timer ran
        // out.
        if (!hwp_test_completed) loop.exec();
        // Gives a worker that is still running up to 5 s to end; this thread handles no events
        // during that wait.
        if (guard && guard->isRunning()) {
            guard->quit();
            guard->wait(5000);
        }
        if (hwp_test_completed && hwp_test_result) return *hwp_test_result;
        // The wait is 50 s, and the line says so.
        return QStringLiteral("❌ 실패 - HWP 테스트 타임아웃 (50초 초과)");
    } catch (const std::exception& e) {
        log::error(std::string("[메인 스레드] HWP 테스트 전체 오류: ") + e.what());
        return failure_line(QString::fromStdString(e.what()));
    }
}

// run() emits twice for a check, first "테스트 중..." and then the result. The two are told apart by
// text, so the string here must stay part of what run() sends. Signals that arrive after the box
// was closed are ignored.
void SupportArea::update_test_progress(const QString& test_name, const QString& result) {
    if (!test_dialog || !test_dialog->isVisible()) return;
    if (result.contains(QStringLiteral("테스트 중")))
        test_dialog->setInformativeText(QStringLiteral("현재 진행: ") + test_name);
    else
        test_dialog->setInformativeText(QStringLiteral("완료: %1 - %2").arg(test_name, result));
}

// stop() only sets a flag that the thread sees at its next look, so a download or mail under way
// may outlast the wait. The 2 s bound how long the window freezes. A thread that ends later sends
// no test_finished.
void SupportArea::cancel_test() {
    try {
        if (system_test_thread && system_test_thread->isRunning()) {
            system_test_thread->stop();
            system_test_thread->wait(2000);
        }
        if (test_dialog) test_dialog->close();
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("테스트 중단"),
                           QStringLiteral("시스템 테스트가 사용자에 의해 중단되었습니다."));
    } catch (const std::exception& e) {
        log::error(std::string("테스트 중단 중 오류: ") + e.what());
    }
}

// Logs a summary and, if something failed, the whole text on one line joined by " | " and then
// each failed line by itself. Three passes and one failure give "성공: 3/4, 실패: 1/4"; the 4 is
// written into the text and matches the four checks in run().
void SupportArea::log_system_test_results(const QString& final_result, int success_count, int fail_count) {
    try {
        if (fail_count == 0) {
            log::error(QStringLiteral("[시스템 테스트] 모든 테스트 성공 (%1/4)").arg(success_count).toStdString());
            return;
        }
        log::error(QStringLiteral("[시스템 테스트] 일부 테스트 실패 (성공: %1/4, 실패: %2/4)")
                       .arg(success_count)
                       .arg(fail_count)
                       .toStdString());
        const QStringList lines = final_result.split('\n');
        log::error(("[시스템 테스트 상세 결과] " + lines.join(QStringLiteral(" | "))).toStdString());
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty() && l.contains(kFail))
                log::error(("[시스템 테스트 실패 항목] " + l.trimmed()).toStdString());
    } catch (const std::exception& e) {
        log::error(std::string("시스템 테스트 결과 로깅 중 오류: ") + e.what());
    }
}

// Stores the mark that check_system_test_needed() reads, which keeps the recommendation from
// coming back. The parameters go in by position, the mark first and then the member's id.
void SupportArea::update_test_completion_status() {
    try {
        if (session().id.isEmpty()) return;
        mysqll_any(sql::kStoreTestMark, Json::array({"완료", session().id.toStdString()}));
    } catch (const std::exception& e) {
        log::error(std::string("테스트 완료 상태 업데이트 오류: ") + e.what());
    }
}

void SupportArea::restore_test_button_style() {
    try {
        if (auto* b = w<QAbstractButton>("commandLinkButton_72")) {
            // An empty style sheet gives the button back its inherited look.
            b->setStyleSheet(QString());
            b->setText(session().is_lite_mode ? QStringLiteral("토비토비노트lite 작동 테스트")
                                              : QStringLiteral("토비토비노트 작동 테스트"));
        }
    } catch (const std::exception& e) {
        log::error(std::string("테스트 버튼 스타일 복원 오류: ") + e.what());
    }
}

// Takes the caption returned by the result box. "OK", or "" from a box closed without a button,
// does nothing.
void SupportArea::handle_test_result_button(const QString& caption) {
    if (caption != QStringLiteral("해결방법 보기")) return;
    QString error;
    if (!seams().browser->open(session().BLOG_URL + QStringLiteral("/159"), &error))
        log::error("웹사이트 열기 중 오류: " + error.toStdString());
}

void SupportArea::show_test_results(const QString& final_result) {
    if (test_dialog && test_dialog->isVisible()) test_dialog->close();
    const int success_count = occurrences(final_result, kPass);
    const int fail_count = occurrences(final_result, kFail);
    log_system_test_results(final_result, success_count, fail_count);
    // One passed check is enough to store the mark and drop the highlight, even beside failures.
    if (success_count > 0) {
        update_test_completion_status();
        restore_test_button_style();
    }
    QString informative =
        fail_count == 0
            ? QStringLiteral("완벽합니다! 시스템이 정상 작동합니다. (%1/4)").arg(success_count)
            : QStringLiteral("일부 테스트가 실패했습니다. (성공: %1/4, 실패: %2/4)").arg(success_count).arg(fail_count);
    // Said only when the result mail actually went out.
    const bool mail_sent = final_result.contains(QStringLiteral("이메일 발송: ✅ 성공"));
    // The text searched for is the check's name, ": " and the pass marker just as run() joins
    // them; renaming the mail check there would make this sentence disappear.
    if (!session().emm.isEmpty() && mail_sent)
        informative += QStringLiteral("\n\n📧 테스트 결과를 %1로 발송했습니다.").arg(box_value(session().emm));
    std::vector<BoxButton> buttons{{QStringLiteral("OK"), ButtonRole::accept}};
    // handle_test_result_button() recognises the button by this exact caption.
    if (fail_count > 0) buttons.push_back({QStringLiteral("해결방법 보기"), ButtonRole::action});
    const QString clicked = seams().boxes->ask(&form(), fail_count == 0 ? BoxIcon::information : BoxIcon::warning,
                                               QStringLiteral("시스템 테스트 결과"),
                                               QStringLiteral("시스템 테스트가 완료되었습니다.\n\n") + informative +
                                                   QStringLiteral("\n\n") + box_value(final_result),
                                               buttons);
    handle_test_result_button(clicked);
    // test_finished is the last thing run() does, so the wait without a limit is short. The thread
    // must have ended before it is deleted, because destroying a running QThread aborts the
    // program; the null tells cancel_test() that no run is left.
    if (system_test_thread) {
        system_test_thread->quit();
        system_test_thread->wait();
        system_test_thread->deleteLater();
        system_test_thread = nullptr;
    }
}

}  // namespace tovi::app
