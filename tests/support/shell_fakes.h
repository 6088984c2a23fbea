#pragma once
// Fakes for the window's seams: boxes answered by button text from a script,
// openers and the process exit that only record, a settable clock.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "app/mainwin/seams.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window_seams.h"

namespace tovi::test {

struct Box {
    app::BoxIcon icon;
    QString title;
    QString text;
    QStringList buttons;
    QWidget* parent = nullptr;
    QString drawn;  // what the real box showed, when drawn
};

// Shows `text` in the program's real box and gives back the text its label
// draws (read the way QLabel reads it; line breaks as "\n"), then closes it.
inline QString drawn_by_real_box(const QString& text) {
    QString drawn;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen = true;
            const Qt::TextFormat f = label->textFormat();
            if (f == Qt::RichText || (f == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
                QTextDocument doc;
                doc.setHtml(label->text());
                drawn = doc.toPlainText();
            } else {
                drawn = label->text();
            }
        }
        box->done(0);
    });
    app::default_seams().boxes->ask(nullptr, app::BoxIcon::information, QStringLiteral("box"), text);
    return seen ? drawn : QStringLiteral("(no box)");
}

class ScriptedBoxes final : public app::MessageBoxes {
public:
    // Answers pop from the front; "" (closed) when none is left. A hook runs
    // before the answer is given (to change the world between attempts).
    std::deque<QString> answers;
    std::function<void(const Box&)> hook;
    std::vector<Box> shown;
    // With `draw`, each box is also shown through the real box class and
    // what it drew kept in Box::drawn.
    bool draw = false;

    QString ask(QWidget* parent, app::BoxIcon icon, const QString& title, const QString& text,
                const std::vector<app::BoxButton>& buttons) override {
        Box box{icon, title, text, {}, parent, {}};
        for (const auto& b : buttons) box.buttons << b.text;
        if (draw) box.drawn = drawn_by_real_box(text);
        shown.push_back(box);
        if (hook) hook(box);
        if (answers.empty()) return buttons.empty() ? QStringLiteral("OK") : QString();
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

class RecordingOpener final : public app::Opener {
public:
    QStringList opened;
    bool open(const QString& target, QString*) override {
        opened << target;
        return true;
    }
};

class FakeDialogs final : public app::FileDialogs {
public:
    QString next_folder;
    QStringList titles;
    QString folder(QWidget*, const QString& title, const QString&) override {
        titles << title;
        return next_folder;
    }
    // What the next open_files answers.
    QStringList next_files;
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&) override { return next_files; }
};

class RecordingExit final : public app::ProcessExit {
public:
    std::vector<int> codes;
    void exit(int code) override { codes.push_back(code); }
};

class FixedClock final : public app::Clock {
public:
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now();
    std::chrono::system_clock::time_point now() const override { return at; }
};

// Colour dialogs answered from a script: each answer pops from the front,
// nothing (cancelled) when none is left.
class ScriptedColours final : public app::ColorDialogs {
public:
    struct Asked {
        QColor start;
        QString title;
    };
    std::deque<std::optional<QColor>> answers;
    std::vector<Asked> asked;
    std::optional<QColor> pick(QWidget*, const QColor& start, const QString& title) override {
        asked.push_back({start, title});
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Fakes for every seam, to hand to what a test builds: ui() for a dialog or
// an area, window() for a whole window (the machine and the update's layer
// stay the real ones unless the test sets them there).
struct FakeSeams {
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<RecordingOpener> browser = std::make_shared<RecordingOpener>();
    std::shared_ptr<RecordingOpener> file_manager = std::make_shared<RecordingOpener>();
    std::shared_ptr<RecordingExit> exit = std::make_shared<RecordingExit>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<ScriptedColours> colours = std::make_shared<ScriptedColours>();

    app::Seams ui() const { return app::Seams{boxes, dialogs, browser, file_manager, exit, clock, colours}; }
    app::WindowSeams window() const {
        app::WindowSeams w;
        w.ui = ui();
        return w;
    }
};

// A thread that idles in its event loop until it is asked to stop; with
// `lingers`, like a poller between two polls, it ends a moment after that.
inline app::WorkerHandle idle_worker(bool lingers = false) {
    auto* t = new QThread;
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    app::WorkerHandle h;
    h.thread = t;
    QPointer<QThread> guard(t);
    h.stop = [guard, lingers] {
        if (!lingers) {
            if (guard) guard->quit();
            return;
        }
        QTimer::singleShot(200, guard, [guard] {
            if (guard) guard->quit();
        });
    };
    return h;
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `action` on the modal dialog once one runs. The event loop may turn
// before it opens (a call that waits on a peer keeps the loop going), so the
// check repeats; after ten seconds without one it gives up.
inline void when_modal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 1000) return;
        timer->stop();
        timer->deleteLater();
        if (modal) action(modal);
    });
    timer->start(10);
}

}  // namespace tovi::test
