/*
 * Lets a drag in whenever it carries URLs and leaves the real test to the drop, where the object
 * name picks the rule and the local paths are checked. A drop that passes fills the list at once;
 * a refused one is ignored first and its message is queued on the event loop. take_place_of
 * carries the object name over to the new list because the drop rules hang on it.
 */
#include "app/mainwin/file_drop_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/mainwin/seams.h"

namespace tovi::app {
namespace {

// A folder is no document, even when its name ends in ".hwp".
bool is_hwp_file(const QString& path) {
    // The suffix is tested first, so the disk is asked only about names ending in .hwp. A path
    // that does not exist passes, since isDir is false for it.
    return path.endsWith(QStringLiteral(".hwp"), Qt::CaseInsensitive) && !QFileInfo(path).isDir();
}

}  // namespace

void FileDropListWidget::notice_later(const QString& text) {
    // The lambda copies the shared pointer and the text and does not capture `this`, so the box
    // can still be shown if the list is gone when the timer fires. Opened inside dropEvent, a
    // modal box would keep the drag from ending until it was closed.
    QTimer::singleShot(
        0, [boxes = boxes_, text] { boxes->ask(nullptr, BoxIcon::warning, QStringLiteral("안내"), box_value(text)); });
}

FileDropListWidget::FileDropListWidget(QWidget* parent, std::shared_ptr<MessageBoxes> boxes)
    : QListWidget(parent), boxes_(std::move(boxes)) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

FileDropListWidget* FileDropListWidget::take_place_of(QListWidget* list, std::shared_ptr<MessageBoxes> boxes) {
    if (auto* already = qobject_cast<FileDropListWidget*>(list)) return already;
    auto* fresh = new FileDropListWidget(list->parentWidget(), std::move(boxes));
    fresh->setObjectName(list->objectName());
    fresh->setMinimumSize(list->minimumSize());
    fresh->setMaximumSize(list->maximumSize());
    fresh->setSizePolicy(list->sizePolicy());
    for (int i = 0; i < list->count(); ++i) fresh->addItem(list->item(i)->text());
    QWidget* owner = list->parentWidget();
    // replaceWidget hands back the layout item that held the old list and leaves it to the caller,
    // hence the delete; it is null when the layout did not hold the list.
    if (owner && owner->layout()) delete owner->layout()->replaceWidget(list, fresh);
    // isHidden tells of an explicit hide, whereas isVisible would also be false for a list whose
    // window has not been shown yet.
    fresh->setVisible(!list->isHidden());
    delete list;
    return fresh;
}

void FileDropListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropListWidget::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
    const QString name = objectName();
    if (name == QStringLiteral("listWidget_3") || name == QStringLiteral("listWidget_4")) {
        if (paths.size() == 1 && is_hwp_file(paths[0])) {
            clear();
            addItem(paths[0]);
            event->acceptProposedAction();
            return;
        }
        event->ignore();
        // The count is judged before the type, so two .txt files get the message about a single
        // file.
        notice_later(paths.size() != 1 ? QStringLiteral("하나의 파일만 올려주세요.")
                                       : QStringLiteral("hwp 파일만 올려주세요."));
        return;
    }
    if (name == QStringLiteral("listWidget_2")) {
        // All or nothing: with one .txt among three paths, none is added. Entries already listed
        // stay, and a file dropped twice appears twice.
        if (std::all_of(paths.begin(), paths.end(), is_hwp_file)) {
            addItems(paths);
            event->acceptProposedAction();
            return;
        }
        event->ignore();
        notice_later(QStringLiteral("hwp 파일만 올려주세요."));
        return;
    }
    event->acceptProposedAction();
}

}  // namespace tovi::app
