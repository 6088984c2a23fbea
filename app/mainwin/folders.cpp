// The output folders: the dialog, the writability test and the per-user values.
#include "app/mainwin/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/macro/user_values.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/user_values.h"
#include "app/mainwin/window.h"
#include "engine/services/core_state.h"
#include "platform/env/environment.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace fs = std::filesystem;
namespace {

fs::path to_path(const QString& s) { return fs::path(s.toStdString()); }

// Creates `sub` inside `folder`; the system's error text on failure.
std::optional<std::string> make_subfolder(const QString& folder, const char* sub) {
    // With an error code, create_directories reports a filesystem error without throwing. A folder
    // that is already there is no error, so accepting the same base again succeeds.
    std::error_code ec;
    fs::create_directories(to_path(folder) / sub, ec);
    if (ec) return ec.message();
    return std::nullopt;
}

}  // namespace

QString desktop_folder() {
    const auto profile = env::user_profile();
    const QString base = profile ? QString::fromStdString(profile->string()) : QDir::homePath();
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("Desktop")));
}

ToviFolderDialog::ToviFolderDialog(QWidget* parent, const QString& done_path_init, const QString& util_path_init,
                                   Seams seams)
    : QDialog(parent), seams_(std::move(seams)) {
    setWindowTitle(QStringLiteral("토비토비 폴더 경로 설정"));
    resize(500, 300);
    // With `this` as parent the layout installs itself on the dialog, and the widgets added to it
    // become the dialog's children, so the plain `new`s below need no delete.
    auto* layout = new QVBoxLayout(this);
    guide_label = new QLabel(QStringLiteral(
        "파일을 저장할 폴더의 위치를 정해주세요 \n - 토비토비완료 폴더는 작업 완료된 (hwp)파일이 저장되는 위치입니다.\n"
        " - 토비토비유틸 폴더는 토비토비유틸에서 만든 (pdf)파일들이 저장되는 위치입니다.\n원하는 경로로 변경할 수 "
        "있습니다."));
    guide_label->setWordWrap(true);
    guide_label2 = new QLabel(QStringLiteral("경로변경은 설정 메뉴에서 변경이 가능합니다."));
    layout->addWidget(guide_label);
    layout->addWidget(guide_label2);

    // Builds one line of caption, field and button. `edit` is a reference to the member pointer,
    // so the new field ends up in done_edit or util_edit, where pick and accept look for it.
    const auto row = [this, layout](const QString& caption, const QString& init, QLineEdit*& edit, auto slot) {
        auto* line = new QHBoxLayout;
        line->setAlignment(Qt::AlignTop);
        line->addWidget(new QLabel(caption));
        edit = new QLineEdit(init);
        edit->setMinimumHeight(32);
        line->addWidget(edit, 1);
        auto* change = new QPushButton(QStringLiteral("변경"));
        change->setMinimumHeight(32);
        connect(change, &QPushButton::clicked, this, slot);
        line->addWidget(change);
        layout->addLayout(line);
    };
    row(QStringLiteral("토비토비완료 폴더"), done_path_init, done_edit, [this] { change_done(); });
    row(QStringLiteral("토비토비유틸 폴더"), util_path_init, util_edit, [this] { change_util(); });

    auto* ok = new QPushButton(QStringLiteral("확인"));
    ok->setMinimumHeight(32);
    // With the focus in a field, Enter presses this button; otherwise one of the change buttons,
    // which are auto-default inside a dialog, could take it.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ToviFolderDialog::accept);
    layout->addWidget(ok);
}

void ToviFolderDialog::pick(QLineEdit* edit, const QString& title) {
    // Starts at the desktop whatever the field holds. Nothing is created or saved here; an empty
    // answer leaves the field as it was.
    const QString chosen = seams().dialogs->folder(this, title, desktop_folder());
    if (chosen.isEmpty()) return;
    // The absolute form is what lets a picked folder pass the relative-path test in accept.
    edit->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

void ToviFolderDialog::change_done() { pick(done_edit, QStringLiteral("토비토비완료 폴더 경로 선택")); }
void ToviFolderDialog::change_util() { pick(util_edit, QStringLiteral("토비토비유틸 폴더 경로 선택")); }

// The tests go from the text to the disk and stop at the first failure, so one press shows at most
// one box. The base accept, which closes the dialog, is reached only when they have passed.
void ToviFolderDialog::accept() {
    MessageBoxes& boxes = *seams().boxes;
    const QString done = done_edit->text().trimmed();
    const QString util = util_edit->text().trimmed();
    if (done.isEmpty() || util.isEmpty()) {
        boxes.ask(this, BoxIcon::warning, QStringLiteral("경로 선택"), QStringLiteral("두 경로 모두 입력해야 합니다."));
        return;
    }
    // A relative path would be resolved against the working directory, so the folders would land
    // wherever the program happened to be started.
    if (QDir::isRelativePath(done) || QDir::isRelativePath(util)) {
        boxes.ask(this, BoxIcon::warning, QStringLiteral("경로 오류"),
                  QStringLiteral("해당 경로가 존재하지 않습니다."));
        return;
    }
    // With D:\out typed, this makes D:\out\토비토비완료, missing parents included. If the second folder
    // then fails, the first stays on disk and is simply found again at the next try.
    if (const auto e = make_subfolder(done, "토비토비완료")) {
        boxes.ask(
            this, BoxIcon::critical, QStringLiteral("폴더 생성 오류"),
            QStringLiteral("토비토비완료 폴더를 만들 수 없습니다.\n경로 또는 권한 문제일 수 있습니다.\n\n에러: ") +
                box_value(QString::fromStdString(*e)));
        return;
    }
    if (const auto e = make_subfolder(util, "토비토비유틸")) {
        boxes.ask(
            this, BoxIcon::critical, QStringLiteral("폴더 생성 오류"),
            QStringLiteral("토비토비유틸 폴더를 만들 수 없습니다.\n경로 또는 권한 문제일 수 있습니다.\n\n에러: ") +
                box_value(QString::fromStdString(*e)));
        return;
    }
    std::error_code ec;
    if (!fs::is_directory(to_path(done) / "토비토비완료", ec) ||
        !fs::is_directory(to_path(util) / "토비토비유틸", ec)) {
        boxes.ask(
            this, BoxIcon::critical, QStringLiteral("폴더 확인 오류"),
            QStringLiteral("폴더를 만들 수가 없습니다. 경로 또는 권한 문제일 수 있습니다.\n다른 경로를 선택해주세요/"));
        return;
    }
    QDialog::accept();
}

// What is tested, stored and shown is the base path from each field, not the subfolder that accept
// made in it. Both bases must pass the write test before anything is saved, so a refusal of either
// leaves the stored values and the session as they were.
void WindowClass::select_and_save_tovi_folder() {
    SessionState& s = session();
    ToviFolderDialog dialog(this, s.토비토비완료.isEmpty() ? desktop_folder() : s.토비토비완료,
                            s.토비토비유틸.isEmpty() ? desktop_folder() : s.토비토비유틸, seams());
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog is a local object, so its fields can still be read after exec. They are trimmed
    // again because accept checked the trimmed text without writing it back.
    const QString done = dialog.done_edit->text().trimmed();
    const QString util = dialog.util_edit->text().trimmed();
    MessageBoxes& boxes = *seams().boxes;
    if (!check_folder_writable(done)) {
        boxes.ask(this, BoxIcon::warning, QStringLiteral("권한 오류"),
                  QStringLiteral("토비토비완료 폴더에 쓰기 권한이 없습니다:\n%1\n\n다른 폴더를 선택해주세요.")
                      .arg(box_value(done)));
        return;
    }
    if (!check_folder_writable(util)) {
        boxes.ask(this, BoxIcon::warning, QStringLiteral("권한 오류"),
                  QStringLiteral("토비토비유틸 폴더에 쓰기 권한이 없습니다:\n%1\n\n다른 폴더를 선택해주세요.")
                      .arg(box_value(util)));
        return;
    }
    save_folder_to_registry(QStringLiteral("토비토비완료"), done);
    save_folder_to_registry(QStringLiteral("토비토비유틸"), util);
    // The next call prefills the dialog from these session values. The engine is told of the first
    // folder alone.
    s.토비토비완료 = done;
    s.토비토비유틸 = util;
    core::set_tovi_path(done.toStdString());
    // The two-argument arg fills both places in one pass, so a "%2" inside the first path is shown
    // as it stands; chained calls would replace it.
    boxes.ask(this, BoxIcon::information, QStringLiteral("경로 저장"),
              QStringLiteral("경로가 저장되었습니다:\n토비토비완료: %1\n토비토비유틸: %2")
                  .arg(box_value(done), box_value(util)));
}

// Proves the right to write by creating a small file and deleting it, since permission bits alone
// do not settle the matter under access lists or on read-only media. A missing folder is created
// and stays. Standard exceptions from the test end as a log line and false, which the caller turns
// into its box.
bool WindowClass::check_folder_writable(const QString& folder_path) {
    const std::string shown = folder_path.toStdString();
    try {
        const fs::path folder = to_path(folder_path);
        std::error_code ec;
        if (!fs::exists(folder, ec)) fs::create_directories(folder);
        // Eight random hex digits, as in .test_write_1a2b3c4d.tmp, keep the probe from overwriting
        // a user's file or meeting that of another run.
        const fs::path probe =
            folder / (".test_write_" + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString() + ".tmp");
        // The stream tells only that it failed; the cause is taken from errno, which is cleared so
        // that an older error is not mistaken for this one.
        errno = 0;
        std::ofstream out(probe, std::ios::binary);
        out << "test";
        // Closing flushes the buffer, so a full disk may show in the stream's state only after
        // this call.
        out.close();
        if (!out) {
            const int err = errno;
            // Missing rights are logged here. Another cause, such as ENOSPC, is thrown to the
            // handler below and logged with the system's text.
            if (err == EACCES || err == EPERM || err == EROFS) {
                log::error("폴더 쓰기 권한 없음: " + shown);
                return false;
            }
            throw fs::filesystem_error("쓰기 실패", probe, std::error_code(err, std::generic_category()));
        }
        // This overload throws on failure, so a folder that allows creating files but not deleting
        // them counts as not writable.
        fs::remove(probe);
        return true;
    } catch (const fs::filesystem_error& e) {
        const auto code = e.code();
        // Comparing with std::errc maps the platform's own codes to the portable ones: Windows
        // error 5, access denied, matches permission_denied.
        if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
            code == std::errc::read_only_file_system)
            log::error("폴더 쓰기 권한 없음: " + shown);
        else
            log::error("폴더 접근 오류 (" + shown + "): " + e.what());
        return false;
    } catch (const std::exception& e) {
        log::error("폴더 확인 중 예외 발생 (" + shown + "): " + e.what());
        return false;
    }
}

bool WindowClass::save_folder_to_registry(const QString& key_name, const QString& folder_path) {
    return write_user_value(*seams().boxes, this, BoxIcon::none, key_name, folder_path);
}

std::optional<QString> WindowClass::load_folder_from_registry(const QString& key_name) {
    // The namespace is needed: without it the name would find this method, which would call
    // itself.
    return macro::load_folder_from_registry(key_name);
}

}  // namespace tovi::app
