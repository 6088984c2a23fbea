#pragma once
// The macro tab's drop lists: a list widget that takes dropped ".hwp" files.
// What a drop does depends on the list's object name: listWidget_3 and
// listWidget_4 hold exactly one document, listWidget_2 any number in the
// dropped order; any other list accepts and adds nothing. A refused drop
// shows its "안내" box (through the boxes handed in) after the drop has
// returned, without a parent window.

#include <QListWidget>
#include <memory>

#include "app/mainwin/seams.h"

namespace tovi::app {

class FileDropListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit FileDropListWidget(QWidget* parent = nullptr, std::shared_ptr<MessageBoxes> boxes = default_seams().boxes);

    // Puts a drop list in the place of `list` in its layout, with its name,
    // size limits and entries, and deletes `list`. A drop list is returned as
    // it is.
    static FileDropListWidget* take_place_of(QListWidget* list, std::shared_ptr<MessageBoxes> boxes);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void notice_later(const QString& text);

    std::shared_ptr<MessageBoxes> boxes_;
};

}  // namespace tovi::app
