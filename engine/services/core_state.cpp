/*
 * Holds one process-wide set of values behind free functions. The setters and getters reach it
 * through st(); texts pass through write() and read() under one mutex, while the numbers and the
 * flag are atomics that need no lock. Each value is guarded by itself, so a reader that calls two
 * getters during an update may get one new value and one old.
 */
#include "engine/services/core_state.h"

#include <atomic>
#include <mutex>

namespace tovi::core {
namespace {

struct State {
    std::mutex mutex;
    std::string tovi_path;
    std::string lumisem;
    std::string discount_end = "1977-05-16";
    std::string user_id;
    std::string version;
    std::atomic<long long> job_n{0};
    std::atomic<bool> lite{false};
    std::atomic<long long> unique_no{0};
};

// Built on the first call, which the language makes thread-safe, so a caller in a static
// initialiser also finds it ready.
State& st() {
    static State s;
    return s;
}

// The member pointer picks the text. The returned copy is made before the lock is released, so
// callers hold no reference into the state.
std::string read(std::string State::*field) {
    std::lock_guard lock(st().mutex);
    return st().*field;
}

void write(std::string State::*field, const std::string& v) {
    std::lock_guard lock(st().mutex);
    st().*field = v;
}

}  // namespace

void set_tovi_path(const std::string& path) { write(&State::tovi_path, path); }
void set_job_number(long long n) { st().job_n.store(n); }
void set_lumisem(const std::string& status) { write(&State::lumisem, status); }
void set_discount_end(const std::string& date_str) { write(&State::discount_end, date_str); }
void set_lite_mode(bool is_lite) { st().lite.store(is_lite); }
void set_user_info(long long unique_no, const std::string& user_id) {
    st().unique_no.store(unique_no);
    write(&State::user_id, user_id);
}
void set_version(const std::string& ver) { write(&State::version, ver); }

void init_core(const std::string& tovi_path, long long job_n, const std::string& lumisem,
               const std::string& discount_end, bool lite_mode, long long unique_no, const std::string& user_id,
               const std::string& version) {
    set_tovi_path(tovi_path);
    set_job_number(job_n);
    set_lumisem(lumisem);
    set_discount_end(discount_end);
    set_lite_mode(lite_mode);
    set_user_info(unique_no, user_id);
    set_version(version);
}

std::string g_토비토비완료() { return read(&State::tovi_path); }
long long g_작업n() { return st().job_n.load(); }
std::string g_루미셈() { return read(&State::lumisem); }
std::string g_할인종료() { return read(&State::discount_end); }
bool g_is_lite_mode() { return st().lite.load(); }
long long g_고유번호() { return st().unique_no.load(); }
std::string g_id() { return read(&State::user_id); }
std::string g_버전() { return read(&State::version); }

// fetch_add gives the value before the raise, hence the + 1: at 41, the call stores and returns
// 42, and two threads raising at once get different numbers.
long long next_job_number() { return st().job_n.fetch_add(1) + 1; }

}  // namespace tovi::core
