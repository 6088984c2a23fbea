// The job table of the conversion page: a page of the member's jobs of the
// current mode, the edit of a row's name and column count, paging, deletion
// and the first-job advice.
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <algorithm>

#include "app/mainwin/gateway.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/statements.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {

using jobs::text_of;

namespace {

// The member's id and number lead every parameter array built with this. Callers append whatever
// else the statement binds, a page offset or a job serial, so the order here has to match the
// order of the statement's placeholders.
Json member_params(const QString& id, long long no) { return Json::array({id.toStdString(), no}); }

// Index into the statement pairs: entry 0 is for the normal mode and entry 1 for lite mode. A pair
// declared the other way round would read the wrong mode's jobs.
int mode_index() { return session().is_lite_mode ? 1 : 0; }

// The state matters only for the pdf and image kinds; the error kind has a single picture. A kind
// not listed gives an empty path, which icon_label turns into a label without a picture.
QString icon_for(const QString& kind, const QString& state) {
    if (kind == QStringLiteral("pdf"))
        return state == QStringLiteral("완료")   ? QStringLiteral("ui_img/pdf_f.png")
               : state == QStringLiteral("삭제") ? QStringLiteral("ui_img/del.png")
                                                 : QStringLiteral("ui_img/pdf.png");
    if (kind == QStringLiteral("이미지"))
        return state == QStringLiteral("완료")   ? QStringLiteral("ui_img/이미지완.png")
               : state == QStringLiteral("삭제") ? QStringLiteral("ui_img/del.png")
                                                 : QStringLiteral("ui_img/이미지.png");
    if (kind == QStringLiteral("오류")) return QStringLiteral("ui_img/icons8-오류-100.png");
    return {};
}

// The label is created without a parent; setCellWidget in tablere hands it to the table, which
// then deletes it when the cell is replaced or its row removed.
QLabel* icon_label(const QString& relative) {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    if (!relative.isEmpty()) {
        const QPixmap pm = ui_picture(relative);
        // The picture is fitted inside 17 by 30 with its proportions kept, so a 100 by 100 picture
        // ends up 17 by 17.
        if (!pm.isNull()) label->setPixmap(pm.scaled(17, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return label;
}

// Column 0 shows a decoding job's progress bar in place of its icon.
int decoding_bar_width(const QTableWidget* table) {
    return table->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 12;
}

// The widths given are each column's least: a header or a cell that needs more
// gets it, column 0 has room for the decoding progress ("100%"), and the file
// name takes the room left over.
void fit_columns(QTableWidget* table, const std::pair<int, int> (&least)[6]) {
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < table->columnCount(); ++c) {
        if (c == 1) {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        // The content width is measured first and then only raised. With a least width of 50, a
        // column needing 31 becomes 50 and one needing 72 stays at 72. Columns without an entry in
        // the list keep their measured width.
        table->resizeColumnToContents(c);
        int width = table->columnWidth(c);
        for (const auto& [col, w] : least)
            if (col == c) width = std::max(width, w);
        if (c == 0) width = std::max(width, decoding_bar_width(table));
        table->setColumnWidth(c, width);
    }
}

// A missing label, text that is not a number, zero and negatives all read as page 1, so the offset
// worked out from the result can't go below zero.
int page_number(QLabel* label) {
    bool ok = false;
    const int n = label ? label->text().trimmed().toInt(&ok) : 1;
    return ok && n >= 1 ? n : 1;
}

}  // namespace

// With up 0 this loads the page named by label_55 and selects row ro; with up 1 it stores the edit
// of the current row; other values do nothing. The flag s.tup joins the two: it is 0 while rows
// are being filled in and 1 once the table shows a complete page, so a save requested during
// filling is ignored instead of writing half-loaded cells back.
void JobsArea::tablere(const QString& id, long long 고유번호, int ro, int up) {
    SessionState& s = session();
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
    if (!table) return;
    if (up == 0) {
        s.tup = 0;
        // A page holds 15 jobs, so page 1 starts at offset 0 and page 3 at offset 30.
        const int offset = (page_number(w<QLabel>(QStringLiteral("label_55"))) - 1) * 15;
        Json params = member_params(id, 고유번호);
        params.push_back(offset);
        const std::optional<Json> rows = query(sql::kJobPage[mode_index()], params);
        // No answer from the gateway keeps the page as it was.
        if (!rows || !rows->is_array()) {
            // The page shown stays as it was, and so do its edits.
            log::warning("작업 목록을 불러오지 못했습니다");
            s.tup = 1;
            return;
        }
        // Sorting has to be off while cells are set. Otherwise setting an item in the sorted
        // column could move the row at once, and the rest of that job's cells would land in
        // another row.
        table->setUpdatesEnabled(false);
        table->setSortingEnabled(false);
        table->setRowCount(static_cast<int>(rows->size()));
        table->setColumnCount(11);
        table->setHorizontalHeaderLabels({QStringLiteral("종류"), QStringLiteral("파일명"), QStringLiteral("단"),
                                          QStringLiteral("페이지"), QStringLiteral("사용p"), QStringLiteral("작업용량"),
                                          QStringLiteral("일반vs토비토비멤버"), QStringLiteral("토비토비멤버 save P"),
                                          QStringLiteral("작업id"), QStringLiteral("작업"), QStringLiteral("삭제")});
        const std::pair<int, int> widths[] = {{0, 20}, {1, 150}, {2, 20}, {3, 50}, {4, 45}, {5, 60}};
        QStringList headers;
        for (const Json& row : *rows) headers << text_of(row.value("작업일", Json()));
        table->setVerticalHeaderLabels(headers);
        // Stays true only if every row was filled. After an exception s.tup remains 0, so edits of
        // the partly filled table are not stored until a later load succeeds.
        bool complete = true;
        try {
            int r = 0;
            for (const Json& row : *rows) {
                const QString kind = text_of(row.value("작업종류", Json()));
                const QString state = text_of(row.value("오류", Json()));
                table->setCellWidget(r, 0, icon_label(icon_for(kind, state)));
                const long long size = jobs::whole(row.value("작업용량", Json())).value_or(0);
                const long long points = jobs::whole(row.value("포인트", Json())).value_or(0);
                const Json pages_value = row.value("페이지", Json());
                long long pages = 0;
                // A null or empty page count is shown as 0. Any other value that isn't a whole
                // number throws, which ends the filling at this row.
                if (!pages_value.is_null() && text_of(pages_value) != QString()) {
                    const auto p = jobs::whole(pages_value);
                    if (!p) throw std::runtime_error("페이지 수가 정수가 아닙니다");
                    pages = *p;
                }
                // When no tariff can be worked out the result is empty, and both comparison
                // columns stay blank.
                const auto costs = jobs::tariffs(pages, size, static_cast<long long>(s.할인률));
                // Entry c - 1 goes into column c, since column 0 holds the icon. The serial is
                // entry 7 and so lands in column 8, where both the edit and the deletion read it;
                // moving an entry means changing those reads too.
                const QString cells[] = {
                    text_of(row.value("파일명", Json())),
                    text_of(row.value("단", Json())),
                    QString::number(pages),
                    jobs::thousands(points),
                    jobs::thousands(size),
                    costs ? costs->comparison() : QString(),
                    costs ? costs->saving() : QString(),
                    text_of(row.value("일련", Json())),
                    state == QStringLiteral("한글작업실패") ? QStringLiteral("실패") : state,
                };
                for (int c = 1; c <= 9; ++c) {
                    auto* item = new QTableWidgetItem(cells[c - 1]);
                    if (c >= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    // Only the name and the column count are the member's to edit.
                    if (c > 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                    table->setItem(r, c, item);
                }
                auto* del = new QPushButton(QStringLiteral("삭제"));
                // The row number is deliberately not captured, because sorting can move the row
                // later. With this as the context object, sender() inside bt_del yields the
                // clicked button, and the row is looked up from it.
                connect(del, &QPushButton::clicked, this, [this] { bt_del(); });
                table->setCellWidget(r, 10, del);
                ++r;
            }
        } catch (const std::exception& e) {
            log::error(std::string("테이블 행 설정 오류: ") + e.what());
            complete = false;
        }
        fit_columns(table, widths);
        if (complete) {
            s.tup = 1;
            if (!rows->empty()) {
                table->selectRow(ro);
                table->setFocus();
            }
        }
        // Switching sorting back on makes Qt sort at once by the header's current column, so it
        // comes after the cells are in and the row is selected. Both switches are also restored
        // after a failed fill, or the table would stop repainting.
        table->setSortingEnabled(true);
        table->setUpdatesEnabled(true);
        return;
    }
    if (up != 1 || s.tup != 1) return;
    const int row = table->currentRow();
    if (row < 0 || !table->item(row, 8)) return;
    // The job is identified by its serial, not by its position, which changes with sorting and
    // paging.
    const QString serial = table->item(row, 8)->text();
    Json params = member_params(id, 고유번호);
    params.push_back(serial.toLongLong());
    // The job is read again before storing, because it may have been marked deleted since the page
    // was loaded.
    const std::optional<Json> found = query(sql::kJobBySerial[mode_index()], params);
    if (!found || !found->is_array() || found->empty()) return;
    if (text_of((*found)[0].value("파일명", Json())) == QStringLiteral("삭제자료")) {
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("삭제자료"),
                           QStringLiteral("삭제된 자료라 수정이 불가능 합니다."));
        // Reloading brings the stored text back over the edit. The nested call can't recurse
        // further, since up 0 returns before the edit part.
        tablere(id, 고유번호, row, 0);
        return;
    }
    const QString name = table->item(row, 1) ? table->item(row, 1)->text() : QString();
    // Trimming lets " 2 " pass as 2, while an empty cell, 5 or 12 fails the check below.
    const QString columns = table->item(row, 2) ? table->item(row, 2)->text().trimmed() : QString();
    // Only a column count the conversion understands is stored; anything else puts the old one back.
    if (columns.size() != 1 || columns[0] < QLatin1Char('1') || columns[0] > QLatin1Char('4')) {
        tablere(id, 고유번호, row, 0);
        return;
    }
    table->selectRow(row);
    // The new values come first and the keys after them. One statement serves both modes here,
    // unlike the paired queries above.
    mysqll_any(sql::kRenameJob, Json::array({name.toStdString(), columns.toStdString(), id.toStdString(), 고유번호,
                                             serial.toLongLong()}));
}

// The label is the only place the page number is kept. Each paging method therefore writes it
// before calling tablere, which reads its offset from there.
void JobsArea::prref() {
    if (auto* l = w<QLabel>(QStringLiteral("label_55"))) l->setText(QStringLiteral("1"));
    tablere(session().id, session().고유번호, 0, 0);
}

// On page 1, or without a label, nothing is reloaded and the selection stays where it is.
void JobsArea::prre() {
    auto* l = w<QLabel>(QStringLiteral("label_55"));
    const int n = page_number(l);
    if (n <= 1) return;
    if (l) l->setText(QString::number(n - 1));
    tablere(session().id, session().고유번호, 0, 0);
}

void JobsArea::nex() {
    auto* l = w<QLabel>(QStringLiteral("label_55"));
    if (l) l->setText(QString::number(page_number(l) + 1));
    tablere(session().id, session().고유번호, 0, 0);
}

// Goes to the last page as worked out from the job count. An unanswered query or an unreadable
// count is treated as 0 jobs.
void JobsArea::nexf(const QString& id, long long 고유번호) {
    const std::optional<Json> rows = query(sql::kJobCount[mode_index()], member_params(id, 고유번호));
    long long count = 0;
    if (rows && rows->is_array() && !rows->empty()) count = jobs::whole((*rows)[0].value("cnt", Json())).value_or(0);
    if (auto* l = w<QLabel>(QStringLiteral("label_55"))) l->setText(QString::number(jobs::last_page(count)));
    tablere(id, 고유번호, 0, 0);
}

// Works only as the result of a button's click: called directly there is no sender, and it returns
// without deleting.
void JobsArea::bt_del() {
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
    auto* button = qobject_cast<QWidget*>(sender());
    if (!table || !button) return;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->cellWidget(r, 10) == button) return bt_del_row(r);
}

// Deletes one job in a fixed order: refuse what can't be deleted, remove the result file from the
// server, mark the job as deleted, tell the member, reload the page. The table row only supplies
// the serial and a quick first check; the decision about a job being decoded rests on the freshly
// read record.
void JobsArea::bt_del_row(int row) {
    SessionState& s = session();
    auto* table = w<QTableWidget>(QStringLiteral("tableWidget"));
    if (!table || row < 0 || row >= table->rowCount()) return;
    const QString title = QStringLiteral("삭제 안내");
    auto box = [&](const QString& text) { seams().boxes->ask(&form(), BoxIcon::information, title, text); };
    if (table->item(row, 1) && table->item(row, 1)->text() == QStringLiteral("삭제자료"))
        return box(QStringLiteral("이미 삭제된 자료입니다."));
    const QString serial = table->item(row, 8) ? table->item(row, 8)->text() : QString();
    Json params = member_params(s.id, s.고유번호);
    params.push_back(serial.toLongLong());
    const std::optional<Json> found = query(sql::kJobBySerial[mode_index()], params);
    if (!found || !found->is_array() || found->empty()) return box(QStringLiteral("삭제 대상을 찾지 못 했습니다."));
    const Json& job = (*found)[0];
    const QString kind = text_of(job.value("작업종류", Json()));
    if (kind == QStringLiteral("해독중") || kind == QStringLiteral("이미지해독"))
        return box(QStringLiteral("해독 중인 자료는 삭제가 불가능 합니다."));
    // Failing to remove the file doesn't stop the deletion. The job is still marked, and this flag
    // only picks the message shown at the end.
    bool removed = false;
    try {
        const QString pdfid = text_of(job.value("pdfid", Json()));
        // The file name and server details are copied into locals first, so the work passed to
        // off_gui doesn't read the session. It captures those locals by reference, and removed is
        // set right after it, so off_gui must return only when the work is done and pass its
        // exceptions on.
        const jobs::SftpPlace at = jobs::sftp_place(s.config);
        off_gui([&] {
            clients().sftp->remove(pdfid.toStdString() + ".json", at.host, at.port, at.user, at.password, at.folder);
        });
        removed = true;
    } catch (const std::exception& e) {
        log::error(std::string("SFTP 삭제 오류: ") + e.what());
    }
    mysqll_any(sql::kMarkJobDeleted, Json::array({s.id.toStdString(), s.고유번호, serial.toLongLong()}));
    box(removed ? QStringLiteral("정상적으로 삭제 되었습니다.")
                : QStringLiteral("작업은 삭제되었지만 서버의 결과 파일은 지우지 못했습니다."));
    // The label is untouched, so the same page is loaded again, now with the job's new state.
    tablere(s.id, s.고유번호, 0, 0);
}

// Switches to the conversion page in every case; the checks after that decide only whether the
// advice appears.
void JobsArea::firstwo() {
    SessionState& s = session();
    if (auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"))) stack->setCurrentIndex(1);
    // Once per sign-in is enough; a member signs in once per process.
    if (advice_given_) return;
    const std::optional<Json> rows = query(sql::kAnyJob, Json::array({s.id.toStdString()}));
    const bool any = rows && rows->is_array() && !rows->empty();
    // Members of this grade don't get the advice even without any jobs. The flag is set only when
    // the advice is really shown, so until then each call asks for the jobs again.
    if (any || s.루미셈 == QStringLiteral("루미셈정회원")) return;
    advice_given_ = true;
    // The member may go on typing on the page while it shows.
    seams().boxes->tell(
        &form(), QStringLiteral("토비토비노트 작업 시 주의사항 안내"),
        QStringLiteral(
            "토비토비노트 첫 작업이시군요. 몇 가지 주의 사항을 안내드립니다. <br><br>1. 채점이 되어있거나 손글씨가 "
            "섞여 있는 "
            "PDF는 인식률이 크게 떨어집니다. (작업을 추천드리지 않습니다.) <br><br>2. PDF가 업로드 되면 포인트가 "
            "차감됩니다. <br>처음 작업은 <b>3 페이지 이하</b>로 어느 정도 포인트가 사용되는지 확인해보세요.(포인트가 "
            "부족하면 한글작업을 할 수가 없습니다.) <br><br>3. 파일용량이 크면 업로드 시 시간이 걸릴 수 있습니다. "
            "업로드 후 "
            "잠시만 기다려주세요.<br><br>"));
}

}  // namespace tovi::app
