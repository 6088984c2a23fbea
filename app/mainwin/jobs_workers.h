#pragma once
// The one place that builds the engine's upload worker, result poller and
// conversion worker for the window. Each call builds the worker, connects its
// signals (queued) to the callbacks given, starts it and hands back the
// window's handle; the worker deletes itself once its thread has ended.
// Flow tests put a factory of their own in place that records the calls and
// lets the test play the workers' signals.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/mainwin/session_state.h"
#include "engine/job/job_options.h"
#include "engine/services/clients.h"
#include "engine/workers/failure_time.h"

namespace tovi::app {

struct UploadArgs {
    QStringList file, page, 파명, 작업pa, p단;
    int rowi = -1;
};
struct UploadSlots {
    std::function<void(QString, int, int)> upii;
};

struct PollerArgs {
    QString id;
    long long 고유번호 = 0;
    double 할인률 = 0;
    long long 포인트 = 0;
    QString 할인종료;
    // The window's record of the last failed run, shared by every poller it starts.
    std::shared_ptr<FailureTime> last_failure;
};
struct PollerSlots {
    std::function<void(int, int, QString, QString)> wor;
    std::function<void(QString)> worerr;
    std::function<void(QString, int)> pring;
};

struct ConversionSlots {
    std::function<void(QString, int, int)> request_column_choice;
    std::function<void(QString, int)> wopr;
    std::function<void(QString, QString, QString, int)> relu;
    std::function<void(QString, QString, QString, int)> relu2;
};
// A running conversion: the window's handle and how to answer its column question.
struct ConversionHandle {
    WorkerHandle handle;
    std::function<void(bool)> set_proceed;
};

class WorkerFactory {
public:
    virtual ~WorkerFactory() = default;
    // `context` receives the callbacks: they run on its thread and stop when
    // it is gone. Each worker talks to the outside through `clients`.
    virtual WorkerHandle start_upload(QObject* context, const Clients& clients, const UploadArgs& args,
                                      UploadSlots cb) = 0;
    virtual WorkerHandle start_poller(QObject* context, const Clients& clients, const PollerArgs& args,
                                      PollerSlots cb) = 0;
    // `main_window` is the object whose column_choice_interaction_done releases a waiting worker.
    virtual ConversionHandle start_conversion(QObject* main_window, const Clients& clients,
                                              const HwpJobOptions& options, ConversionSlots cb) = 0;
};

// Gives the engine the session's member, mode and version, which each
// worker copies when it is built.
void push_member_into_engine();

// The engine's workers.
std::shared_ptr<WorkerFactory> real_worker_factory();

}  // namespace tovi::app
