// Bringing up Hangul: every row of the creation outcomes, the cache repair
// and the manual-registration guide.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/builder/hwp_startup.h"
#include "platform/log/process_log.h"
#include "tests/support/pipeline_rig.h"

using namespace tovi;
using namespace tovi::test;
using hwp::Fault;

namespace {

// How one typed creation ends. cache and marker each have a remedy, repairing the wrapper cache
// and registering the program; other has none and ends the start at once, without a notice or a
// registration.
enum class Attempt { ok, cache, marker, other };

struct Row {
    const char* name;
    // Attempts beyond the end of the list get no fault, so a row has to name each attempt that is
    // meant to fail.
    std::vector<Attempt> typed;  // outcome of each typed creation, in order
    bool late_bound_fails = false;
    bool registers = true;
    // Expected:
    bool object = true;
    const char* via = "create_typed";  // the creation that made the object
    std::vector<std::string> notices;  // kinds, in order
    int registrations = 0;
    const char* failure = "";  // text of the failure when there is no object
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Startup : public ::testing::TestWithParam<Row> {};

TEST_P(Startup, GivesTheOutcomeOfItsRow) {
    const Row& row = GetParam();
    PipelineRig rig;
    rig.registration.registers = row.registers;
    for (std::size_t i = 0; i < row.typed.size(); ++i) {
        // Faults count calls from 1 while the list counts from 0, so entry 0 becomes the first
        // creation.
        const int nth = static_cast<int>(i) + 1;
        switch (row.typed[i]) {
            case Attempt::ok:
                break;
            case Attempt::cache:
                rig.faults->add({"create_typed", "", nth, Fault::Effect::wrapper_cache, "형식 캐시에 멤버가 없음"});
                break;
            case Attempt::marker:
                rig.faults->add({"create_typed", "", nth, Fault::Effect::raise, hwp::kClassNotRegisteredText});
                break;
            case Attempt::other:
                // The text reports refused access and does not carry the class-not-registered
                // marker, so no registration may be tried and the message must come through to the
                // caller.
                rig.faults->add(
                    {"create_typed", "", nth, Fault::Effect::raise, "(-2147024891, '액세스가 거부되었습니다.')"});
                break;
        }
    }
    if (row.late_bound_fails) rig.faults->add({"create_late_bound", "", 0, Fault::Effect::raise, "동적 생성 실패"});

    // create_hwp_object is called here without the pipeline around it, so the test starts and ends
    // the thread's automation use itself. The end stands after the catch and so runs for failing
    // rows as well.
    rig.factory.initialize_thread();
    std::unique_ptr<hwp::HwpObject> object;
    std::string failure;
    try {
        // Without a profile folder there is no cache folder to delete, so these rows exercise only
        // the order of the attempts. The folder repair has its own tests below.
        object = builder::create_hwp_object(rig.factory, rig.registration.parts(), rig.notice(), std::nullopt);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    rig.factory.uninitialize_thread();

    EXPECT_EQ(object != nullptr, row.object) << failure;
    if (row.object) {
        const auto made = rig.journal->lines();
        std::string last_creation;
        // Lines holding "!!" are passed over, so that the last one kept is the creation which gave
        // the object. Cutting at the parenthesis then leaves the bare call name for comparison
        // with via.
        for (const auto& l : made)
            if ((l.rfind("create_", 0) == 0) && l.find("!!") == std::string::npos) last_creation = l;
        EXPECT_EQ(last_creation.substr(0, last_creation.find('(')), row.via);
    } else {
        EXPECT_NE(failure.find(row.failure), std::string::npos) << failure;
    }
    std::vector<std::string> kinds;
    // "notice " is 7 bytes long, and the kind runs from there to the colon. In "notice 안내: ..."
    // the colon is at byte 13, so 13 - 7 = 6 bytes are taken, which is "안내" in UTF-8.
    for (const auto& e : rig.reporter.events) kinds.push_back(e.substr(7, e.find(':') - 7));
    EXPECT_EQ(kinds, row.notices);
    EXPECT_EQ(rig.registration.calls, row.registrations);
}

using A = Attempt;
// Each remedy is used at most once. A second cache failure goes on to late-bound creation, and a
// second marker ends the start without registering again. A cache failure straight after a
// registration also goes to late-bound creation, with no third typed attempt.
INSTANTIATE_TEST_SUITE_P(
    CreationOutcomes, Startup,
    ::testing::Values(
        Row{"success", {A::ok}}, Row{"cache_then_success", {A::cache, A::ok}},
        Row{"cache_twice_late_bound", {A::cache, A::cache}, false, true, true, "create_late_bound"},
        Row{"cache_twice_late_bound_fails", {A::cache, A::cache}, true, true, false, "", {}, 0, "동적 생성 실패"},
        // A registration is always followed by a creation attempt.
        Row{"cache_then_marker_registers",
            {A::cache, A::marker, A::ok},
            false,
            true,
            true,
            "create_typed",
            {"안내"},
            1},
        Row{"cache_then_marker_registration_fails",
            {A::cache, A::marker},
            false,
            false,
            false,
            "",
            {"안내", "오류"},
            1,
            "한글 프로그램 COM 등록 실패: COM 등록 실행 실패 (코드: 5)"},
        Row{"marker_then_success", {A::marker, A::ok}, false, true, true, "create_typed", {"안내"}, 1},
        Row{"marker_twice_no_second_registration",
            {A::marker, A::marker},
            false,
            true,
            false,
            "",
            {"안내"},
            1,
            "-2147221005"},
        Row{"marker_then_cache_late_bound", {A::marker, A::cache}, false, true, true, "create_late_bound", {"안내"}, 1},
        Row{"marker_then_cache_late_bound_fails",
            {A::marker, A::cache},
            true,
            true,
            false,
            "",
            {"안내"},
            1,
            "동적 생성 실패"},
        Row{"registration_fails",
            {A::marker},
            false,
            false,
            false,
            "",
            {"안내", "오류"},
            1,
            "한글 프로그램 COM 등록 실패: "},
        Row{"other_failure", {A::other}, false, true, false, "", {}, 0, "액세스가 거부되었습니다"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupCache, DamagedCacheFolderIsDeletedAndRebuilt) {
    PipelineRig rig;
    const auto profile = rig.root.path() / "profile";
    const auto cache = rig.factory.wrapper_cache_dir(profile);
    // The subfolder makes the cache folder non-empty, so the repair has to delete a whole tree and
    // not just an empty folder.
    std::filesystem::create_directories(cache / "sub");
    rig.faults->add({"create_typed", "", 1, Fault::Effect::wrapper_cache, "형식 캐시에 멤버가 없음"});
    rig.factory.initialize_thread();
    auto object = builder::create_hwp_object(rig.factory, rig.registration.parts(), rig.notice(), profile.string());
    rig.factory.uninitialize_thread();
    EXPECT_TRUE(object);
    // The memory factory's rebuild puts no folder back, so its absence still proves the deletion.
    // The journal line proves that the rebuild was asked for.
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_EQ(rig.journal_count("rebuild_wrapper_cache"), 1);
}

TEST(StartupCache, MissingCacheFolderIsNeitherDeletedNorRebuilt) {
    for (const std::optional<std::string>& profile : {std::optional<std::string>(), std::optional<std::string>("")}) {
        PipelineRig rig;
        rig.faults->add({"create_typed", "", 1, Fault::Effect::wrapper_cache, "형식 캐시에 멤버가 없음"});
        rig.factory.initialize_thread();
        auto object =
            builder::create_hwp_object(rig.factory, rig.registration.parts(), rig.notice(),
                                       profile ? std::optional<std::string>(rig.root.path().string()) : profile);
        rig.factory.uninitialize_thread();
        EXPECT_TRUE(object);
        EXPECT_EQ(rig.journal_count("rebuild_wrapper_cache"), 0);
        EXPECT_EQ(rig.journal_count("create_typed"), 2);
    }
}

TEST(StartupGuide, ShowsTheFoundProgramAsTheCommand) {
    const std::string guide = builder::registration_guide("C:\\Hnc\\Hwp.exe", "https://help.example/com");
    // The path must stand in quotation marks, on an indented line of its own, so that it can be
    // copied as a command even when it contains spaces.
    EXPECT_NE(guide.find("      \"C:\\Hnc\\Hwp.exe\" -regserver\n\nhttps://help.example/com 참고"), std::string::npos);
    EXPECT_NE(guide.find("COM"), std::string::npos);
    EXPECT_NE(guide.find("등록"), std::string::npos);
    EXPECT_TRUE(guide.ends_with("④ 위 방법으로도 해결되지 않으면 오류 신고를 해주세요."));
}

TEST(StartupGuide, SaysSoWhenTheProgramWasNotFound) {
    // No path and an empty path mean the same. The last check makes sure that an empty path is not
    // quoted into a command that could not run.
    for (const std::optional<std::string>& exe : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const std::string guide = builder::registration_guide(exe, "");
        EXPECT_NE(guide.find("찾지 못했습니다"), std::string::npos);
        EXPECT_EQ(guide.find("C:\\"), std::string::npos);
        EXPECT_EQ(guide.find("\"\" -regserver"), std::string::npos);
    }
}

TEST(StartupGuide, FailedRegistrationSendsTheGuideWithTheFoundPath) {
    PipelineRig rig;
    rig.registration.registers = false;
    rig.registration.exe = "/opt/한컴/Hwp.exe";
    // These words alone are enough for the failure to be read as a missing registration; the
    // number that marker_twice_no_second_registration looks for is not needed.
    rig.faults->add({"create_typed", "", 1, Fault::Effect::raise, "Invalid class string"});
    log::Capture logged;
    rig.factory.initialize_thread();
    EXPECT_THROW(builder::create_hwp_object(rig.factory, rig.registration.parts(), rig.notice(), std::nullopt),
                 builder::StartupError);
    rig.factory.uninitialize_thread();
    // The guide is sent before the error is thrown, so the member sees it even though no object
    // results. The failed creation is not repeated after a registration that did not succeed.
    ASSERT_EQ(rig.reporter.events.size(), 2u);
    EXPECT_EQ(rig.reporter.events[0], std::string("notice 안내: ") + builder::kRegistrationNotice);
    EXPECT_NE(rig.reporter.events[1].find("\"/opt/한컴/Hwp.exe\" -regserver"), std::string::npos);
    EXPECT_EQ(logged.count("한글 COM 미등록 감지, 자동 등록 시도: Invalid class string"), 1);
    EXPECT_EQ(logged.count("한글 COM 자동 등록 실패: COM 등록 실행 실패 (코드: 5)"), 1);
}

}  // namespace
