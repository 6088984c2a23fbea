/*
 * Wraps a platform partial file so that an output PDF gets its name only after it is synced, and
 * turns file errors into PdfWriteError.
 */
#include "app/cleanup/output_file.h"

#include <QDir>
#include <QFileInfo>

#include "app/cleanup/pdf_writer.h"
#include "platform/files/new_file.h"

namespace tovi::cleanup {

namespace files = platform::files;

namespace {
constexpr int kMaxNameTries = 10000;
}

OutputFile::OutputFile(const QString& folder) : folder_(folder) {
    try {
        file_ = std::make_unique<files::PartialFile>(folder.toStdString());
    } catch (const files::FileError& e) {
        throw PdfWriteError(e.what());
    }
}

// Defined here because the header only declares PartialFile, and unique_ptr needs the full type to
// delete it.
OutputFile::~OutputFile() = default;

int OutputFile::fd() const { return file_ ? file_->fd() : -1; }

QString OutputFile::publish(const QString& file_name) {
    // file_ is empty after a successful publish, so a second call ends here.
    if (!file_) throw PdfWriteError("이미 저장한 파일입니다: " + file_name.toStdString());
    const QFileInfo info(file_name);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    try {
        file_->sync();
        for (int k = 1; k <= kMaxNameTries; ++k) {
            const QString candidate = QDir(folder_).filePath(
                k == 1 ? file_name : stem + QStringLiteral(" (") + QString::number(k) + QStringLiteral(")") + suffix);
            // A false result moves on to the next number: if "a.pdf" is taken, "a (2).pdf" is
            // tried.
            if (file_->publish(candidate.toStdString())) {
                file_.reset();
                return candidate;
            }
        }
    } catch (const files::FileError& e) {
        throw PdfWriteError(e.what());
    }
    throw PdfWriteError("빈 파일 이름을 찾을 수 없습니다: " + file_name.toStdString());
}

void remove_stale_outputs(const QString& folder) { files::remove_stale_partials(folder.toStdString()); }

}  // namespace tovi::cleanup
