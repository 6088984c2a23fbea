#include "app/mainwin/off_gui.h"

#include <deque>

namespace tovi::app {

namespace {

struct Held {
    QPointer<QObject> context;
    bool had_context = false;
    std::function<void()> step;
    // Set for the deletion of an ended worker.
    QThread* ended = nullptr;
};

// GUI thread only, like every caller.
int waits = 0;
std::deque<Held> held_steps;

// Runs the held steps in order while no call waits. A step may itself wait
// (its own replies are held behind the rest) or open a dialog whose loop
// hands a new reply in; either way the next step is taken from the front.
void run_held() {
    while (waits == 0 && !held_steps.empty()) {
        Held next = std::move(held_steps.front());
        held_steps.pop_front();
        if (next.had_context && !next.context) continue;
        next.step();
    }
}

// When the program ends with steps still held (no event loop ran after the
// last wait), the replies go as Qt's own unsent events go; the ended workers
// are deleted.
void drop_held_at_exit() {
    for (Held& h : held_steps)
        if (h.ended && h.context) delete h.ended;
    held_steps.clear();
}

void hold(Held h) {
    static const bool registered = [] {
        qAddPostRoutine(drop_held_at_exit);
        return true;
    }();
    (void)registered;
    held_steps.push_back(std::move(h));
}

}  // namespace

namespace wait_detail {

void begin() { ++waits; }

void end() {
    if (--waits > 0 || held_steps.empty()) return;
    // Not now: the step that waited goes on first, as it did when it blocked.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { run_held(); }, Qt::QueuedConnection);
}

}  // namespace wait_detail

bool off_gui_waiting() { return waits > 0; }

void delete_when_ended(QThread* worker) {
    QObject::connect(worker, &QThread::finished, worker, [worker] {
        if (waits == 0 && held_steps.empty()) {
            worker->deleteLater();
            return;
        }
        hold({worker, true, [worker] { worker->deleteLater(); }, worker});
        run_held();
    });
}

void after_waits(QObject* context, std::function<void()> step) {
    if (!step) return;
    if (waits == 0 && held_steps.empty()) {
        step();
        return;
    }
    hold({context, context != nullptr, std::move(step)});
    run_held();
}

}  // namespace tovi::app
