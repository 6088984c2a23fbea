#pragma once
// The signed-in member's state and the program's settings constants, one
// object for the whole process.
//
// Owned by the GUI thread: it is filled by the load-time steps on the main
// thread (which becomes the GUI thread) and afterwards read and written only
// there, without a lock. Worker threads never touch it; they hand their
// results to the GUI thread in signals.

#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tovi::app {

using Json = nlohmann::ordered_json;

// A running worker the window owns: its thread, and how to ask it to stop.
// The thread object lives on the heap until it has ended; the handle never
// destroys it.
struct WorkerHandle {
    QPointer<QThread> thread;
    std::function<void()> stop;

    explicit operator bool() const { return !thread.isNull(); }
    bool running() const { return thread && thread->isRunning(); }
    void clear() {
        thread = nullptr;
        stop = nullptr;
    }
};

inline constexpr const char* kVersion = "26-2-25-3";
inline constexpr const char* kNoMembership = "1977-05-16";

struct SessionState {
    QString 버전 = kVersion;
    bool is_lite_mode = false;
    QString up;   // command-line argument 1: "up" after an update, else a partner teacher's name
    QString tns;  // the teacher's name found for `up`
    long long 고유번호 = 0;
    QString id;
    QString pw;
    QString emm;
    QString 루미셈;
    QString 설정;
    Json 띄;  // spacing table: 26 keys in their own order
    QString 할인종료 = kNoMembership;
    QString 자동결제;
    long long 멤버자동연장 = 0;
    long long 포인트 = 0;
    double 할인률 = 0;
    QString 토비토비완료;
    QString 토비토비유틸;
    int tup = 1;
    bool stoo = true;
    WorkerHandle thread;
    WorkerHandle threadup;
    WorkerHandle threadhwp;
    WorkerHandle macro_thread;

    // Settings constants, taken once at load from the vault.
    Json config = Json::object();
    QString API_URL, API_KEY, MATH_AP, APID, APPKEY, URL_NH, FTPUR, GLOOL;
    static constexpr int REQUEST_TIMEOUT = 5;
    // Deployment settings read by the shell.
    QString SITE_URL, BLOG_URL, COMMUNITY_URL, DOC_URL_UTIL, DOC_URL_MACRO, DOC_URL_MACRO_DOC, DOC_URL_MACRO_EXPL,
        SUPPORT_EMAIL, MAIL_DOMAINS, SYSTEM_TEST_JOB_ID, SFTP_HOST_KEY, INSTALLER_PUBLISHER;

    bool signed_in() const { return 고유번호 != 0 && !id.isEmpty(); }
    // Fills the constants from a settings map (absent settings give "").
    void take_settings(const Json& settings);
    // Back to the initial values of every member variable (the constants stay).
    void reset_member();
};

SessionState& session();

// The spacing table's defaults, in its own key order.
Json default_spacing();

}  // namespace tovi::app
