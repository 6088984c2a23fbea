#pragma once
// Runs a call that waits on a peer (a gateway query, a download) on a thread
// of its own while the calling GUI thread goes on handling events, so the
// window keeps painting; the caller's next step runs once the call is done,
// in the same order as before, and an exception from the call comes out
// here. Input from the member waits until then (no click can start a second
// sign-in or conversion meanwhile) unless `flags` let it through, for a
// modal dialog of the caller's own. Off the GUI thread it simply calls.
//
// A worker's reply or a timer that changes the session or the window goes
// through after_waits (or a callback made by `held`): while a call waits, it
// is held, and the held steps run in the order they came once the event loop
// has control again after the outermost wait, so none lands in the middle of
// the step that waits, just as when the call blocked the thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovi::app {

namespace wait_detail {
void begin();
void end();
}  // namespace wait_detail

// True while an off_gui call waits on the GUI thread.
bool off_gui_waiting();

// Runs `step` now, or later as said above; a step whose `context` is gone by
// then is dropped. GUI thread only.
void after_waits(QObject* context, std::function<void()> step);

// Deletes `worker` once its thread has ended, after the held replies it sent,
// so that a held reply never finds its worker already gone.
void delete_when_ended(QThread* worker);

// `f` as a callback that goes through after_waits, its arguments copied.
template <class... A>
std::function<void(A...)> held(QObject* context, std::function<void(A...)> f) {
    if (!f) return f;
    return [guard = QPointer<QObject>(context), f = std::move(f)](A... args) {
        if (!guard) return;  // its receiver is gone
        after_waits(guard.data(), [f, args...] { f(args...); });
    };
}

// A slot of `receiver` as such a callback.
template <class R, class T, class... A>
std::function<void(std::decay_t<A>...)> held(R* receiver, void (T::*slot)(A...)) {
    return held(static_cast<QObject*>(receiver),
                std::function<void(std::decay_t<A>...)>(
                    [receiver, slot](std::decay_t<A>... args) { (receiver->*slot)(args...); }));
}

template <class F>
std::invoke_result_t<F&> off_gui(F work, QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents) {
    using R = std::invoke_result_t<F&>;
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return work();
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: the loop hears it once it runs, however soon the call ends.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    wait_detail::begin();
    loop.exec(flags);
    wait_detail::end();
    thread->wait();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace tovi::app
