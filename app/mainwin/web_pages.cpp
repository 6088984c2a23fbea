// The service's account pages and the web scan tool, opened in the browser
// through a temporary page that posts the member's identity.
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include "app/mainwin/jobs_area.h"
#include "app/mainwin/jobs_text.h"
#include "app/mainwin/seams.h"
#include "platform/log/process_log.h"

namespace tovi::app {

namespace {

// Writes `page` into a new file of its own in the temporary folder, readable
// by its owner only; its path.
QString write_page(const QString& page) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tovi_page_XXXXXX.html"));
    file.setAutoRemove(false);
    if (!file.open()) throw std::runtime_error(file.errorString().toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = page.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const std::string why = file.errorString().toStdString();
        file.remove();
        throw std::runtime_error(why);
    }
    file.close();
    return file.fileName();
}

}  // namespace

void JobsArea::show_payment_options(const QString& kind) {
    const QString page_name = kind.isEmpty() ? QStringLiteral("profile") : kind;
    poin_re(1, 0);
    const SessionState& s = session();
    try {
        const QString path = write_page(jobs::payment_page(s.SITE_URL, page_name, s.id, s.고유번호));
        QString error;
        if (!seams().browser->open(QUrl::fromLocalFile(path).toString(), &error))
            throw std::runtime_error(error.toStdString());
    } catch (const std::exception& e) {
        seams().boxes->ask(&form(), BoxIcon::critical, QStringLiteral("오류"),
                           QStringLiteral("구매 페이지로 이동하는 중 오류가 발생했습니다.\n\n계속 오류가 발생하면 "
                                          "홈페이지에서 직접 로그인해 주세요.\n\n") +
                               QString::fromStdString(e.what()));
    }
}

void JobsArea::open_tovitovi_scan() {
    const SessionState& s = session();
    try {
        const QString path = write_page(jobs::scan_page(s.SITE_URL, s.id, s.고유번호, s.pw));
        scan_pages_ << path;
        // The page holds the password: it goes once the browser has had time to load it.
        QTimer::singleShot(10000, this, [this, path] {
            QFile::remove(path);
            scan_pages_.removeAll(path);
        });
        QString error;
        if (!seams().browser->open(QUrl::fromLocalFile(path).toString(), &error))
            throw std::runtime_error(error.toStdString());
    } catch (const std::exception& e) {
        seams().boxes->ask(&form(), BoxIcon::critical, QStringLiteral("오류"),
                           QStringLiteral("토비토비스캔 페이지 열기 실패:\n") + QString::fromStdString(e.what()));
    }
}

void JobsArea::remove_scan_pages() {
    for (const QString& path : scan_pages_) QFile::remove(path);
    scan_pages_.clear();
}

}  // namespace tovi::app
