// The upload page: the list of PDFs with their column counts and page
// ranges, the checks before an upload, the upload start on the engine's
// upload worker and the page's states; files dropped on the window or chosen
// in a dialog; the small option read-outs.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include "app/mainwin/gateway.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "engine/render/pdf_count.h"
#include "engine/services/core_state.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {

namespace {

// 2 × 1024³ bytes. The comparison is strict, so a file of exactly this size gets no warning; the
// value no longer fits a signed 32-bit integer.
constexpr long long kLargestFile = 2147483648LL;

QString status_of(QTableWidget* t, int row) {
    auto* item = t ? t->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

QString mode_caption() {
    return session().is_lite_mode ? QStringLiteral("파일 업로드 (Lite 모드)")
                                  : QStringLiteral("파일 업로드 (일반 모드)");
}

}  // namespace

// Rebuilds the visible table from `listWidget`, so page ranges and column counts entered before
// are lost when files are added. Row i of `tableWidget_5`, row i of `tableWidget_6` and entry i of
// the list stand for the same file; whatever removes one must remove all three.
void JobsArea::pdf_table() {
    auto* list = w<QListWidget>(QStringLiteral("listWidget"));
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* pages = w<QTableWidget>(QStringLiteral("tableWidget_6"));
    auto* label2 = w<QLabel>(QStringLiteral("label_2"));
    auto* label37 = w<QLabel>(QStringLiteral("label_37"));
    if (!list || !table || !pages) return;
    if (auto* b = w<QWidget>(QStringLiteral("pushButton_3"))) b->show();
    if (auto* b = w<QWidget>(QStringLiteral("pushButton"))) b->show();
    const QString header_style = QStringLiteral(
        "QHeaderView::section { background-color: #E0E0E0; color: #333333; padding: 4px; border: 1px solid #D0D0D0; }");
    table->horizontalHeader()->setStyleSheet(header_style);
    table->verticalHeader()->setStyleSheet(header_style);
    if (auto* b = w<QWidget>(QStringLiteral("pushButton_15"))) b->hide();
    table->show();
    table->setRowCount(0);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("상태"), QStringLiteral("파일명"), QStringLiteral("PDF 단"), QStringLiteral("페이지")});
    const int widths[] = {70, 180, 70, 90};
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, widths[c]);
    table->horizontalHeader()->setStretchLastSection(true);
    int n = list->count();
    if (n == 0) {
        if (label37) label37->setText(QStringLiteral("업로드 할 파일이 없습니다."));
        pdfup_set(1);
        return;
    }
    // Only the first 10 entries get a row: with 12 files chosen, entries 10 and 11 stay in the
    // list without one, and `pdfup` walks the rows, so they are not sent.
    const bool cut = n > 10;
    if (cut) {
        n = 10;
        if (label2) label2->setText(QStringLiteral("10개 파일 선택됨"));
    }
    QStringList large;
    for (int i = 0; i < n; ++i) {
        const QFileInfo info(list->item(i)->text());
        if (info.exists() && info.size() > kLargestFile) large << info.fileName();
    }
    if (!large.isEmpty() && label2)
        label2->setText(large.join(QStringLiteral(", ")) +
                        QStringLiteral(" 파일의 용량이 2G가 넘습니다.\n 이 경우 서버단에서 멈출 수 있습니다. \n "
                                       "토비토비유틸로 용량 최적화를 해주세요."));
    // Column 0 holds the file's real page count, column 1 the number of pages chosen. Both start
    // equal; `page_ck` later changes only column 1.
    pages->setRowCount(n);
    pages->setColumnCount(2);
    for (int i = 0; i < n; ++i) {
        const QString path = list->item(i)->text();
        try {
            const int count = tovi::render::pdf_page_count(path.toStdString());
            pages->setItem(i, 0, new QTableWidgetItem(QString::number(count)));
            pages->setItem(i, 1, new QTableWidgetItem(QString::number(count)));
        } catch (const std::exception& e) {
            // The row stays without a page count and fails at upload.
            log::error(std::string("PDF 파일 처리 오류: ") + e.what());
            // setRowCount keeps the cells of rows that remain, so a count from the previous list
            // has to be cleared here.
            pages->setItem(i, 0, nullptr);
            pages->setItem(i, 1, nullptr);
        }
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("대기")));
        table->setItem(row, 1, new QTableWidgetItem(QFileInfo(path).fileName()));
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        // Index 1 preselects two columns.
        combo->setCurrentIndex(1);
        table->setCellWidget(row, 2, combo);
        table->setItem(row, 3, new QTableWidgetItem(QString()));
    }
    // Names longer than the column's width widen it; the page ranges keep the rest.
    table->resizeColumnToContents(1);
    // 180 is the minimum: contents of 120 go back to 180, contents of 240 stay at 240.
    table->setColumnWidth(1, std::max(widths[1], table->columnWidth(1)));
    if (cut && label37) label37->setText(QStringLiteral("최대 10개 파일까지 업로드 가능합니다."));
}

// Reacts to edits in the upload table. A new page range is filtered for characters first, then
// checked by `page_ck`; a change in any column ends by recomputing the buttons from the row
// states. While `stoo` is false the slot does nothing, which keeps changes made by the code itself
// out.
void JobsArea::on_tableWidget_5_cellChanged(int row, int column) {
    SessionState& s = session();
    if (!s.stoo) return;
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    if (!table) return;
    if (column == 3) {
        QTableWidgetItem* item = table->item(row, 3);
        if (item) {
            const auto [kept, changed] = jobs::range_characters_only(item->text());
            if (changed) {
                seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("입력 오류"),
                                   QStringLiteral("페이지 범위에는 숫자, 콤마(,), 하이픈(-)만 입력할 수 있습니다."));
                item->setText(kept);  // passes through this slot again
                return;
            }
        }
        // `page_ck` writes the tidied range back into the same cell, which would call this slot
        // again. The former blocking state is restored afterwards, and `stoo` is set again even
        // when the check throws.
        const bool blocked = table->blockSignals(true);
        try {
            page_ck(row);
        } catch (const std::exception& e) {
            log::warning(std::string("page_ck 오류: ") + e.what());
        }
        s.stoo = true;
        table->blockSignals(blocked);
    }
    pdfupb_reset();
}

// Checks the range typed in row i against the file's page count and returns the number of pages to
// process, or nothing when the range is refused. It leaves `stoo` false; the caller has to set it
// again. A refusal sets `is_err`, which makes `pdfup1` decline to start.
std::optional<long long> JobsArea::page_ck(int i) {
    SessionState& s = session();
    s.stoo = false;
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* pages = w<QTableWidget>(QStringLiteral("tableWidget_6"));
    auto* label37 = w<QLabel>(QStringLiteral("label_37"));
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    if (label37) label37->clear();
    const QString typed = table && table->item(i, 3) ? table->item(i, 3)->text() : QString();
    const long long P = pages && pages->item(i, 0) ? pages->item(i, 0)->text().toLongLong() : 0;
    // The row goes in counted from 1, so row 0 is passed as 1. P is 0 when the file has no page
    // count.
    const jobs::PageRange r = jobs::check_page_range(typed, P, i + 1);
    if (label37) label37->setText(r.message);
    auto enable_upload = [&] {
        if (upload) {
            upload->setEnabled(true);
            upload->setCursor(Qt::PointingHandCursor);
        }
        is_uploading_pdf = false;
    };
    if (!r.ok) {
        enable_upload();
        pdfup_set(0);
        is_err = true;
        return std::nullopt;
    }
    if (!r.message.isEmpty()) enable_upload();
    if (table && table->item(i, 3)) table->item(i, 3)->setText(r.text);
    is_err = false;
    if (pages && i < pages->rowCount()) {
        // Without a total from the check the whole file counts: with P = 12, a total of 5 stores 5
        // and a total of 0 stores 12.
        const long long stored = r.total > 0 ? r.total : P;
        pages->setItem(i, 1, new QTableWidgetItem(QString::number(stored)));
    }
    if (r.total > 0) return r.total;
    return P;
}

// The gate in front of `pdfup`: it refuses a bad page range or a second start, then locks the
// button and the flag. `pdfup` releases both on each of its paths.
void JobsArea::pdfup1(const QString& id, long long 고유번호, const QString& 루미셈) {
    auto* label37 = w<QLabel>(QStringLiteral("label_37"));
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    if (is_err) {
        if (label37) label37->setText(QStringLiteral("페이지 번호가 잘못 입력되어 있습니다. 확인 후 시도해주세요."));
        return;
    }
    // The flag alone is not enough: `pdfup` clears it before the worker starts, and from then on
    // the row states show that an upload is running.
    bool busy = is_uploading_pdf;
    for (int r = 0; table && r < table->rowCount(); ++r)
        if (status_of(table, r) == QStringLiteral("업로드 중")) busy = true;
    if (busy) {
        if (label37) label37->setText(QStringLiteral("이미 업로드 작업이 진행 중입니다. 잠시만 기다려주세요."));
        return;
    }
    is_uploading_pdf = true;
    if (auto* b = w<QPushButton>(QStringLiteral("pushButton_2"))) {
        b->setEnabled(false);
        b->setCursor(Qt::WaitCursor);
    }
    pdfup(id, 고유번호, 루미셈);
}

// Collects the rows into parallel lists, checks points and then purchase, and hands the lists to
// `fiup`. Each refusal releases the upload button and leaves the rows in place, so the user can
// correct them and try again; only an empty table resets the page.
void JobsArea::pdfup(const QString& id, long long, const QString& 루미셈) {
    SessionState& s = session();
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* pages = w<QTableWidget>(QStringLiteral("tableWidget_6"));
    auto* list = w<QListWidget>(QStringLiteral("listWidget"));
    auto* label37 = w<QLabel>(QStringLiteral("label_37"));
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    auto enable_upload = [&] {
        if (upload) {
            upload->setEnabled(true);
            upload->setCursor(Qt::PointingHandCursor);
        }
        is_uploading_pdf = false;
    };
    if (auto* b = w<QWidget>(QStringLiteral("pushButton_15"))) b->setEnabled(false);
    if (auto* b = w<QWidget>(QStringLiteral("pushButton_4"))) b->hide();
    if (!table || table->rowCount() == 0) {
        pdfup_set(1);
        if (label37) label37->setText(QStringLiteral("업로드 할 파일이 없습니다."));
        enable_upload();
        return;
    }
    form().setCursor(Qt::WaitCursor);
    QStringList file, page, 파명, 작업pa, p단;
    bool all_read = true;
    long long total = 0;
    for (int i = 0; i < table->rowCount(); ++i) {
        auto* combo = qobject_cast<QComboBox*>(table->cellWidget(i, 2));
        QTableWidgetItem* count = pages && i < pages->rowCount() ? pages->item(i, 0) : nullptr;
        QTableWidgetItem* chosen = pages && i < pages->rowCount() ? pages->item(i, 1) : nullptr;
        const bool has_path = list && i < list->count();
        bool digits = false;
        const long long chosen_n = chosen ? chosen->text().toLongLong(&digits) : 0;
        bool count_ok = false;
        const long long count_n = count ? count->text().toLongLong(&count_ok) : 0;
        // A file without a page count (MuPDF could not open it) cannot be uploaded.
        if (!combo || !table->item(i, 1) || !has_path || !count_ok || count_n <= 0 || (digits && chosen_n <= 0)) {
            // The loop goes on after a bad row, so one attempt marks all the files that fail, not
            // just the first. Such a row adds nothing to the lists or the total.
            table->setItem(i, 0, new QTableWidgetItem(QStringLiteral("실패")));
            all_read = false;
            continue;
        }
        long long n = chosen_n;
        // When the chosen number cannot be read, the full page count takes its place and is
        // written back, so table and upload agree.
        if (!digits) {
            n = count_n;
            pages->setItem(i, 1, new QTableWidgetItem(QString::number(n)));
        }
        p단 << combo->currentText();
        파명 << table->item(i, 1)->text();
        page << (table->item(i, 3) ? table->item(i, 3)->text() : QString());
        file << list->item(i)->text();
        작업pa << QString::number(n);
        total += n;
    }
    // 20 points are needed for each page: 6 pages need 120, so 100 points are refused and 120
    // pass. "루미셈정회원" skips this test but not the purchase test below.
    if (s.포인트 < 20 * total && 루미셈 != QStringLiteral("루미셈정회원")) {
        if (auto* b = w<QWidget>(QStringLiteral("pushButton_7"))) b->setEnabled(false);
        // Keeps the balance at which the start was refused, until `pdfup_set(1)` clears it.
        conversion_gate_ = s.포인트;
        if (label37)
            label37->setText(QString::number(total) +
                             QStringLiteral("장을 작업하기 위한 최소 예상 포인트가 부족합니다."));
        enable_upload();
        pdfup_set(0);
        return;
    }
    const std::optional<Json> bought = query(sql::kPurchase, Json::array({id.toStdString()}));
    // A failed query counts like an empty answer, that is, no purchase. Such an id may still send
    // up to 3 pages in total over all files: 3 pass, 4 are refused.
    if ((!bought || !bought->is_array() || bought->empty()) && total > 3) {
        if (label37) {
            label37->setStyleSheet(QStringLiteral(
                "background-color: #fff3cd; border: 2px solid #ffc107; border-radius: 5px; padding: 10px; color: "
                "#856404; font-weight: bold; font-size: 12px;"));
            label37->setText(QStringLiteral("무료 회원님은 3페이지 이하만 작업이 가능합니다."));
        }
        enable_upload();
        pdfup_set(0);
        return;
    }
    enable_upload();
    for (const char* name : {"pushButton_15", "pushButton_3", "pushButton"})
        if (auto* b = w<QWidget>(QString::fromLatin1(name))) b->setEnabled(true);
    // One failed row holds back the whole upload. It also keeps the indices true: only when no row
    // was skipped does entry i of the lists match table row i. The last argument is the last
    // index, 2 for three files.
    if (all_read) fiup(file, page, 파명, 작업pa, p단, static_cast<int>(file.size()) - 1);
}

// Marks the rows as uploading before the worker starts, since `pdfup1` and `add_upload_files`
// recognise a running upload by that text. The worker's results come back through `fnc_changed`
// with their row. If the start throws, the rows must be set to failed before `pdfupb_reset` reads
// them, or it would keep the buttons locked.
void JobsArea::fiup(const QStringList& file, const QStringList& page, const QStringList& 파명,
                    const QStringList& 작업pa, const QStringList& p단, int rowi) {
    SessionState& s = session();
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto mark_all = [&](const QString& status) {
        for (int r = 0; table && r < table->rowCount(); ++r) table->setItem(r, 0, new QTableWidgetItem(status));
    };
    try {
        mark_all(QStringLiteral("업로드 중"));
        form().setCursor(Qt::WaitCursor);
        push_member_into_engine();
        UploadSlots cb;
        cb.upii = [this](QString result, int ok, int row) { fnc_changed(result, ok, row); };
        s.threadup =
            workers->start_upload(this, clients(), UploadArgs{file, page, 파명, 작업pa, p단, rowi}, std::move(cb));
        check_upload_status();
    } catch (const std::exception& e) {
        mark_all(QStringLiteral("실패"));
        pdfupb_reset();
        check_upload_status();
        log::error(std::string("파일 업로드 중 오류: ") + e.what());
    }
}

// Returns the page to its idle look. With 1 it also empties the list and both tables together,
// which keeps their rows aligned, and drops the upload lock and the stored balance; with any other
// value the files stay and only cursor, caption and buttons are reset.
void JobsArea::pdfup_set(int all) {
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    if (all == 1) {
        // The refused files leave the list.
        conversion_gate_.reset();
        but_en();
        if (auto* b = w<QPushButton>(QStringLiteral("pushButton_15"))) {
            b->setIcon(ui_icon(QStringLiteral("ui_img/파업전.png")));
            b->show();
        }
        if (auto* t = w<QTableWidget>(QStringLiteral("tableWidget_5"))) {
            t->hide();
            t->setRowCount(0);
        }
        if (auto* l = w<QListWidget>(QStringLiteral("listWidget"))) l->clear();
        if (auto* t = w<QTableWidget>(QStringLiteral("tableWidget_6"))) t->setRowCount(0);
        if (auto* b = w<QWidget>(QStringLiteral("pushButton_4"))) b->hide();
        if (upload) upload->setEnabled(true);
        is_uploading_pdf = false;
        if (auto* l = w<QLabel>(QStringLiteral("label_2"))) l->clear();
    }
    form().setCursor(Qt::ArrowCursor);
    if (upload) {
        upload->setCursor(Qt::PointingHandCursor);
        upload->setText(mode_caption());
    }
    for (const char* name : {"pushButton_15", "pushButton_3", "pushButton"})
        if (auto* b = w<QWidget>(QString::fromLatin1(name))) b->setEnabled(true);
}

// Derives the buttons from the row states alone, so it can be called after any change. One
// uploading row is enough to lock the page; otherwise it is released, with special cases for a
// partly and a fully finished list.
void JobsArea::pdfupb_reset() {
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    int rows = table ? table->rowCount() : 0, done = 0;
    bool uploading = false;
    for (int r = 0; r < rows; ++r) {
        const QString st = status_of(table, r);
        if (st == QStringLiteral("업로드 중")) uploading = true;
        if (st == QStringLiteral("완료")) ++done;
    }
    auto show = [this](const char* name, bool visible) {
        if (auto* b = w<QWidget>(QString::fromLatin1(name))) b->setVisible(visible);
    };
    if (!uploading) {
        pdfup_set(0);
        if (upload) {
            upload->setEnabled(true);
            upload->setCursor(Qt::PointingHandCursor);
        }
        is_uploading_pdf = false;
        show("pushButton_3", true);
        show("pushButton", true);
        // With 2 of 3 rows finished, a new start would send the finished files again. The flag
        // therefore stays set though nothing is running, and `pdfup1` refuses until the finished
        // rows are cleared, as `pdfupb_fi` does. This must follow `pdfup_set(0)`, which would
        // overwrite the caption.
        if (done > 0 && done < rows) {
            show("pushButton_4", true);
            if (upload) {
                upload->setEnabled(false);
                upload->setText(QStringLiteral("목록 지우기 또는 완료 목록 지우기를 클릭해주세요."));
            }
            is_uploading_pdf = true;
            show("pushButton", false);
        }
        // The row count is tested too, because an empty table would otherwise count as finished.
        if (rows > 0 && done == rows) {
            pdfup_set(1);
            if (auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"))) stack->setCurrentIndex(2);
        }
        return;
    }
    if (upload) {
        upload->setEnabled(false);
        upload->setCursor(Qt::WaitCursor);
    }
    show("pushButton_3", false);
    show("pushButton", false);
    show("pushButton_4", false);
}

// Removes the finished files and lifts the lock that `pdfupb_reset` set for a partly finished
// list, so the remaining ones can be sent again.
void JobsArea::pdfupb_fi() {
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* pages = w<QTableWidget>(QStringLiteral("tableWidget_6"));
    auto* list = w<QListWidget>(QStringLiteral("listWidget"));
    // Runs from the last row up: a removal shifts the rows below it, and going down would skip the
    // next one. takeItem hands over ownership, hence the delete.
    for (int r = table ? table->rowCount() - 1 : -1; r >= 0; --r) {
        if (status_of(table, r) != QStringLiteral("완료")) continue;
        table->removeRow(r);
        if (pages && r < pages->rowCount()) pages->removeRow(r);
        if (list && r < list->count()) delete list->takeItem(r);
    }
    if (auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"))) {
        upload->setEnabled(true);
        upload->setCursor(Qt::PointingHandCursor);
        upload->setText(mode_caption());
    }
    is_uploading_pdf = false;
    check_upload_status();
}

// Blocks the upload button while a job in `tableWidget` shows progress from 1 to 100; a bar at 0
// does not block, one at 100 still does. Rows without a progress bar are passed over. The button
// is set both ways, so a call also releases it, and the result tells the caller which way it went.
bool JobsArea::check_upload_status() {
    auto* jobs = w<QTableWidget>(QStringLiteral("tableWidget"));
    auto* upload = w<QPushButton>(QStringLiteral("pushButton_2"));
    bool decoding = false;
    for (int r = 0; jobs && r < jobs->rowCount(); ++r)
        if (auto* bar = qobject_cast<QProgressBar*>(jobs->cellWidget(r, 0)))
            if (bar->value() >= 1 && bar->value() <= 100) decoding = true;
    if (upload) {
        upload->setEnabled(!decoding);
        upload->setText(decoding ? QStringLiteral("아직 해독 중인 파일이 있습니다.") : mode_caption());
        upload->setCursor(decoding ? Qt::WaitCursor : Qt::PointingHandCursor);
    }
    return decoding;
}

void JobsArea::dirse() {
    auto* tabs = w<QTabWidget>(QStringLiteral("tabWidget"));
    // Pictures are offered only where `add_upload_files` can take them: on the second tab, when
    // its table exists.
    const bool cleanup = tabs && tabs->currentIndex() == 1 && w<QTableView>(QStringLiteral("tableutil"));
    const QStringList chosen =
        cleanup ? seams().dialogs->open_files(
                      &form(), QStringLiteral("PDF 및 이미지 선택"), QString(),
                      QStringLiteral("PDF and Image Files (*.pdf *.PDF *.png *.jpg *.jpeg *.gif *.bmp *.tiff)"))
                : seams().dialogs->open_files(&form(), QStringLiteral("PDF 선택"), QString(),
                                              QStringLiteral("PDF Files (*.pdf *.PDF)"));
    // A cancelled dialog leaves the present list as it is.
    if (chosen.isEmpty()) return;
    add_upload_files(chosen, false);
}

// Common end of the file dialog and of a drop. The visible page decides where the paths go: the
// PDF list on the first tab when its stack shows page 1, the table of PDFs and pictures on the
// second tab, nowhere otherwise. New files are added to those already there, and a path given
// twice is entered twice.
void JobsArea::add_upload_files(const QStringList& paths, bool dropped) {
    auto* tabs = w<QTabWidget>(QStringLiteral("tabWidget"));
    auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"));
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget_5"));
    auto* list = w<QListWidget>(QStringLiteral("listWidget"));
    const int tab = tabs ? tabs->currentIndex() : 0;
    if (tab == 0 && stack && stack->currentIndex() == 1 && list) {
        try {
            // During an upload the list must not change: `pdf_table` would rebuild the rows to
            // which the worker's results refer by number.
            for (int r = 0; table && r < table->rowCount(); ++r)
                if (status_of(table, r) == QStringLiteral("업로드 중")) return;
            if (dropped)
                if (auto* l = w<QLabel>(QStringLiteral("label_2"))) l->clear();
            but_en();
            QString left_out;
            bool any_left_out = false;
            for (const QString& path : paths) {
                bool pdf = false;
                if (dropped) {
                    const int dot = path.lastIndexOf(QLatin1Char('.'));
                    const QString tail = dot < 0 ? path : path.mid(dot + 1);
                    pdf = tail.contains(QStringLiteral("pdf")) || tail.contains(QStringLiteral("PDF"));
                } else {
                    pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
                }
                if (pdf) {
                    list->addItem(path);
                } else {
                    any_left_out = true;
                    // Each refused file overwrites the name, so a single box follows the loop and,
                    // for the dialog, names the last one.
                    left_out = QFileInfo(path).fileName();
                }
            }
            if (any_left_out) {
                if (dropped)
                    seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("경고"),
                                       QStringLiteral("PDF파일만 업로드 가능합니다."));
                else
                    seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                                       QStringLiteral("'") + left_out +
                                           QStringLiteral("' 파일은 PDF 파일이 아닙니다. 이 파일은 제외됩니다."));
            }
            // Counts the whole list, not just the new paths: 3 files present and 2 added show 5.
            // If it is still empty, only the buttons are recomputed.
            if (list->count() > 0) {
                if (auto* l = w<QLabel>(QStringLiteral("label_2")))
                    l->setText(QString::number(list->count()) + QStringLiteral("개 파일 선택됨"));
                pdf_table();
            } else {
                pdfupb_reset();
            }
        } catch (const std::exception& e) {
            log::error(std::string(dropped ? "dropEvent 오류: " : "dirse 함수 오류: ") + e.what());
        }
        return;
    }
    auto* util = w<QTableView>(QStringLiteral("tableutil"));
    if (tab == 1 && util) {
        try {
            static const char* kinds[] = {".pdf", ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tiff"};
            // The model is made at the first use and reused, so later files are appended. The view
            // does not own a model set on it; the parent given here does.
            auto* model = qobject_cast<QStandardItemModel*>(util->model());
            if (!model) {
                model = new QStandardItemModel(0, 2, util);
                model->setHorizontalHeaderLabels({QStringLiteral("파일명"), QStringLiteral("경로")});
                util->setModel(model);
                util->setColumnWidth(0, 200);
                util->setColumnWidth(1, 300);
            }
            bool left_out = false;
            for (const QString& path : paths) {
                bool ok = false;
                // The dot belongs to the test: "scan.PDF" passes in any case of letters, a file
                // named "scanpdf" does not.
                for (const char* k : kinds) ok = ok || path.endsWith(QLatin1String(k), Qt::CaseInsensitive);
                if (!ok) {
                    left_out = true;
                    continue;
                }
                model->appendRow({new QStandardItem(QFileInfo(path).fileName()), new QStandardItem(path)});
            }
            // A longer name widens its column; a path too long for the rest keeps both its ends.
            util->resizeColumnToContents(0);
            // 200 is the least width, as at the model's creation; a longer name keeps what it
            // needs.
            util->setColumnWidth(0, std::max(200, util->columnWidth(0)));
            util->setTextElideMode(Qt::ElideMiddle);
            if (left_out) {
                if (dropped)
                    seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("경고"),
                                       QStringLiteral("PDF와 이미지 파일만 업로드 가능합니다."));
                else
                    seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("경고"),
                                       QStringLiteral("PDF와 이미지 파일만 선택 가능합니다."));
            }
        } catch (const std::exception& e) {
            log::error(std::string(dropped ? "dropEvent 파일 처리 오류: " : "dirse 파일 선택 오류: ") + e.what());
        }
    }
}

}  // namespace tovi::app
