/*
 * Puts the window's outside calls on Qt, the shell helpers and the system. Each class implements
 * one interface from the header, and default_seams() bundles the objects, so callers reach them
 * only through shared pointers to those interfaces. Calls that show a dialog block until it is
 * answered, except tell(), which returns while its box is still open.
 */
#include "app/mainwin/seams.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "platform/shell/open.h"

namespace tovi::app {
namespace {

class RealBoxes final : public MessageBoxes {
public:
    QString ask(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
                const std::vector<BoxButton>& buttons) override {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        // Plain text keeps a message that contains < or & from being read as markup.
        box.setTextFormat(Qt::PlainText);
        switch (icon) {
            case BoxIcon::information:
                box.setIcon(QMessageBox::Information);
                break;
            case BoxIcon::warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case BoxIcon::critical:
                box.setIcon(QMessageBox::Critical);
                break;
            case BoxIcon::question:
                box.setIcon(QMessageBox::Question);
                break;
            case BoxIcon::none:
                break;
        }
        // Without buttons the box gets Qt's own OK, whose caption may be translated; the fixed
        // "OK" returned further down keeps the answer the same in each language.
        if (buttons.empty()) {
            box.addButton(QMessageBox::Ok);
        } else {
            for (const auto& b : buttons) {
                const auto role = b.role == ButtonRole::accept   ? QMessageBox::AcceptRole
                                  : b.role == ButtonRole::reject ? QMessageBox::RejectRole
                                                                 : QMessageBox::ActionRole;
                box.addButton(b.text, role);
            }
        }
        box.exec();
        // Callers compare the answer with the caption they passed in, so a mnemonic marker is
        // taken out: "&Yes" comes back as "Yes".
        const auto* clicked = box.clickedButton();
        if (!clicked) return {};
        if (buttons.empty()) return QStringLiteral("OK");
        // Escape or the title bar "clicks" the reject button; that is a close, not an answer.
        return static_cast<const QAbstractButton*>(clicked)->text().remove(QLatin1Char('&'));
    }

    // Focus and active window are read before the box exists, because showing it can move both.
    // The box is on the heap and deletes itself when closed, since this call returns while it is
    // still on screen.
    void tell(QWidget* parent, const QString& title, const QString& text) override {
        QWidget* typing = QApplication::focusWidget();
        QWidget* active = QApplication::activeWindow();
        auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box->setTextFormat(Qt::RichText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setWindowModality(Qt::NonModal);
        box->show();
        // Platforms that activate every new window anyway give the keys back.
        if (active && QApplication::activeWindow() != active) active->activateWindow();
        if (typing) typing->setFocus(Qt::OtherFocusReason);
    }
};

class RealDialogs final : public FileDialogs {
public:
    QString folder(QWidget* parent, const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }
    QStringList open_files(QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent, title, start, filter);
    }
};

class ShellOpener final : public Opener {
public:
    // The flag fixes the shell call for the object's lifetime: true opens folders, false URLs.
    explicit ShellOpener(bool folders) : folders_(folders) {}
    bool open(const QString& target, QString* error) override {
        std::string why;
        const std::string t = target.toStdString();
        const bool ok = folders_ ? platform::shell::open_folder(t, &why) : platform::shell::open_url(t, &why);
        if (!ok && error) *error = QString::fromStdString(why);
        return ok;
    }

private:
    bool folders_;
};

class FastExit final : public ProcessExit {
public:
    void exit(int code) override {
        // _exit skips destructors, atexit handlers and the flushing of stdio buffers, so buffered
        // output would be lost without this call.
        std::fflush(nullptr);
        ::_exit(code);
    }
};

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

class RealColours final : public ColorDialogs {
public:
    std::optional<QColor> pick(QWidget* parent, const QColor& start, const QString& title) override {
        // getColor gives an invalid colour on cancel, which becomes nullopt below; an invalid
        // `start` opens on white.
        const QColor chosen = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), parent, title);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    }
};

}  // namespace

Seams default_seams() {
    // Filled by position, in the order of the Seams fields. Browser and file manager have the same
    // type, so swapping false and true would still compile and send URLs to the folder call.
    return Seams{std::make_shared<RealBoxes>(),        std::make_shared<RealDialogs>(),
                 std::make_shared<ShellOpener>(false), std::make_shared<ShellOpener>(true),
                 std::make_shared<FastExit>(),         std::make_shared<SystemClock>(),
                 std::make_shared<RealColours>()};
}

}  // namespace tovi::app
