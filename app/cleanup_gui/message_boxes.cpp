/*
 * Forwards each message to Qt's static message box of the same kind, which blocks the caller until
 * the user closes it; the button pressed is not reported.
 */
#include "app/cleanup_gui/message_boxes.h"

#include <QMessageBox>

namespace tovi::cleanup {

void QtMessageBoxes::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}
void QtMessageBoxes::critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}
void QtMessageBoxes::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

}  // namespace tovi::cleanup
