#pragma once
// The engine's copy of the member's sign-in values.
//
// The program pushes values in through the setters (GUI thread). Workers copy
// what they need when they are built. Two values are used off the GUI
// thread: the lite flag (read afresh by a few typing steps) and the job
// counter (raised by conversion workers); both are atomic. The text values
// are guarded so that a copy never sees a half-written string.

#include <string>

namespace tovi::core {

void set_tovi_path(const std::string& path);
void set_job_number(long long n);
void set_lumisem(const std::string& status);
void set_discount_end(const std::string& date_str);
void set_lite_mode(bool is_lite);
void set_user_info(long long unique_no, const std::string& user_id);
void set_version(const std::string& ver);
// Calls the single setters in the order above (user info before version).
void init_core(const std::string& tovi_path, long long job_n, const std::string& lumisem,
               const std::string& discount_end, bool lite_mode, long long unique_no, const std::string& user_id,
               const std::string& version);

std::string g_토비토비완료();
long long g_작업n();
std::string g_루미셈();
std::string g_할인종료();
bool g_is_lite_mode();
long long g_고유번호();
std::string g_id();
std::string g_버전();

// Raises the job counter by one and returns the new value, as one step.
long long next_job_number();

}  // namespace tovi::core
