#pragma once
// The result poller: one pass over the member's job rows in "해독중" or
// "이미지해독". Each decoding job is polled at the OCR service with growing,
// jittered waits until its result is complete, the service reports an error,
// the job stays split too long or the poll budget is spent; a complete
// result is stored on the product's server (or fetched and put into its SFTP
// store), the job is charged by point_tariff and set to "pdf".
//
// Threads: built on the GUI thread, which connects wor, worerr and pring and
// then calls start(); run() works on the worker's own thread and reports only
// through the signals (queued to the GUI thread). stop() clears `power`,
// which run() reads before each job and each status request; a wait or a
// request in flight runs to its end. One run per poller.
//
// The charge is written only while the row is still "해독중" and reported
// only when the row shows it afterwards, so a job is never charged twice nor
// reported charged when nothing was recorded. After a run that ended in a
// worerr message, the next run handed the same FailureTime starts no request
// before `pause_after_failure` has passed, so that restarting the poller after
// every message cannot turn a lasting failure into a stream of requests.

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/clients.h"
#include "engine/workers/failure_time.h"
#include "engine/workers/worker_clock.h"

namespace tovi {

class workingClass : public QThread {
    Q_OBJECT
public:
    // `id` and `고유번호` fall back to the engine state's member id and number
    // when empty or 0; `할인률` has no effect; `포인트` is the balance every
    // charge lowers; `할인종료` the membership end date "%Y-%m-%d". Copies the
    // member class and the lite flag from the engine state now. `last_failure`
    // is shared with the pollers before and after this one (a fresh one: none).
    workingClass(const QString& id, long long 고유번호, double 할인률, int 포인트, const QString& 할인종료,
                 Clients clients = Clients::process_default(), WorkerClock clock = {},
                 std::shared_ptr<FailureTime> last_failure = std::make_shared<FailureTime>());

    void stop();

    // Poll budget and waits.
    static constexpr int max_attempts = 40;
    static constexpr int max_split_attempts = 30;
    static constexpr double initial_delay = 1;
    static constexpr double backoff_factor = 3;
    static constexpr double max_delay = 60;
    // Seconds between a run that ended in worerr and the next run's first request.
    double pause_after_failure = 30;
    // The settings vault's table, read at the moment of the SFTP fall-back.
    std::function<std::map<std::string, std::string>()> vault_config;

signals:
    // Balance, outcome (1 bad page range, 2 ready, 3 other OCR error, 9 end
    // of a run that charged a job), subject, message.
    void wor(int po, int 이동, QString fi, QString er);
    void worerr(QString 메시지);
    // Job serial, percent done.
    void pring(QString 일련, int percent);

protected:
    void run() override;

private:
    struct Job;
    struct Poll;
    void pass();
    Poll poll(const Job& job);
    void service_error(const Job& job, const Json& reply);
    // Stores a completed result; the stored size, or nothing after worerr.
    std::optional<long long> store(const Job& job);
    // The SFTP store from the vault's table; throws when it names no port.
    SftpPlace sftp_place() const;
    void charge(const Job& job, const Json& last_reply, long long file_size);
    void report_error(const QString& message);
    void pause_if_failed_recently();

    std::string id;
    long long 고유번호;
    int 포인트;
    std::string 할인종료;
    std::atomic<bool> power{true};
    std::string g_루미셈;
    bool g_is_lite_mode;
    int charged_ = 0;
    Clients clients_;
    WorkerClock clock_;
    std::shared_ptr<FailureTime> last_failure_;
};

}  // namespace tovi
