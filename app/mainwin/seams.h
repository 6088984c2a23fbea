#pragma once
// The window's ways out of the process, one seam each: message boxes, file
// and folder dialogs, the browser, the file manager, the process exit, the
// clock and the colour dialog. They are handed in (the window's constructor
// takes them and gives them to its areas and dialogs); default_seams() gives
// the real ones, tests hand in fakes (answering boxes by button text,
// recording what was opened, catching the exit code). GUI thread only,
// except the clock.

#include <QColor>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tovi::app {

enum class BoxIcon { none, information, warning, critical, question };
enum class ButtonRole { accept, reject, action };

struct BoxButton {
    QString text;
    ButtonRole role = ButtonRole::accept;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box and returns the text of the button pressed; "" when
    // the box was closed without one. No buttons means one "OK".
    virtual QString ask(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
                        const std::vector<BoxButton>& buttons = {}) = 0;
    // An information box (rich text, one "OK") that leaves the keyboard where
    // it was: it returns at once and the box stays beside `parent` until the
    // member closes it. Boxes that do not show it their own way ask().
    virtual void tell(QWidget* parent, const QString& title, const QString& text) {
        ask(parent, BoxIcon::information, title, text);
    }
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The folder chosen, "" when cancelled.
    virtual QString folder(QWidget* parent, const QString& title, const QString& start) = 0;
    // The files chosen, none when cancelled.
    virtual QStringList open_files(QWidget* parent, const QString& title, const QString& start,
                                   const QString& filter) = 0;
};

class Opener {
public:
    virtual ~Opener() = default;
    // True when the program that opens it was started; `error` says why not.
    virtual bool open(const QString& target, QString* error) = 0;
};

class ProcessExit {
public:
    virtual ~ProcessExit() = default;
    // Ends the process at once with `code`, after the log is flushed.
    virtual void exit(int code) = 0;
};

class ColorDialogs {
public:
    virtual ~ColorDialogs() = default;
    // The colour the member accepted, nothing when cancelled. An invalid
    // `start` opens the dialog on its own default.
    virtual std::optional<QColor> pick(QWidget* parent, const QColor& start, const QString& title) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

struct Seams {
    std::shared_ptr<MessageBoxes> boxes;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<Opener> browser;
    std::shared_ptr<Opener> file_manager;
    std::shared_ptr<ProcessExit> exit;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ColorDialogs> colours;
};

// The real seams.
Seams default_seams();

}  // namespace tovi::app
