#pragma once
// The message boxes of the clean-up tab, behind one seam so that tests can
// answer them and the main window can route them through its own boxes.

#include <QString>

class QWidget;

namespace tovi::cleanup {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Qt's own modal boxes.
class QtMessageBoxes : public MessageBoxes {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace tovi::cleanup
