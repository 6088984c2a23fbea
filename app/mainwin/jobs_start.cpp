// Conversion starts from the job table and the conversion workers' cb.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>
#include <QTableWidget>

#include "app/mainwin/gateway.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "engine/core/json.h"
#include "engine/services/core_state.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"
#include "engine/services/web_forms.h"
#include "engine/workers/result_store.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi::app {

using jobs::text_of;

namespace {

// A failure whose text is the one the member sees.
struct StartError : Error {
    explicit StartError(const std::string& text) : Error(ErrorKind::peer, text) {}
};

// Shown to the member when a result can't be stored; the actual cause goes only to the log.
constexpr const char* kStoreFailed = "파일 처리 중 오류가 발생했습니다. 잠시 후 다시 시도해주세요.";

}  // namespace

// Entry for converting the selected jobs, from the member or from work_th's automatic start. The
// rows go through hwps_lite or hwps_normal to start_rows, which calls process_single_file for
// each; that collects the options and calls runing, which fetches the result and starts a worker.
// The worker's reports come back to wota, wore and wore2.
void JobsArea::hwps() {
    SessionState& s = session();
    try {
        if (auto* l = w<QLabel>(QStringLiteral("label_64"))) l->clear();
        auto* start = w<QAbstractButton>(QStringLiteral("pushButton_7"));
        // Checked here as well as in but_en, because the balance may have changed since the button
        // was last set, and the automatic start doesn't go through the button.
        if (s.포인트 < 0) {
            if (start) start->setEnabled(false);
            const QString text = QStringLiteral("포인트가 마이너스인 경우에는 한글작업이 되지 않습니다.");
            seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"), text);
            if (auto* l = w<QLabel>(QStringLiteral("label_28"))) l->setText(text);
            return;
        }
        if (start) start->setEnabled(true);
        const QList<int> rows = get_selected_rows();
        // An empty list means that the member was already told or declined, so nothing more is
        // shown.
        if (rows.isEmpty()) return;
        if (s.is_lite_mode)
            hwps_lite(rows);
        else
            hwps_normal(rows);
    } catch (const std::exception& e) {
        log::error(std::string("HWP 작업 실행 오류: ") + e.what() + "\n" + e.what());
        seams().boxes->ask(
            &form(), BoxIcon::critical, QStringLiteral("오류"),
            QStringLiteral("HWP 작업 중 오류가 발생했습니다:\n") + box_value(QString::fromStdString(e.what())));
    }
}

// Gives the rows to convert in ascending order, or an empty list when there is nothing to do.
// Fully selected rows come first; failing those, the rows of single selected cells; failing those,
// the current row.
QList<int> JobsArea::get_selected_rows() {
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
    const QString none = QStringLiteral("선택된 파일이 없습니다.");
    try {
        if (!table) throw std::runtime_error("작업 목록이 없습니다");
        QList<int> rows;
        if (auto* model = table->selectionModel()) {
            for (const QModelIndex& i : model->selectedRows()) rows << i.row();
            // Several cells of one row must yield that row once, or the job would be started
            // twice. Cells in rows 4, 2 and 2 give 4, 2 and after sorting 2, 4.
            if (rows.isEmpty())
                for (const QModelIndex& i : model->selectedIndexes())
                    if (!rows.contains(i.row())) rows << i.row();
        }
        std::sort(rows.begin(), rows.end());
        if (rows.isEmpty()) {
            if (table->currentRow() < 0) {
                seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"), none);
                return {};
            }
            rows << table->currentRow();
        }
        if (rows.size() > 1) {
            const QString answer = seams().boxes->ask(
                &form(), BoxIcon::question, QStringLiteral("다중 파일 처리"),
                QStringLiteral("선택된 %1개의 파일을 모두 처리하시겠습니까?").arg(rows.size()),
                {{QStringLiteral("Yes"), ButtonRole::accept}, {QStringLiteral("No"), ButtonRole::reject}});
            // Only an explicit "Yes" goes on; another answer gives up all the rows, not just the
            // extra ones.
            if (answer != QStringLiteral("Yes")) return {};
        }
        return rows;
    } catch (const std::exception& e) {
        log::error(std::string("파일 선택 확인 중 오류: ") + e.what());
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"), none);
        return {};
    }
}

namespace {
// Starts the rows one after another without waiting for a conversion to end, so several workers
// can be alive at once. process_single_file turns exceptions into a result, so a failing row
// doesn't keep the next ones from being tried. The summary box appears only if some row failed.
void start_rows(JobsArea& window, const QList<int>& rows, const QString& title) {
    QStringList ok, failed;
    for (int row : rows) {
        const JobsArea::FileResult r = window.process_single_file(row);
        if (r.success)
            ok << r.filename;
        else
            failed << r.filename + QStringLiteral(" (") + r.error + QStringLiteral(")");
    }
    if (!failed.isEmpty()) window.show_processing_result(ok, failed, title);
}
}  // namespace

void JobsArea::hwps_lite(const QList<int>& rows) {
    if (auto* b = w<QWidget>(QStringLiteral("commandLinkButton_31"))) b->hide();
    start_rows(*this, rows, QStringLiteral("Lite 모드 처리 결과"));
}

void JobsArea::hwps_normal(const QList<int>& rows) { start_rows(*this, rows, QStringLiteral("다중 파일 처리 완료")); }

// Reads the job afresh from the database, refuses one that can't be converted, gathers the options
// from the form and hands them to runing. The table supplies only the serial number (column 8),
// the file name (column 1) and the column setting (column 2).
JobsArea::FileResult JobsArea::process_single_file(int row_index) {
    SessionState& s = session();
    FileResult result;
    // A placeholder, so that a failure before the table is read still has a name in the summary.
    result.filename = QStringLiteral("알 수 없음");
    try {
        auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
        if (!table || !table->item(row_index, 8)) throw std::runtime_error("작업 행이 없습니다");
        const QString serial = table->item(row_index, 8)->text();
        result.filename = table->item(row_index, 1) ? table->item(row_index, 1)->text() : QString();
        // The statement depends on the mode: entry 1 in lite mode, entry 0 otherwise. The member's
        // id and number are passed with the serial number.
        const std::optional<Json> rows = query(sql::kJobBySerial[s.is_lite_mode ? 1 : 0],
                                               Json::array({s.id.toStdString(), s.고유번호, serial.toLongLong()}));
        // A failed query and a job that isn't found give the member the same message.
        if (!rows || !rows->is_array() || rows->empty()) {
            result.error = QStringLiteral("파일 정보 없음");
            return result;
        }
        const Json& job = (*rows)[0];
        const QString kind = text_of(job.value("작업종류", Json()));
        // A job still being decoded has no finished result to convert, so it is turned away before
        // the web host is asked.
        if (kind == QStringLiteral("해독중") || kind == QStringLiteral("이미지해독")) {
            result.error = QStringLiteral("해독 중");
            return result;
        }
        if (text_of(job.value("오류", Json())) == QStringLiteral("삭제")) {
            result.error = QStringLiteral("삭제된 파일");
            return result;
        }
        StartOptions o;
        o.p단 = table->item(row_index, 2) ? table->item(row_index, 2)->text() : QString();
        o.파일명 = result.filename;
        // These helpers read a widget by name and fall back to a fixed value if the form lacks it,
        // so a missing control doesn't stop the start.
        auto slider = [this](const char* name, int fallback) {
            auto* sl = w<QSlider>(QString::fromLatin1(name));
            return sl ? sl->value() : fallback;
        };
        auto checked = [this](const char* name) {
            auto* c = w<QCheckBox>(QString::fromLatin1(name));
            return c && c->isChecked() ? 1 : 0;
        };
        auto line = [this](const char* name) {
            auto* e = w<QLineEdit>(QString::fromLatin1(name));
            return e ? e->text().trimmed() : QString();
        };
        o.fontz = slider("horizontalSlider_2", 10);
        o.시작페이지 = line("lineEdit_6");
        o.끝페이지 = line("lineEdit_5");
        o.미주 = checked("checkBox_2");
        // Slider value 1 means a4 and other values b4; without the slider the fallback of 1 gives
        // a4. The orientation below works likewise, but its fallback of 0 gives "세로".
        o.용지크기 = slider("verticalSlider", 1) == 1 ? QStringLiteral("a4") : QStringLiteral("b4");
        o.용지방향 = slider("verticalSlider_2", 0) == 1 ? QStringLiteral("가로") : QStringLiteral("세로");
        o.h단 = line("lineEdit_11");
        o.se = checked("checkBox_3");
        o.수수 = checked("checkBox_4");
        o.영수 = checked("checkBox_5");
        o.글통 = checked("checkBox_9");
        o.c8 = checked("checkBox_8");
        // A count that is missing or not a number is taken as 0, so runing writes 1 for the first
        // start.
        o.한글작업수 = jobs::whole(job.value("한글작업수", Json())).value_or(0);
        runing(text_of(job.value("pdfid", Json())), o, kind, serial);
        result.success = true;
        return result;
    } catch (const std::exception& e) {
        log::error(std::string("단일 파일 처리 오류: ") + e.what());
        result.error = QStringLiteral("처리 오류");
        return result;
    }
}

namespace {

// Makes sure the job's result is stored on the web host: stored already, or
// stored on request, or fetched from the OCR service and put into the SFTP
// store (the place named in the session's `config`). Throws StartError when
// none of it worked.
void ensure_stored(const tovi::Clients& clients, const Json& config, const std::string& pdfid) {
    const ResultStore store(clients);
    // A result that is already stored needs no request at all, which makes repeated conversions of
    // the same job cheap.
    if (store.stored_already(pdfid)) return;
    // Called with the reason when the web host doesn't store the result. It only logs; the text
    // "fallback" refers to the SFTP way that store then takes with the place given below.
    const auto refused = [](const StoreRefusal& r) {
        std::string error;
        switch (r.why) {
            case StoreRefusal::Why::no_reply:
            case StoreRefusal::Why::status:
                error = "HTTP 오류: " + std::to_string(r.status);
                break;
            case StoreRefusal::Why::not_json:
                error = "서버 응답이 유효한 JSON이 아닙니다: " + tovi::json_excerpt(r.body);
                break;
            case StoreRefusal::Why::not_stored:
                // The host's own error is used only if it is a string; a missing value or another
                // JSON type gives the generic text instead of an exception.
                error = "서버 저장 실패: " + (r.error && r.error->is_string() ? r.error->get<std::string>()
                                                                              : std::string("알 수 없는 오류"));
                break;
        }
        log::error(error);
        log::warning("서버 PHP 방식 실패, SFTP 방식으로 fallback: " + error);
    };
    // Passed as a function, so the SFTP settings are read from the configuration only when the
    // store asks for them.
    const auto place = [&config] { return jobs::sftp_place(config); };
    try {
        store.store(pdfid, refused, place);
    } catch (const std::exception& e) {
        log::error(std::string("SFTP 업로드 실패: ") + e.what());
        // Replaces the technical error, logged just above, with a text fit for the member; runing
        // shows it in its error box.
        throw StartError(kStoreFailed);
    }
}

}  // namespace

// Checks the folder and the page range, fetches the stored result, adds a row to the progress
// list, fills the worker's options and starts the worker. The checks come before the working page
// is shown, and the job is counted as started only after the result has been downloaded and
// parsed. A refusal or an exception is shown to the member and gives false.
bool JobsArea::runing(const QString& pdfid, const StartOptions& o, const QString& 작업종류, const QString& 일련) {
    SessionState& s = session();
    if (s.토비토비완료.isEmpty()) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                           QStringLiteral("토비토비완료 폴더를 먼저 설정 후 다시 작업을 부탁드립니다."));
        if (links_.choose_folders) links_.choose_folders();
        return false;
    }
    try {
        // An empty field also leaves its flag false, so emptiness is tested separately: both empty
        // is accepted, "3" with an empty end is accepted, "abc" is refused, and "5" to "2" is
        // refused. The flags later tell whether a number was given.
        bool ok_start = false, ok_end = false;
        const long long start_page = o.시작페이지.toLongLong(&ok_start);
        const long long end_page = o.끝페이지.toLongLong(&ok_end);
        if ((!o.시작페이지.isEmpty() && !ok_start) || (!o.끝페이지.isEmpty() && !ok_end) ||
            (ok_start && ok_end && start_page > end_page)) {
            seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                               QStringLiteral("작업 할 페이지가 이상합니다."));
            return false;
        }
        workingg(1);
        // The store and the download wait on the web host; the window keeps painting meanwhile.
        const web::Response file = off_gui([&clients = clients(), config = s.config, id = pdfid.toStdString()] {
            // Has to come before the download, which reads the file that this call makes sure is
            // stored.
            ensure_stored(clients, config, id);
            return clients.web->result_file(id);
        });
        // Stops here if the file didn't arrive, before a list row is added or the job is marked;
        // the handler below logs it and shows the box.
        if (!file.success()) throw std::runtime_error("결과 파일을 받지 못했습니다: " + file.kind);
        const Json result = tovi::parse_json(file.body);

        long long pages_in_result = 0;
        const bool has_pages = result.is_object() && result.contains("pages") && result["pages"].is_array();
        if (has_pages) pages_in_result = static_cast<long long>(result["pages"].size());
        const std::optional<QString> estimate =
            jobs::estimate_text(result, file.body, ok_start ? start_page : 1, ok_end ? end_page : 0);
        if (!has_pages) log::warning("JSON 데이터에 'pages'가 없거나 유효하지 않습니다.");
        if (auto* l = w<QLabel>(QStringLiteral("label_33")))
            l->setText(
                QStringLiteral(
                    "한글이 자동 실행됩니다. 잠시만 기다려 주세요. 그 후 토비토비노트가 워딩이 시작됩니다.<br>") +
                estimate.value_or(QString()));

        auto* list = w<QTableWidget>(QStringLiteral("tableWidget_4"));
        int row = 0;
        if (list) {
            list->setColumnCount(3);
            list->setHorizontalHeaderLabels(
                {QStringLiteral("상태"), QStringLiteral("파일명"), QStringLiteral("작업진행")});
            list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
            // The count before the insertion is the index of the new row. That number travels with
            // the worker as 행수 and as its "tovi_row" property, and the result slots use it to find
            // both the row and the worker.
            row = list->rowCount();
            list->insertRow(row);
            list->setItem(row, 0, new QTableWidgetItem(QStringLiteral("워딩중")));
            list->setItem(row, 1, new QTableWidgetItem(o.파일명));
            list->setItem(row, 2, new QTableWidgetItem(QString()));
        }

        HwpJobOptions opt;
        opt.행수 = row;
        opt.pdfid = pdfid.toStdString();
        opt.단 = o.p단.toStdString();
        opt.fontz = o.fontz;
        long long first = ok_start ? start_page : 1;
        long long last = ok_end ? end_page : 0;
        // An end of 0 means none was given. For a result of 12 pages, 0 and 20 both become 12,
        // while 5 stays 5.
        if (last == 0 || last > pages_in_result) last = pages_in_result;
        // Image jobs aren't converted by page range, so both ends are passed as 0 whatever the
        // fields say.
        if (작업종류 == QStringLiteral("이미지")) first = last = 0;
        opt.시작페이지 = std::to_string(first);
        opt.끝페이지 = std::to_string(last);
        opt.미주 = o.미주;
        opt.용지크기 = o.용지크기.toStdString();
        opt.용지방향 = o.용지방향.toStdString();
        opt.h단 = o.h단.toStdString();
        opt.파일명 = o.파일명.toStdString();
        opt.se = o.se;
        opt.수수 = o.수수;
        opt.영수 = o.영수;
        opt.글통 = o.글통;
        opt.c8 = o.c8;
        auto slider = [this](const char* name, int fallback) {
            auto* sl = w<QSlider>(QString::fromLatin1(name));
            return sl ? sl->value() : fallback;
        };
        auto box = [this](const char* name) {
            auto* c = w<QCheckBox>(QString::fromLatin1(name));
            return c && c->isChecked();
        };
        // Passes on the three-way state of a check box: 0 unchecked, 1 partly checked, 2 checked.
        // The helper above it reduces a box to yes or no.
        auto state = [this](const char* name) {
            auto* c = w<QCheckBox>(QString::fromLatin1(name));
            return c ? static_cast<int>(c->checkState()) : 0;
        };
        auto combo = [this](const char* name) {
            auto* c = w<QComboBox>(QString::fromLatin1(name));
            return c ? c->currentText().toStdString() : std::string();
        };
        opt.기본글크 = slider("horizontalSlider_2", 10);
        opt.수1 = state("checkBox_14");
        opt.수2 = state("checkBox_15");
        opt.수3 = state("checkBox_16");
        opt.한제 = box("checkBox_11");
        opt.개요 = box("checkBox_7");
        opt.작페 = box("checkBox_12");
        opt.손글 = box("checkBox_10");
        opt.미뒤 = box("checkBox_6");
        opt.백실 = box("checkBox_13");
        opt.이제 = box("checkBox_17");
        opt.이해 = box("checkBox_19");
        opt.이해d = slider("horizontalSlider", 200);
        opt.수식글꼴 = combo("comboBox_3");
        opt.그중 = box("checkBox_18");
        opt.자동실행 = box("checkBox_20");
        opt.자동종료 = box("checkBox_21");
        opt.작업종류 = 작업종류.toStdString();
        opt.oen = box("checkBox_22");
        opt.sp = slider("horizontalSlider_3", 0);
        opt.rm = combo("comboBox_4");
        opt.행렬정렬 = combo("comboBox_5");
        SpacingTable spacing;
        // The spacing table holds text only, so a value that isn't a string is stored as its JSON
        // text: the number 3 becomes "3". Anything but an object leaves the table empty.
        if (s.띄.is_object())
            for (auto it = s.띄.begin(); it != s.띄.end(); ++it)
                spacing[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
        opt.띄 = spacing;
        if (auto* l = w<QLabel>(QStringLiteral("label_111"))) l->clear();

        // Done before the worker is started, as fnc_changed does for the poller.
        push_member_into_engine();
        // The job is marked only now that nothing can refuse it any more.
        mysqll_any(sql::kMarkJobStarted,
                   Json::array({o.한글작업수 + 1, s.id.toStdString(), s.고유번호, 일련.toLongLong()}));
        ConversionSlots cb;
        cb.request_column_choice = [this](QString name, int ordered, int predicted) {
            handle_column_choice_request_from_hwp(name, ordered, predicted);
        };
        cb.wopr = [this](QString pr, int r) { wota(pr, r); };
        cb.relu = [this](QString a, QString b, QString c, int r) { wore(a, b, c, r); };
        cb.relu2 = [this](QString a, QString b, QString c, int r) { wore2(a, b, c, r); };
        ConversionHandle started = workers->start_conversion(this, clients(), opt, std::move(cb));
        // wore is told only a row number, and this property is how it finds the thread that
        // belongs to it.
        if (started.handle.thread) started.handle.thread->setProperty("tovi_row", row);
        // The session and threadhwp_proceed_ follow the latest conversion only, while conversions_
        // keeps each one. Both copies must be taken before the handle is moved into the list,
        // which leaves it without usable content.
        s.threadhwp = started.handle;
        threadhwp_proceed_ = started.set_proceed;
        conversions_.push_back(std::move(started));
        return true;
    } catch (const StartError& e) {
        log::error(std::string("한글 작업 시작시 오류 2: ") + e.what() + "\n" + e.what());
        seams().boxes->ask(&form(), BoxIcon::critical, QStringLiteral("오류"),
                           QStringLiteral("runing 함수 오류:\n") + box_value(QString::fromStdString(e.what())));
    } catch (const std::exception& e) {
        log::error(std::string("한글 작업 시작시 오류 2: ") + e.what() + "\n" + e.what());
        seams().boxes->ask(&form(), BoxIcon::critical, QStringLiteral("오류"),
                           QStringLiteral("runing 함수 오류:\n") + box_value(QString::fromStdString(e.what())));
    }
    return false;
}

// A mixed outcome keeps the given title and the information icon; only when no file succeeded does
// the box become a warning titled "처리 실패".
void JobsArea::show_processing_result(const QStringList& successful_files, const QStringList& failed_files,
                                      const QString& title) {
    try {
        const QString text = box_value(jobs::summary_text(successful_files, failed_files));
        if (!successful_files.isEmpty())
            seams().boxes->ask(&form(), BoxIcon::information, title, text);
        else
            seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("처리 실패"), text);
    } catch (const std::exception& e) {
        log::error(std::string("결과 표시 오류: ") + e.what());
    }
}

// Tells the member that the set and the predicted column counts differ, without asking: the
// conversion is told to go on at once and the notice stays in label_111 until the next start
// clears it.
void JobsArea::handle_column_choice_request_from_hwp(const QString& 파일명, int 단, int 예측단) {
    if (auto* l = w<QLabel>(QStringLiteral("label_111"))) {
        l->setTextFormat(Qt::RichText);
        // The two arg calls apply only to the last literal, so a "%1" inside a file name isn't
        // replaced. The name is escaped because the label renders rich text. The prediction counts
        // from zero: 0 is shown as 1단.
        l->setText(
            QStringLiteral("<br><b>[단 구성 확인 필요]</b> 파일: ") + jobs::html_escaped(파일명) +
            QStringLiteral("<br>설정: %1단 / 자동예측: %2단<br>PDF 단 정보 수정방법은 하단의 'PDF단 정보 수정' "
                           "버튼을 클릭해주세요.<br><br>- 자동예측이 추측일 뿐 무조건 맞는 것은 아닙니다. -<br>- "
                           "현재 1단 예측만 시범 시행 중 입니다. -")
                .arg(단)
                .arg(예측단 + 1));
        l->show();
        l->adjustSize();
    }
    // The answer is set before the signal goes out, so it is in place when the waiting worker
    // wakes. The signal is sent even if no answer could be set, or the worker would keep waiting.
    if (session().threadhwp.running() && threadhwp_proceed_) threadhwp_proceed_(true);
    emit column_choice_interaction_done();
}

// Writes a worker's progress into its list row. The bounds check drops a report whose row isn't
// there.
void JobsArea::wota(const QString& pr, int 행수) {
    auto* list = w<QTableWidget>(QStringLiteral("tableWidget_4"));
    if (list && 행수 >= 0 && 행수 < list->rowCount()) list->setItem(행수, 2, new QTableWidgetItem(pr));
}

// Takes a conversion's final report: finds the worker by its row, lets it end, records the outcome
// and updates list and page. Texts other than "성공", "실패" and "단" are ignored. The outcome is
// recorded even if the worker's thread is already gone.
void JobsArea::wore(const QString& 결과, const QString& 파일명, const QString& pdfid, int 행수) {
    SessionState& s = session();
    if (결과 != QStringLiteral("성공") && 결과 != QStringLiteral("실패") && 결과 != QStringLiteral("단")) return;
    // The worker that reported: every worker carries its own list row.
    QPointer<QThread> reporter;
    for (auto it = conversions_.begin(); it != conversions_.end();) {
        // Handles whose thread object no longer exists are dropped on the way, so the list shrinks
        // at each final report.
        if (!it->handle.thread) {
            it = conversions_.erase(it);
            continue;
        }
        if (it->handle.thread->property("tovi_row").toInt() == 행수) reporter = it->handle.thread;
        ++it;
    }
    if (reporter) {
        for (const ConversionHandle& c : conversions_)
            if (c.handle.thread == reporter && c.handle.stop) c.handle.stop();
        // Its job is done; it only closes its automation object. A worker
        // that takes longer ends on its own and stays owned until then.
        reporter->wait(5000);
        // Only the latest conversion is held by the session. If rows 0 and 1 are both running and
        // row 0 reports, the session keeps row 1's handle, and workingg goes on showing work. The
        // clearing has to precede ending and fai, which call workingg themselves.
        if (s.threadhwp.thread == reporter) {
            s.threadhwp.clear();
            threadhwp_proceed_ = nullptr;
        }
    }
    auto* list = w<QTableWidget>(QStringLiteral("tableWidget_4"));
    auto set_list = [&](int col, const QString& text) {
        if (list && 행수 >= 0 && 행수 < list->rowCount()) list->setItem(행수, col, new QTableWidgetItem(text));
    };
    if (결과 == QStringLiteral("성공")) {
        ending(파일명, pdfid);
        set_list(0, QStringLiteral("완료"));
        set_list(2, QStringLiteral("100%"));
    } else if (결과 == QStringLiteral("실패")) {
        fai(파일명, pdfid);
        set_list(0, QStringLiteral("실패"));
    } else {
        fai2(파일명, pdfid);
        set_list(0, QStringLiteral("중지"));
    }
    // After "성공" and "실패" the result on the page survives this call because result_on_page_ is
    // set. After "단" it isn't, so an idle page shows that no file is in work.
    workingg(0);
}

// Explains an error or a warning to the member; the job's outcome is not recorded here but in
// wore. An error also goes to label_64, escaped, where it stays until hwps or ending clears it.
void JobsArea::wore2(const QString& 결과, const QString& 오류정보, const QString&, int) {
    const std::vector<BoxButton> buttons = {{QStringLiteral("해결 방법 보기"), ButtonRole::action},
                                            {QStringLiteral("닫기"), ButtonRole::reject}};
    // Acts only on the help button. If the browser can't be opened, the address is shown in a box
    // so that the member can visit it by hand.
    auto help = [this](const QString& answer) {
        if (answer != QStringLiteral("해결 방법 보기")) return;
        const QString address = session().BLOG_URL + QStringLiteral("/157");
        QString error;
        if (!seams().browser->open(address, &error)) {
            log::error("웹브라우저 열기 오류: " + error.toStdString());
            seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("안내"),
                               QStringLiteral("다음 링크를 직접 방문해주세요:\n") + box_value(address));
        }
    };
    if (결과 == QStringLiteral("오류")) {
        if (auto* l = w<QLabel>(QStringLiteral("label_64"))) l->setText(jobs::html_escaped(오류정보));
        // Both words must occur for the message about COM registration; otherwise the general
        // advice on starting the word processor is given.
        if (오류정보.contains(QStringLiteral("COM")) && 오류정보.contains(QStringLiteral("등록"))) {
            help(seams().boxes->ask(
                &form(), BoxIcon::warning, QStringLiteral("한글 COM 등록 실패"),
                QStringLiteral("한글 프로그램 COM 자동 등록에 실패했습니다.\n\n") + box_value(오류정보), buttons));
        } else {
            help(seams().boxes->ask(
                &form(), BoxIcon::warning, QStringLiteral("한글 실행 오류"),
                QStringLiteral(
                    "한글 실행 오류가 발생했습니다.\n\n토비토비노트가 한글을 실행하지 못해 오류가 발생하였습니다. "
                    "\n 이 문제가 해결되기 전에는 PDF를 새로 업로드 하지 마세요.(포인트가 소모됩니다.)\n\n"
                    "1.백신 프로그램이 한글 실행을 차단할 수 있습니다. \n2. 프로그램 권한 설정의 문제일 수 "
                    "있습니다.\n3.한글 경로 설정의 문제(가장 가능성이 높습니다.).\n"),
                buttons));
        }
    } else if (결과 == QStringLiteral("경고")) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("파일 저장 경로 경고"),
                           QStringLiteral("파일 저장 위치 변경 알림\n\n") + box_value(오류정보),
                           {{QStringLiteral("확인")}});
    }
}

// Records success and shows it on the working page. workingg(0) has to run before the picture and
// text are set, since it clears both labels while no result is marked as shown; the flag set
// afterwards protects them from the call at the end of wore.
void JobsArea::ending(const QString& 파일명, const QString& pdfid) {
    SessionState& s = session();
    mysqll_any(sql::kJobOutcome, Json::array({"완료", s.버전.toStdString(), pdfid.toStdString(), s.id.toStdString()}));
    workingg(0);
    if (auto* l = w<QLabel>(QStringLiteral("label_31"))) l->setPixmap(ui_picture(QStringLiteral("ui_img/suc.png")));
    if (auto* l = w<QLabel>(QStringLiteral("label_33")))
        l->setText(jobs::html_escaped(파일명) +
                   QStringLiteral("<br>작업완료 했습니다. <br>파일은 토비토비완료 폴더에 파일이 저장되었습니다."));
    result_on_page_ = true;
    if (auto* l = w<QLabel>(QStringLiteral("label_64"))) l->clear();
    tablere(s.id, s.고유번호, 0, 0);
}

// The failure counterpart of ending, with the same order of steps. It leaves label_64 alone, so an
// error text put there by wore2 can still be read beside the result.
void JobsArea::fai(const QString& 파일명, const QString& pdfid) {
    SessionState& s = session();
    mysqll_any(sql::kJobOutcome,
               Json::array({"한글작업실패", s.버전.toStdString(), pdfid.toStdString(), s.id.toStdString()}));
    workingg(0);
    if (auto* l = w<QLabel>(QStringLiteral("label_31"))) l->setPixmap(ui_picture(QStringLiteral("ui_img/fai.png")));
    if (auto* l = w<QLabel>(QStringLiteral("label_33")))
        l->setText(jobs::html_escaped(파일명) +
                   QStringLiteral("의<br> 작업이 실패되었습니다.<br>해결이 안 된다면 오류 신고를 해주세요."));
    result_on_page_ = true;
    tablere(s.id, s.고유번호, 0, 0);
}

// Only records that the conversion was stopped. It puts no result on the page and doesn't reload
// the job table; wore sets the list row and the page.
void JobsArea::fai2(const QString&, const QString& pdfid) {
    SessionState& s = session();
    mysqll_any(sql::kJobOutcome, Json::array({"중지", s.버전.toStdString(), pdfid.toStdString(), s.id.toStdString()}));
}

}  // namespace tovi::app
