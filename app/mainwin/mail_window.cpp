// The window's side of support mail: send_email and its result slots, the
// send button's looks, the error-report page with its pictures, and the two
// mails that `mail` composes.
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "app/mainwin/mail_message.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/support_area.h"
#include "app/shell/log_setup.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

QString html_escaped(const QString& text) { return QString::fromStdString(mail::escape_html(text.toStdString())); }

// The host of an address ("https://name.example/x" gives "name.example").
QString host_of(const QString& url) {
    // An address without a scheme, such as "name.example/x", is parsed as a path and has no host,
    // so it is returned whole.
    const QUrl u(url);
    return u.host().isEmpty() ? url : u.host();
}

}  // namespace

// Puts the window in its waiting state, then hands the mail to a worker thread and returns at
// once. The outcome arrives later in handle_email_finished or handle_email_error, which undo the
// waiting state. The subject also steers the worker and comes back as the message of the finished
// signal, so it must stay one of the fixed kinds that mail() passes.
void SupportArea::send_email(const QString& to, const QString& subject, const QString& body, const QStringList& files,
                             int pno) {
    if (email_worker) {
        // The earlier mail ends in the background; only the newest one's outcome is shown.
        disconnect(email_worker, nullptr, this, nullptr);
        email_worker = nullptr;
    }
    try {
        form().setCursor(Qt::WaitCursor);
        disable_email_buttons();
        const QString log_path = QString::fromStdString(shell::get_writable_log_path().string());
        // make_email_worker, when set, supplies the worker in place of the usual constructor.
        // Either may throw while the worker is being set up; the catch below then gives the button
        // and cursor back, and email_worker is still null from above.
        EmailWorker* worker = make_email_worker ? make_email_worker(pno, to, subject, body, log_path, files)
                                                : new EmailWorker(pno, to, subject, body, log_path, files);
        email_worker = worker;
        // Connected before start(), so that no signal is missed. Having this as the context makes
        // the slots run on the window's thread although the worker emits from its own.
        connect(worker, &EmailWorker::finished, this, held(this, &SupportArea::handle_email_finished));
        connect(worker, &EmailWorker::error, this, held(this, &SupportArea::handle_email_error));
        // No parent across threads: the worker deletes itself once its thread has ended.
        delete_when_ended(worker);
        worker->start();
    } catch (const std::exception& e) {
        log::error_with_trace(std::string("send_email() 오류: ") + e.what(), e.what());
        form().setCursor(Qt::ArrowCursor);
        restore_button_states();
        seams().boxes->ask(&form(), BoxIcon::critical, QStringLiteral("이메일 발송 오류"),
                           QStringLiteral("오류 발생: ") + box_value(QString::fromStdString(e.what())));
    }
}

// The worker sends the mail's subject back as message, so a mail of kind "오류" arrives here as "오류"
// and gets the error-report answer. Any other text than the two below only resets the cursor and
// the button. pno is the page to show afterwards, the value once given to mail().
void SupportArea::handle_email_finished(bool, const QString& message, int pno) {
    form().setCursor(Qt::ArrowCursor);
    restore_button_states();
    auto show_page = [&] {
        set_page(pno);
        if (auto* b = w<QAbstractButton>("pushButton_27")) b->setCursor(Qt::PointingHandCursor);
    };
    if (message == QStringLiteral("오류")) {
        seams().boxes->ask(
            &form(), BoxIcon::information, QStringLiteral("오류신고"),
            QStringLiteral("오류 신고가 접수되었습니다. <br>빠른 확인 후 이메일로 연락을 드리겠습니다."));
        show_page();
    } else if (message == QStringLiteral("패스워드찾기")) {
        seams().boxes->ask(&form(), BoxIcon::information, QStringLiteral("패스워드"),
                           QStringLiteral("회원님의 패스워드를 이메일로 보내드렸습니다."));
        show_page();
        if (links_.password_mail_reported) links_.password_mail_reported(true);
    }
    // Only the pointer is dropped; the worker was set up in send_email to delete itself once its
    // thread has ended. A null pointer also tells the next send_email that there is nothing to
    // disconnect.
    email_worker = nullptr;
}

void SupportArea::handle_email_error(const QString& error_message) {
    form().setCursor(Qt::ArrowCursor);
    restore_button_states();
    // The error signal carries no mail kind, so the title on screen decides which box appears. The
    // error-report title must stay equal to the one errr() sets; the point-purchase title shows no
    // box at all. A missing label gives an empty title and so the general box.
    const auto* title = w<QLabel>("label_86");
    const QString page = title ? title->text() : QString();
    if (page == QStringLiteral("문의 및 오류신고")) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("이메일 발송 오류"),
                           QStringLiteral("메일 발송에 오류가 발생했습니다.\n\n직접 ") +
                               box_value(session().SUPPORT_EMAIL) +
                               QStringLiteral(" 로 메일을 보내주시면 빠른 확인 후 바로 이메일로 연락을 드리겠습니다."
                                              "\n\n오류 내용: ") +
                               box_value(error_message));
    } else if (page != QStringLiteral("- 포인트 구매 [비 영수증]")) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("이메일 발송 오류"),
                           QStringLiteral("오류 발생:\n") + box_value(error_message));
    }
    // The forgotten-password page waits for its mail (nothing happens when none is pending).
    if (links_.password_mail_reported) links_.password_mail_reported(false);
    email_worker = nullptr;
}

// Counterpart of restore_button_states(): what is changed here on the button is undone there, so a
// new property has to be added to both. A window without the button is left as it is.
void SupportArea::disable_email_buttons() {
    try {
        if (auto* b = w<QAbstractButton>("pushButton_27")) {
            b->setEnabled(false);
            b->setCursor(Qt::WaitCursor);
            b->setText(QStringLiteral("발송 중..."));
        }
    } catch (const std::exception& e) {
        log::error(std::string("버튼 비활성화 오류: ") + e.what());
    }
}

void SupportArea::restore_button_states() {
    try {
        if (auto* b = w<QAbstractButton>("pushButton_27")) {
            b->setEnabled(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setText(QStringLiteral("오류 신고하기"));
        }
    } catch (const std::exception& e) {
        log::error(std::string("버튼 상태 복구 오류: ") + e.what());
    }
}

// Prepares the error-report page before the member writes. Several of these widgets are read again
// when the mail is made: mail() takes the id from label_48 and the text from textEdit_2, including
// the "오류내용" line put there here. The int argument is not used.
void SupportArea::errr(int) {
    auto* send = w<QAbstractButton>("pushButton_27");
    auto* picker = w<QAbstractButton>("commandLinkButton_39");
    if (send) {
        send->setCursor(Qt::PointingHandCursor);
        send->show();
        send->setText(QStringLiteral("오류 신고하기"));
    }
    if (picker) {
        picker->show();
        picker->setText(QStringLiteral("첨부파일(이미지만 가능)"));
    }
    if (auto* l = w<QLabel>("label_32")) l->setText(QStringLiteral("- 오류 사항"));
    // mail() treats text in label_51 as the path of a single attachment, so an old value has to go
    // before a new report starts.
    if (auto* l = w<QLabel>("label_51")) l->clear();
    set_page(10);
    // handle_email_error compares this title to choose its message; changing the wording here
    // means changing it there too.
    if (auto* l = w<QLabel>("label_86")) l->setText(QStringLiteral("문의 및 오류신고"));
    if (auto* l = w<QLabel>("label_49"))
        l->setText(
            QStringLiteral("<br>      - 오류 내용을 말씀해 주시면 최대한 빠르게 <b>이메일</b>로 답변을 드리겠습니다."));
    if (auto* t = w<QTextEdit>("textEdit_2")) t->setHtml(QStringLiteral("오류내용 : <br><br> <br><br>"));
    if (auto* l = w<QLabel>("label_48")) l->setText(session().id);
    if (auto* l = w<QLabel>("label_13")) l->setText(session().emm);
}

namespace {

// Expects at least one image: a single one is shown by its file name, three as "3개의 이미지 선택됨".
QString choice_caption(const QStringList& images) {
    if (images.size() == 1) return QFileInfo(images.front()).fileName();
    return QStringLiteral("%1개의 이미지 선택됨").arg(images.size());
}

}  // namespace

// A new choice replaces the earlier one instead of adding to it. Cancelling the dialog, or
// choosing only files that cannot be read as pictures, leaves selected_images and the thumbnails
// as they were.
void SupportArea::dirfind() {
    QStringList chosen =
        seams().dialogs->open_files(&form(), QStringLiteral("이미지선택 (최대 5개)"), QString(),
                                    QStringLiteral("이미지 파일 (*.jpg *.jpeg *.png *.gif *.bmp *.tiff *.webp)"));
    if (chosen.isEmpty()) return;
    if (chosen.size() > 5) {
        seams().boxes->ask(&form(), BoxIcon::warning, QStringLiteral("파일 개수 제한"),
                           QStringLiteral("최대 5개의 이미지 파일만 선택할 수 있습니다."));
        // The cut comes before the check for readable pictures. Of seven chosen files the first
        // five are looked at, and if one of them is broken four are kept; the sixth does not move
        // up.
        chosen = chosen.mid(0, 5);
    }
    QStringList kept;
    for (const QString& path : chosen) {
        QImageReader reader(path);
        // The dialog filter goes by file extension only, so each file is decoded in full: one with
        // a known header but damaged contents is dropped as well.
        if (!reader.format().isEmpty() && !reader.read().isNull()) kept.push_back(path);
    }
    auto* picker = w<QAbstractButton>("commandLinkButton_39");
    if (kept.isEmpty()) {
        if (picker) picker->setText(QStringLiteral("이미지 파일만 가능합니다."));
        return;
    }
    selected_images = kept;
    if (picker) picker->setText(choice_caption(kept));
    update_image_thumbnails();
}

// Rebuilds the whole strip from selected_images, so callers change that list first and then call
// this.
void SupportArea::update_image_thumbnails() {
    auto* strip = w<QLabel>("label_124");
    if (!strip) return;
    auto empty_layout = [](QLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            // deleteLater and not delete: this can run from the click of a remove button inside
            // one of these very thumbnails, and that button must live until its signal has been
            // handled. takeAt hands over the layout item, which does not own the widget, so the
            // item is deleted separately.
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
    };
    if (!selected_images.isEmpty()) {
        // A thumbnail is at most 120 high, and the layout's margins of 5 above and below make 130.
        // A fixed height sets both the minimum and the maximum, so going back to the empty look
        // has to set both again.
        strip->setFixedHeight(130);
        strip->clear();
        // A widget can have only one layout, so one that is already installed is emptied and used
        // again. It may be there even when thumbnail_layout is null, because clear_thumbnails()
        // forgets the pointer but leaves the layout on the strip.
        if (auto* existing = qobject_cast<QHBoxLayout*>(strip->layout())) {
            empty_layout(existing);
            thumbnail_layout = existing;
        } else {
            auto* layout = new QHBoxLayout(strip);
            layout->setContentsMargins(5, 5, 5, 5);
            layout->setSpacing(10);
            thumbnail_layout = layout;
        }
        for (const QString& path : selected_images) thumbnail_layout->addWidget(create_thumbnail_widget(path));
        return;
    }
    strip->setMinimumHeight(20);
    strip->setMaximumHeight(30);
    if (QLayout* layout = strip->layout()) {
        empty_layout(layout);
        delete layout;
    }
    strip->setText(QStringLiteral("첨부된 이미지가 여기에 표시됩니다"));
    thumbnail_layout = nullptr;
}

// The returned box has no parent yet; adding it to the strip's layout gives it one, and with that
// an owner. The widgets inside belong to the box and go with it.
QWidget* SupportArea::create_thumbnail_widget(const QString& image_path) {
    auto* box = new QWidget;
    box->setMinimumSize(80, 100);
    box->setMaximumSize(100, 120);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* picture = new QLabel(box);
    picture->setObjectName(QStringLiteral("thumbnail_picture"));
    picture->setFixedSize(80, 80);
    picture->setAlignment(Qt::AlignCenter);
    QImage image(image_path);
    QByteArray png;
    if (!image.isNull()) {
        // Qt's smooth scaling is its Lanczos-like filter for down-scaling.
        const QImage small = image.scaled(78, 78, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    QPixmap pixmap;
    // png stays empty when the file could not be loaded, so a failed load and a failed conversion
    // both end in the red placeholder.
    if (!png.isEmpty() && pixmap.loadFromData(png, "PNG")) {
        picture->setPixmap(pixmap);
        picture->setStyleSheet(QStringLiteral("border: 1px solid #ccc; background-color: #f9f9f9;"));
    } else {
        picture->setText(QStringLiteral("이미지\n로드 실패"));
        picture->setStyleSheet(QStringLiteral("border: 1px solid #f00; background-color: #fee;"));
    }
    layout->addWidget(picture);

    QString name = QFileInfo(image_path).fileName();
    // Cut names come out exactly 12 characters long, nine plus three dots: "screenshot01.png"
    // becomes "screensho...". A name of 12 characters is shown whole.
    if (name.size() > 12) name = name.left(9) + QStringLiteral("...");
    auto* caption = new QLabel(name, box);
    caption->setObjectName(QStringLiteral("thumbnail_name"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setMaximumHeight(15);
    caption->setStyleSheet(QStringLiteral("font-size: 10px; color: #666;"));
    layout->addWidget(caption);

    auto* remove = new QPushButton(QStringLiteral("×"), box);
    remove->setObjectName(QStringLiteral("thumbnail_remove"));
    remove->setMaximumSize(20, 20);
    remove->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #ff4444; color: white; font-weight: bold; font-size: 12px; border: none; "
        "border-radius: 10px; } QPushButton:hover { background-color: #ff6666; }"));
    // The path is captured by value because the click comes long after image_path has gone out of
    // scope. A path, unlike a position in the list, also stays right when other pictures are
    // removed.
    connect(remove, &QPushButton::clicked, this, [this, image_path] { remove_image_by_path(image_path); });
    layout->addWidget(remove);
    return box;
}

// removeAll also takes out repeated entries of the same path. While pictures remain the strip is
// rebuilt; after the last one it returns to its empty look.
void SupportArea::remove_image_by_path(const QString& image_path) {
    selected_images.removeAll(image_path);
    auto* picker = w<QAbstractButton>("commandLinkButton_39");
    if (!selected_images.isEmpty()) {
        update_image_thumbnails();
        if (picker) picker->setText(choice_caption(selected_images));
        return;
    }
    clear_thumbnails();
    if (picker) picker->setText(QStringLiteral("이미지 파일을 선택하세요"));
}

// Resets the strip only and does not touch selected_images; remove_image_by_path calls it when
// that list is already empty.
void SupportArea::clear_thumbnails() {
    if (thumbnail_layout) {
        while (QLayoutItem* item = thumbnail_layout->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
    }
    thumbnail_layout = nullptr;
    if (auto* strip = w<QLabel>("label_124")) {
        strip->clear();
        strip->setText(QStringLiteral("첨부된 이미지가 여기에 표시됩니다"));
        strip->setMinimumHeight(20);
        strip->setMaximumHeight(30);
    }
}

void SupportArea::on_pushButton_27_clicked() {
    try {
        // The member's own address goes into the text of the report, while mail() picks the
        // support address as the recipient. Page 0 is shown after success.
        mail(session().emm, QString(), 0, QStringLiteral("오류"));
    } catch (const std::exception& e) {
        log::error_with_trace(std::string("on_pushButton_27_clicked() 오류: ") + e.what(), e.what());
        restore_button_states();
        seams().boxes->ask(
            &form(), BoxIcon::warning, QStringLiteral("오류"),
            QStringLiteral("오류 신고 처리 중 오류가 발생했습니다:\n") + box_value(QString::fromStdString(e.what())));
    }
}

// Chooses recipient and body by 종류 and then starts the sending. An error report goes to the
// support address and names the member in its text; a password mail goes to the address typed in
// lineEdit_25, and to is ignored. Any other kind goes to to with an empty body. The second
// argument is not used.
void SupportArea::mail(const QString& to, const QString&, int pno, const QString& 종류,
                       const std::optional<QString>& temp_pw) {
    auto* send = w<QAbstractButton>("pushButton_27");
    if (send) {
        send->setEnabled(false);
        send->setText(QStringLiteral("발송 중..."));
        send->setCursor(Qt::WaitCursor);
    }
    form().setCursor(Qt::WaitCursor);
    QString recipient = to;
    QString body;
    if (종류 == QStringLiteral("오류")) {
        const auto* id = w<QLabel>("label_48");
        const auto* text = w<QTextEdit>("textEdit_2");
        body = QStringLiteral("\n            ") + (id ? id->text() : QString()) + QStringLiteral(" ") + to +
               QStringLiteral(" 회원이 오류신고가 들어왔습니다..") + (text ? text->toPlainText() : QString()) +
               QStringLiteral("\n        ");
        recipient = session().SUPPORT_EMAIL;
    } else if (종류 == QStringLiteral("패스워드찾기")) {
        const auto* id = w<QLineEdit>("lineEdit_26");
        const auto* address = w<QLineEdit>("lineEdit_25");
        recipient = address ? address->text() : QString();
        body = temporary_password_html(id ? id->text() : QString(), temp_pw.value_or(QString()), session().SITE_URL);
    }
    QStringList files;
    // Chosen pictures come first; the path in label_51 counts only when there are none, and blank
    // text there means no attachment.
    if (!selected_images.isEmpty()) {
        files = selected_images;
    } else if (const auto* single = w<QLabel>("label_51"); single && !single->text().trimmed().isEmpty()) {
        files = QStringList{single->text().trimmed()};
    }
    // 종류 becomes the subject, and the worker reads it again to decide whether the body is HTML and
    // whether the log is added.
    send_email(recipient, 종류, body, files, pno);
}

QString temporary_password_html(const QString& id, const QString& temp_pw, const QString& site_url) {
    // The id and the password are escaped: both end up inside markup.
    const QString safe_id = html_escaped(id);
    const QString safe_pw = html_escaped(temp_pw);
    const QString host = html_escaped(host_of(site_url));
    // The three values are filled in by one arg() call, so a "%2" inside an id is not taken for a
    // placeholder. In the markup itself a percent sign must not be followed directly by a digit,
    // or it would become one; "100%" before a quote is fine.
    return QStringLiteral(
               "<html><head><meta charset=\"UTF-8\"></head>"
               "<body style=\"margin:0; padding:0; background-color:#f4f4f4; font-family:'Malgun Gothic', "
               "'Apple SD Gothic Neo', sans-serif;\">"
               "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" style=\"background-color:#f4f4f4; "
               "padding:40px 0;\"><tr><td align=\"center\">"
               "<table width=\"480\" cellpadding=\"0\" cellspacing=\"0\" style=\"background-color:#ffffff; "
               "border-radius:12px; box-shadow:0 2px 8px rgba(0,0,0,0.08); overflow:hidden;\">"
               "<tr><td style=\"background:linear-gradient(135deg, #4A90D9, #357ABD); padding:28px 32px; "
               "text-align:center;\"><h1 style=\"color:#ffffff; font-size:22px; font-weight:700; "
               "letter-spacing:-0.5px; margin:0;\">🔐 임시 비밀번호 안내</h1></td></tr>"
               "<tr><td style=\"padding:32px;\">"
               "<p style=\"color:#333; font-size:15px; line-height:1.7; margin:0 0 20px;\">안녕하세요, <b>%1</b> "
               "회원님.<br>토비토비노트 비밀번호 찾기 요청에 따라 임시 비밀번호를 발급해 드립니다.</p>"
               "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" style=\"margin:8px 0 24px;\"><tr>"
               "<td align=\"center\" style=\"background-color:#F0F6FF; border:1px solid #D0E2F7; "
               "border-radius:8px; padding:20px;\">"
               "<div style=\"font-size:13px; color:#666; margin-bottom:6px;\">임시 비밀번호</div>"
               "<div style=\"font-size:26px; font-weight:700; color:#2C5F9E; letter-spacing:2px; "
               "font-family:Consolas, 'Courier New', monospace;\">%2</div></td></tr></table>"
               "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" style=\"background-color:#FFF9E6; "
               "border-left:4px solid #F5C518; border-radius:0 6px 6px 0; margin-bottom:20px;\"><tr>"
               "<td style=\"padding:14px 16px; color:#8B6914; font-size:13px; line-height:1.6;\">⚠️ "
               "<b>보안을 위해 로그인 후 반드시 비밀번호를 변경해 주세요.</b><br>&nbsp;&nbsp;&nbsp;&nbsp;"
               "상단메뉴 &gt; 설정 &gt; 비밀번호 변경</td></tr></table>"
               "<p style=\"color:#999; font-size:12px; margin:0;\">본 메일은 회원님의 요청에 의해 "
               "발송되었습니다. 본인이 요청하지 않은 경우 이 메일을 무시해 주세요.</p></td></tr>"
               "<tr><td style=\"background-color:#f8f8f8; padding:20px 32px; text-align:center; "
               "border-top:1px solid #eee;\"><span style=\"color:#aaa; font-size:12px;\">토비토비노트"
               "&nbsp;|&nbsp;%3</span></td></tr>"
               "</table></td></tr></table></body></html>")
        .arg(safe_id, safe_pw, host);
}

}  // namespace tovi::app
