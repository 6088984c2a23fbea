#pragma once
// Runs a call that waits on a peer (a gateway query, a download) on a thread
// of its own while the calling GUI thread goes on handling events, so the
// window keeps painting; the caller's next step runs once the call is done,
// in the same order as before, and an exception from the call comes out
// here. Input from the member waits until then (no click can start a second
// sign-in or conversion meanwhile) unless `flags` let it through, for a
// modal dialog of the caller's own. Off the GUI thread it simply calls.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovi::app {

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
    loop.exec(flags);
    thread->wait();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace tovi::app
