#include "tests/support/core_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "engine/services/core_state.h"

namespace tc = tovi::core;

namespace {

struct Snapshot {
    std::string path;
    long long job_n;
    std::string lumisem;
    std::string discount_end;
    bool lite;
    long long unique_no;
    std::string id;
    std::string version;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    return {tc::g_토비토비완료(), tc::g_작업n(),    tc::g_루미셈(), tc::g_할인종료(),
            tc::g_is_lite_mode(), tc::g_고유번호(), tc::g_id(),     tc::g_버전()};
}

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "{" << s.path << ", " << s.job_n << ", " << s.lumisem << ", " << s.discount_end << ", " << s.lite << ", "
        << s.unique_no << ", " << s.id << ", " << s.version << "}";
}

// Exits 0 when this process still holds the values it started with.
[[noreturn]] void exit_with_initial_check() {
    const Snapshot initial{"", 0, "", "1977-05-16", false, 0, "", ""};
    const Snapshot now = snapshot();
    if (now == initial) std::exit(0);
    PrintTo(now, &std::cerr);
    std::exit(1);
}

}  // namespace

// Whatever the other tests of this program pushed: the check runs in a fresh run of the program
// (the threadsafe style starts it anew instead of forking this process).
TEST(CoreState, HoldsInitialValuesBeforeAnythingIsPushed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_initial_check(), testing::ExitedWithCode(0), "");
}

TEST(CoreState, InitCoreStoresEachArgumentInItsOwnValue) {
    tc::init_core("/out", 41, "루미셈정회원", "2030-01-02", true, 77, "member7", "26-2-25-3");
    EXPECT_EQ(snapshot(), (Snapshot{"/out", 41, "루미셈정회원", "2030-01-02", true, 77, "member7", "26-2-25-3"}));

    // The program's signed-out defaults: the first job afterwards is number 1.
    tc::init_core("", 0, "", "1977-05-16", false, 0, "", "26-2-25-3");
    EXPECT_EQ(snapshot(), (Snapshot{"", 0, "", "1977-05-16", false, 0, "", "26-2-25-3"}));
    EXPECT_EQ(tc::next_job_number(), 1);
    EXPECT_EQ(tc::g_작업n(), 1);
}

TEST(CoreState, SettersStoreValuesUnchanged) {
    tovi::test::reset_core_state();
    tc::set_user_info(12, "abc");
    tc::set_user_info(0, "");  // empty values are stored, not skipped
    EXPECT_EQ(tc::g_고유번호(), 0);
    EXPECT_EQ(tc::g_id(), "");
    tc::set_tovi_path("C:/결과 폴더/ ");
    tc::set_lumisem(" ");
    tc::set_version("x");
    tc::set_lite_mode(true);
    EXPECT_EQ(tc::g_토비토비완료(), "C:/결과 폴더/ ");
    EXPECT_EQ(tc::g_루미셈(), " ");
    EXPECT_EQ(tc::g_버전(), "x");
    EXPECT_TRUE(tc::g_is_lite_mode());
}

// Conversions on several threads name their documents at once: no number may
// be lost or given twice, while the GUI thread keeps switching the mode and
// pushing values.
TEST(CoreState, JobCounterRaisedFromManyThreadsLosesNoIncrement) {
    tovi::test::reset_core_state();
    tc::set_job_number(100);
    constexpr int kThreads = 16;
    constexpr int kEach = 2000;
    std::vector<std::vector<long long>> got(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                got[t].push_back(tc::next_job_number());
                (void)tc::g_is_lite_mode();
                (void)tc::g_id();
            }
        });
    }
    std::thread gui([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            tc::set_lite_mode(i % 2 == 0);
            tc::set_user_info(i, "m" + std::to_string(i));
        }
    });
    go = true;
    for (auto& th : threads) th.join();
    gui.join();

    std::vector<long long> all;
    for (const auto& v : got) {
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        all.insert(all.end(), v.begin(), v.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], 101 + static_cast<long long>(i));
    EXPECT_EQ(tc::g_작업n(), 100 + kThreads * kEach);
    EXPECT_EQ(tc::g_id(), "m1999");
    EXPECT_EQ(tc::g_고유번호(), 1999);
}
