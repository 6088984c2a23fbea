/*
 * Sweeps leftover job folders by age, handling each entry on its own, so that one that cannot be
 * deleted is logged and the sweep goes on.
 */
#include "app/mainwin/temp_cleanup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/log/process_log.h"

namespace tovi::app {

int cleanup_old_temp_folders(const QString& folder, std::chrono::system_clock::time_point now) {
    constexpr qint64 kMaxAgeMs = 86'400'000;
    const qint64 now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    int deleted = 0;
    const auto entries = QDir(folder).entryInfoList({QStringLiteral("tovitovinote_images_*")},
                                                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        try {
            // An entry exactly 24 hours old stays; one of 86,400,001 ms goes. A modification time
            // in the future gives a negative age and stays too.
            if (now_ms - entry.lastModified().toMSecsSinceEpoch() <= kMaxAgeMs) continue;
            // A symbolic link to a folder is removed as a link; removeRecursively would empty the
            // folder it points to.
            const bool removed =
                entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
            if (!removed) throw std::runtime_error("삭제할 수 없습니다");
            log::info("기존 임시 폴더 정리: " + path.toStdString());
            ++deleted;
        } catch (const std::exception& e) {
            log::warning("임시 폴더 정리 실패: " + path.toStdString() + ", 오류: " + e.what());
        }
    }
    if (deleted > 0) log::info("총 " + std::to_string(deleted) + "개의 오래된 임시 폴더를 정리했습니다.");
    return deleted;
}

}  // namespace tovi::app
