/*
 * Ties the clean-up form to its run: the table's rows give the file list, four check boxes give
 * the options, and records_ holds what the previews stored. launch() lets a preview dialog write
 * into records_, and start_file_processing() hands those records and the file list to a
 * FileProcessWorker, whose progress, finished and error signals come back to the slots at the end.
 * Page-keyed records count pages from 0 through the listed files in row order, so a swap of rows
 * has to renumber them and clearing the list has to drop them. An outcome slot writes the log,
 * releases the worker and then shows its box.
 */
#include "app/cleanup_gui/cleanup_tab.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <optional>

#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/message_boxes.h"
#include "app/cleanup_gui/threshold_dialogs.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

const QString kGreen = "background-color: #4CAF50; color: white; font-weight: bold;";
const QString kGrey = "background-color: #cccccc; color: gray; font-weight: bold;";
// Counts lines of text, not messages, and is applied when a progress line comes in; the outcome
// text may go past it.
constexpr int kLogLines = 50;

std::string s(const QString& q) { return q.toStdString(); }

// Writes {0: 30, 4: 55} for a map with those two entries and {} for an empty one. A length above 1
// means an entry already follows the brace, so a comma is due.
std::string int_table(const std::map<int, int>& m) {
    std::string out = "{";
    for (const auto& [k, v] : m) out += (out.size() > 1 ? ", " : "") + std::to_string(k) + ": " + std::to_string(v);
    return out + "}";
}

// Moves the keys of pages [first, first + a) behind the b pages that follow
// them, and those b pages to the front: the numbering after two files swap.
template <typename T>
void swap_page_ranges(std::map<int, T>& m, int first, int a, int b) {
    // With first = 2, a = 3 and b = 1, keys 2, 3, 4 become 3, 4, 5 and key 5 becomes 2, while keys
    // outside that range stay. A second map is filled because a new key can equal one that has not
    // been moved yet. The mapping is one to one, so emplace never meets a key already taken.
    std::map<int, T> out;
    for (auto& [k, v] : m) {
        int key = k;
        if (k >= first && k < first + a)
            key = k + b;
        else if (k >= first + a && k < first + a + b)
            key = k - a;
        out.emplace(key, std::move(v));
    }
    m = std::move(out);
}

// Counts through the same PreviewPages::from_files that launch() uses, so the renumbering after a
// swap agrees with the numbers the dialogs stored.
int pages_of(const QString& path) { return PreviewPages::from_files({s(path)}).count(); }

}  // namespace

CleanupTab::CleanupTab(CleanupTabControls controls, CleanupTabSeams seams, QObject* parent)
    : QObject(parent), c_(controls), seams_(std::move(seams)) {
    // Brings the buttons into line with the boxes as they stand now; a later change of a box needs
    // another call.
    update_settings_button_state();
}

CleanupTab::~CleanupTab() {
    // Closing stops a running worker: stop, up to 2 s, then terminated.
    if (file_process_worker_ && file_process_worker_->isRunning()) {
        file_process_worker_->stop();
        if (!file_process_worker_->wait(2000)) {
            // terminate() does not wait for the thread to end, so the second wait() has to.
            // Destroying a QThread object that is still running would bring the program down.
            file_process_worker_->terminate();
            file_process_worker_->wait();
        }
    }
}

// Pairs each settings button with the check box of its step. A missing button is skipped, and a
// missing box counts as unticked, which leaves its button grey and disabled.
void CleanupTab::update_settings_button_state() {
    try {
        const std::pair<QCheckBox*, QPushButton*> pairs[] = {
            {c_.checkBox_24, c_.pushButton_17}, {c_.checkBox_25, c_.pushButton_18}, {c_.checkBox_26, c_.pushButton_19}};
        for (const auto& [box, button] : pairs) {
            if (!button) continue;
            const bool on = box && box->isChecked();
            button->setEnabled(on);
            button->setStyleSheet(on ? kGreen : kGrey);
        }
    } catch (const std::exception& e) {
        log::error(std::string("설정 버튼 상태 업데이트 오류: ") + e.what());
    }
}

// Empties the rows and all four records together. Without a table nothing is touched; a table
// without a model still has its records dropped.
void CleanupTab::clear_tableutil() {
    if (!c_.tableutil) return;
    try {
        if (auto* model = c_.tableutil->model()) model->removeRows(0, model->rowCount());
        // Every record is keyed by page number, so none may outlive the list it was made on.
        records_.shading_config.reset();
        records_.red_config.reset();
        records_.handwriting_config.reset();
        records_.rotation_angles.reset();
        log::info("파일 목록 및 모든 설정값 초기화 완료");
        if (c_.textEdit_3) {
            c_.textEdit_3->clear();
            c_.textEdit_3->append("파일 목록이 초기화되었습니다.");
        }
    } catch (const std::exception& e) {
        log::error(std::string("tableutil 초기화 오류: ") + e.what());
        if (c_.textEdit_3) c_.textEdit_3->append(QString("초기화 오류: ") + e.what());
    }
}

void CleanupTab::move_tableutil_row_up() { move_row(-1); }
void CleanupTab::move_tableutil_row_down() { move_row(+1); }

// Swaps the current row with the one above (step -1) or below (step +1) and renumbers the
// page-keyed records to match. At either end of the list it does nothing.
void CleanupTab::move_row(int step) {
    if (!c_.tableutil) return;
    auto* model = qobject_cast<QStandardItemModel*>(c_.tableutil->model());
    if (!model) return;
    try {
        const QModelIndex current = c_.tableutil->currentIndex();
        if (!current.isValid()) {
            seams_.boxes->warning(seams_.window, "경고", "이동할 행을 선택해주세요.");
            return;
        }
        const int row = current.row();
        const int other = row + step;
        if (other < 0 || other >= model->rowCount()) return;

        // Page numbers of the two files before the swap.
        const int upper = std::min(row, other);
        // Adding up the pages of the rows above gives the number of the upper file's first page:
        // files of 2 and 4 pages above it make first = 6. All counts are taken before a cell
        // changes, so an exception here leaves table and records as they were.
        int first = 0;
        for (int r = 0; r < upper; ++r) first += pages_of(model->index(r, 1).data().toString());
        const int a = pages_of(model->index(upper, 1).data().toString());
        const int b = pages_of(model->index(upper + 1, 1).data().toString());

        for (int col = 0; col < model->columnCount(); ++col) {
            // Both texts are read before either setItem(), because the model owns its items and
            // deletes the one being replaced.
            const QString mine = model->index(row, col).data().toString();
            const QString theirs = model->index(other, col).data().toString();
            model->setItem(row, col, new QStandardItem(theirs));
            model->setItem(other, col, new QStandardItem(mine));
        }
        // The selection follows the moved file, so pressing the button again carries the same file
        // further.
        c_.tableutil->setCurrentIndex(model->index(other, 0));

        // Settings, turns and selections stay with the pages they were made on.
        if (a > 0 && b > 0) {
            if (records_.shading_config) swap_page_ranges(records_.shading_config->page_intensities, first, a, b);
            if (records_.red_config) swap_page_ranges(records_.red_config->page_black_threshes, first, a, b);
            // The four handwriting maps must move together: the removal states hold block ids that
            // mean something only beside the blocks of the same page.
            if (auto& h = records_.handwriting_config) {
                swap_page_ranges(h->page_confidence_thresholds, first, a, b);
                swap_page_ranges(h->removal_states, first, a, b);
                swap_page_ranges(h->detected_blocks_cache, first, a, b);
                swap_page_ranges(h->page_image_sizes, first, a, b);
            }
            if (records_.rotation_angles) swap_page_ranges(*records_.rotation_angles, first, a, b);
        }
    } catch (const std::exception& e) {
        log::error(std::string(step < 0 ? "행 위로 이동 오류: " : "행 아래로 이동 오류: ") + e.what());
        if (c_.textEdit_3) c_.textEdit_3->append(QString("이동 오류: ") + e.what());
    }
}

void CleanupTab::show_shading_settings_dialog() { launch(Preview::shading); }
void CleanupTab::show_red_settings_dialog() { launch(Preview::red); }
void CleanupTab::show_handwriting_settings_dialog() { launch(Preview::handwriting); }

// Runs one preview over the pages of all listed files. The dialog gets a pointer to records_ and
// stores its settings there itself, so nothing is copied back afterwards; what follows the dialog
// only writes the log line.
void CleanupTab::launch(Preview kind) {
    const char* error_line = kind == Preview::shading ? "음영 제거 설정 다이얼로그 오류: "
                             : kind == Preview::red   ? "빨강색 제거 설정 다이얼로그 오류: "
                                                      : "손글씨 제거 설정 다이얼로그 오류: ";
    try {
        const std::optional<QList<QPair<QString, QString>>> listed = files_to_process();
        // files_to_process() has already shown the reason in a box, so the launcher ends silently.
        if (!listed) return;
        const QList<QPair<QString, QString>>& files = *listed;
        // The row order is kept, since the position of a path in this list decides its page
        // numbers.
        std::vector<std::string> paths;
        for (const auto& f : files) paths.push_back(s(f.second));
        PreviewPages pages = PreviewPages::from_files(paths);
        if (pages.empty()) {
            seams_.boxes->warning(seams_.window, "경고", "이미지를 로드할 수 없습니다.");
            return;
        }
        // Done only once pages have loaded, so a failed launch leaves the records unchanged.
        if (!records_.rotation_angles) records_.rotation_angles.emplace();

        std::unique_ptr<PreviewDialog> dialog;
        if (kind == Preview::shading)
            dialog =
                std::make_unique<ShadingRemovalDialog>(std::move(pages), "음영 제거 설정", &records_, seams_.window);
        else if (kind == Preview::red)
            dialog = std::make_unique<RedRemovalDialog>(std::move(pages), "빨강색 제거 설정", &records_, seams_.window);
        else
            dialog = std::make_unique<HandwritingRemovalDialog>(std::move(pages), "손글씨 제거 설정", &records_,
                                                                seams_.detector, seams_.window);
        // Set by the signal that carries a QList<int>, which qOverload picks by its signature. If
        // the dialog closes without emitting it, ended stays false and no settings line is logged.
        bool ended = false;
        connect(dialog.get(), qOverload<const QList<int>&>(&PreviewDialog::finished), this,
                [&ended](const QList<int>&) { ended = true; });
        if (seams_.run_dialog)
            seams_.run_dialog(*dialog);
        else
            dialog->exec();
        if (!ended) return;
        if (kind == Preview::shading && records_.shading_config)
            log::info(
                "음영 제거 설정 완료: {'page_intensities': " + int_table(records_.shading_config->page_intensities) +
                ", 'default_intensity': " + std::to_string(records_.shading_config->default_intensity) + "}");
        else if (kind == Preview::red && records_.red_config)
            log::info("빨강색 제거 설정 완료: {'page_black_threshes': " +
                      int_table(records_.red_config->page_black_threshes) +
                      ", 'default_black_thresh': " + std::to_string(records_.red_config->default_black_thresh) + "}");
        else if (kind == Preview::handwriting)
            log::info(
                "손글씨 제거 설정 완료: " +
                std::to_string(records_.handwriting_config ? records_.handwriting_config->removal_states.size() : 0) +
                "개 페이지 선택 상태");
    } catch (const std::exception& e) {
        log::error_with_trace(std::string(error_line) + e.what(), e.what());
    }
}

std::optional<QList<QPair<QString, QString>>> CleanupTab::files_to_process() const {
    if (!c_.tableutil) {
        seams_.boxes->warning(seams_.window, "경고", "tableutil을 찾을 수 없습니다.");
        return std::nullopt;
    }
    QList<QPair<QString, QString>> files = listed_files();
    if (files.isEmpty()) {
        seams_.boxes->warning(seams_.window, "경고", "처리할 파일이 없습니다.");
        return std::nullopt;
    }
    return files;
}

// Column 0 holds the name and column 1 the path; a row lacking either is left out. No table or no
// model gives an empty list, which files_to_process() reports as nothing to process.
QList<QPair<QString, QString>> CleanupTab::listed_files() const {
    QList<QPair<QString, QString>> out;
    const QAbstractItemModel* model = c_.tableutil ? c_.tableutil->model() : nullptr;
    if (!model) return out;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex name = model->index(r, 0);
        const QModelIndex path = model->index(r, 1);
        if (!name.isValid() || !path.isValid() || name.data().isNull() || path.data().isNull()) continue;
        out.append({name.data().toString(), path.data().toString()});
    }
    return out;
}

// Reads the member's counter, adds one and writes it back. Without a query or a member function it
// does nothing, and when no row comes back it logs a warning and writes nothing.
void CleanupTab::count_start() {
    if (!seams_.query || !seams_.member) return;
    const auto [id, number] = seams_.member();
    const auto rows = seams_.query("SELECT 유틸 FROM 태그토비토비노트회원 WHERE id = ? AND 회원고유번호 = ?",
                                   Json::array({s(id), number}));
    if (!rows || !rows->is_array() || rows->empty()) {
        log::warning("유틸 사용 횟수를 읽을 수 없어 세지 않고 시작합니다");
        return;
    }
    const Json& value = (*rows)[0].value("유틸", Json());
    // A stored 12 or "12" both give 13, while a null or an empty string gives 1. Text that does
    // not start with a number makes stoll throw before anything is written, and the caller catches
    // it.
    long long count = 1;
    if (value.is_number_integer())
        count = value.get<long long>() + 1;
    else if (value.is_string() && !value.get<std::string>().empty())
        count = std::stoll(value.get<std::string>()) + 1;
    const std::string update = "UPDATE 태그토비토비노트회원 SET 유틸 = ? WHERE id = ?";
    if (seams_.write)
        seams_.write(update, Json::array({count, s(id)}));
    else
        seams_.query(update, Json::array({count, s(id)}));
}

void CleanupTab::start_file_processing() {
    // The counter has its own try block so that a failure there ends in a warning and the run
    // still goes ahead.
    try {
        count_start();
    } catch (const std::exception& e) {
        log::warning(std::string("유틸 사용 횟수를 읽을 수 없어 세지 않고 시작합니다: ") + e.what());
    }
    try {
        const std::optional<QList<QPair<QString, QString>>> listed = files_to_process();
        if (!listed) return;
        const QList<QPair<QString, QString>>& files = *listed;
        QMap<int, bool> options;
        const std::pair<int, QCheckBox*> boxes[] = {
            {24, c_.checkBox_24}, {25, c_.checkBox_25}, {26, c_.checkBox_26}, {27, c_.checkBox_27}};
        for (const auto& [n, box] : boxes) {
            // Each option gets an entry, false when its box is missing, so the lookups below find
            // all four keys.
            options[n] = box && box->isChecked();
            if (!box) log::info("checkBox_" + std::to_string(n) + "를 찾을 수 없습니다.");
        }

        // The parent owns the worker as a QObject; the tab takes that place when there is no
        // window.
        QObject* owner = seams_.window ? static_cast<QObject*>(seams_.window) : this;
        auto* worker = new FileProcessWorker(files, options,
                                             seams_.worker_context ? seams_.worker_context() : WorkerContext{}, owner);
        file_process_worker_ = worker;
        if (seams_.on_worker) seams_.on_worker(worker);
        // Records and connections are in place before start(), so the thread begins with its
        // settings complete and no early signal goes unheard. A turn record without entries is not
        // passed on.
        if (records_.shading_config) worker->set_shading_config(records_.shading_config);
        if (records_.red_config) worker->set_red_config(records_.red_config);
        if (records_.handwriting_config) worker->set_handwriting_config(records_.handwriting_config);
        if (records_.rotation_angles && !records_.rotation_angles->empty())
            worker->set_rotation_angles(*records_.rotation_angles);
        connect(worker, &FileProcessWorker::progress, this, &CleanupTab::on_file_process_progress);
        connect(worker, &FileProcessWorker::finished, this, &CleanupTab::on_file_process_finished);
        connect(worker, &FileProcessWorker::error, this, &CleanupTab::on_file_process_error);
        worker->start();

        if (c_.pushButton_5) {
            c_.pushButton_5->setEnabled(false);
            c_.pushButton_5->setText("처리 중...");
        }
        QStringList words;
        const std::pair<int, const char*> names[] = {
            {24, "음영제거"}, {25, "빨간색제거"}, {26, "손글씨제거(UI에서 조절)"}, {27, "통합PDF"}};
        for (const auto& [n, word] : names)
            if (options[n]) words << word;
        const QString rule(40, '=');
        // Replaces the former log although the thread is already running. The worker's signals are
        // queued until this method returns to the event loop, so no progress line can be wiped
        // here.
        if (c_.textEdit_3)
            c_.textEdit_3->setPlainText(rule + "\n파일 처리 시작\n총 파일 수: " + QString::number(files.size()) +
                                        "개\n옵션: " + (words.isEmpty() ? "없음" : words.join(", ")) + "\n" + rule +
                                        "\n");
        log::info("파일 처리 스레드 시작: " + std::to_string(files.size()) + "개 파일");
    } catch (const std::exception& e) {
        log::error(std::string("파일 처리 시작 중 오류: ") + e.what());
        seams_.boxes->critical(seams_.window, "오류", QString("파일 처리 시작 중 오류: ") + e.what());
    }
}

void CleanupTab::on_file_process_progress(int percent, const QString& message) {
    log::info("진행률: " + std::to_string(percent) + "% - " + s(message));
    if (!c_.textEdit_3) return;
    // The newest line goes on top and the oldest fall off the bottom. The start text counts as 6
    // lines including the empty one after its last newline, so 44 one-line messages fit above it
    // before the 45th begins to push it out.
    QStringList lines = (QString("[%1%] ").arg(percent) + message + "\n" + c_.textEdit_3->toPlainText()).split('\n');
    while (lines.size() > kLogLines) lines.removeLast();
    c_.textEdit_3->setPlainText(lines.join('\n'));
}

// Shared end of a run for success, stop and error: frees the start button, adds the framed message
// and releases the worker.
void CleanupTab::append_outcome(const QString& headline, const QString& message) {
    if (c_.pushButton_5) {
        c_.pushButton_5->setEnabled(true);
        c_.pushButton_5->setText("파일 처리 시작");
    }
    if (c_.textEdit_3) {
        const QString rule(47, '=');
        // insertPlainText() writes at the cursor, so the cursor is moved first; the outcome thus
        // stands at the bottom while progress lines go on top.
        c_.textEdit_3->moveCursor(QTextCursor::End);
        c_.textEdit_3->insertPlainText("\n" + rule + "\n" + headline + "\n" + message + "\n" + rule + "\n");
    }
    dispose_worker();
}

// Does nothing when the worker is already gone, so a second outcome signal does no harm.
void CleanupTab::dispose_worker() {
    if (!file_process_worker_) return;
    // The outcome signal can arrive while the thread is still on its way out of run(), so its end
    // is awaited before the object is given up.
    if (file_process_worker_->isRunning()) {
        file_process_worker_->quit();
        file_process_worker_->wait();
    }
    // Deletion waits for the event loop, but the pointer is cleared at once, so the destructor and
    // file_process_worker() no longer see this worker.
    file_process_worker_->deleteLater();
    file_process_worker_ = nullptr;
    if (seams_.on_worker) seams_.on_worker(nullptr);
}

void CleanupTab::on_file_process_finished(bool success, const QString& message) {
    log::info("처리 완료: " + s(message));
    // Comes before the box, so the button is free and the worker released by the time the user is
    // asked to confirm.
    append_outcome(success ? "✅ 처리 완료" : "⚠️ 작업 중단", message);
    if (success)
        seams_.boxes->information(seams_.window, "완료", message);
    else
        seams_.boxes->warning(seams_.window, "중단", message);
}

void CleanupTab::on_file_process_error(const QString& message) {
    log::error("처리 오류: " + s(message));
    append_outcome("❌ 오류 발생", message);
    seams_.boxes->critical(seams_.window, "오류", message);
}

}  // namespace tovi::cleanup
