/*
 * Builds the engine's three workers behind the WorkerFactory interface. Each start method keeps
 * one order: construct the worker, connect its signals, let own arrange deletion and the stop
 * handle, and only then start the thread, so no early signal is missed. Callbacks reach the
 * context object through queued connections. push_member_into_engine fills state that workers copy
 * when built, so it has to run before the start methods.
 */
#include "app/mainwin/jobs_workers.h"

#include "app/mainwin/off_gui.h"
#include "engine/builder/hwpwork.h"
#include "engine/services/core_state.h"
#include "engine/workers/upClass.h"
#include "engine/workers/workingClass.h"

namespace tovi::app {

namespace {

template <class W>
WorkerHandle own(W* worker) {
    delete_when_ended(worker);
    WorkerHandle h;
    h.thread = worker;
    // The handle can outlive the worker, which is deleted once its thread has ended. The QPointer
    // then reads null and stop does nothing instead of touching freed memory.
    QPointer<W> guard(worker);
    h.stop = [guard] {
        if (guard) guard->stop();
    };
    return h;
}

class EngineWorkers final : public WorkerFactory {
public:
    WorkerHandle start_upload(QObject* context, const Clients& clients, const UploadArgs& a, UploadSlots cb) override {
        auto* w = new tovi::upClass(a.file, a.page, a.파명, a.작업pa, a.p단, a.rowi, clients);
        QObject::connect(w, &tovi::upClass::upii, context, held(context, cb.upii), Qt::QueuedConnection);
        WorkerHandle h = own(w);
        w->start();
        return h;
    }

    WorkerHandle start_poller(QObject* context, const Clients& clients, const PollerArgs& a, PollerSlots cb) override {
        auto* w = new tovi::workingClass(a.id, a.고유번호, a.할인률, static_cast<int>(a.포인트), a.할인종료, clients,
                                         WorkerClock(), a.last_failure);
        w->pause_after_failure = a.pause_after_failure;
        QObject::connect(w, &tovi::workingClass::wor, context, held(context, cb.wor), Qt::QueuedConnection);
        QObject::connect(w, &tovi::workingClass::worerr, context, held(context, cb.worerr), Qt::QueuedConnection);
        QObject::connect(w, &tovi::workingClass::pring, context, held(context, cb.pring), Qt::QueuedConnection);
        WorkerHandle h = own(w);
        w->start();
        return h;
    }

    ConversionHandle start_conversion(QObject* main_window, const Clients& clients, const HwpJobOptions& options,
                                      ConversionSlots cb) override {
        auto* w = new tovi::hwpwork(main_window, options, clients);
        QObject::connect(w, &tovi::hwpwork::request_column_choice, main_window,
                         held(main_window, cb.request_column_choice), Qt::QueuedConnection);
        QObject::connect(w, &tovi::hwpwork::relu, main_window, held(main_window, cb.relu), Qt::QueuedConnection);
        QObject::connect(w, &tovi::hwpwork::wopr, main_window, held(main_window, cb.wopr), Qt::QueuedConnection);
        QObject::connect(w, &tovi::hwpwork::relu2, main_window, held(main_window, cb.relu2), Qt::QueuedConnection);
        ConversionHandle c;
        c.handle = own(w);
        QPointer<tovi::hwpwork> guard(w);
        // Only stores the answer. The waiting worker is released by main_window's
        // column_choice_interaction_done, so this has to be called before that signal goes out.
        c.set_proceed = [guard](bool yes) {
            if (guard) guard->user_chose_to_proceed = yes;
        };
        w->start();
        return c;
    }
};

}  // namespace

void push_member_into_engine() {
    // Hands over the values of this moment; a later change in the session reaches new workers only
    // after another call.
    const SessionState& s = session();
    tovi::core::set_user_info(s.고유번호, s.id.toStdString());
    tovi::core::set_lite_mode(s.is_lite_mode);
    tovi::core::set_version(s.버전.toStdString());
}

std::shared_ptr<WorkerFactory> real_worker_factory() { return std::make_shared<EngineWorkers>(); }

}  // namespace tovi::app
