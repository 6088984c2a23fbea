// The job pipeline on the in-memory automation layer: output path and its
// fall-backs, the group loop and its progress, the outcomes and the closing
// step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/log/process_log.h"
#include "tests/support/pipeline_rig.h"

using namespace tovi;
using namespace tovi::test;
using hwp::Fault;
namespace fs = std::filesystem;

namespace {

using Events = std::vector<std::string>;

// The length check keeps the unsigned subtraction from wrapping, which would make substr throw. A
// text no longer than n comes back whole; with n = 3, "abcde" gives "cde".
std::string ends_of(const std::string& text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

// An ofstream does not create folders, so the parents are made first. Once a plain file stands at
// p, a folder can be made neither at p nor below it, which is how Fallbacks blocks a level.
void make_file(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "not a folder";
}

TEST(Pipeline, SavesTheTypedGroupsToTheOutputFolder) {
    PipelineRig rig;
    // The folder must exist before the job starts: a setting that names a missing folder is passed
    // over in favour of the desktop, as the next test shows.
    fs::create_directories(rig.setting());
    rig.fields.g_토비토비완료 = rig.setting().string();
    const std::string saved = rig.run();

    const fs::path want = rig.setting() / "토비토비완료" / "중간고사_2026-12-15_1.hwp";
    EXPECT_EQ(saved, want.string());
    // Each figure is the index over the count, cut to a whole number: 0/3, 1/3 and 2/3 give 0, 33
    // and 66. There is no 100% event; the result closes the list.
    EXPECT_EQ(rig.reporter.events, (Events{"progress 0%", "progress 33%", "progress 66%", "result 성공"}));
    // The saved file holds the template's layout and every group in order.
    hwp::MemoryHwp again;
    // A fresh object reads the file back, so the checks rest on what was written to disk and not
    // on what the job's own object held in memory.
    ASSERT_TRUE(again.Open(saved, "HWP", ""));
    EXPECT_EQ(again.document().page.columns, 2);
    EXPECT_EQ(rig.reopened(saved), "첫째 문제둘째 문제셋째 문제");
    EXPECT_EQ(rig.counter, 1);
    // With its parenthesis the search text does not match a SaveAs( line, so only the final save
    // is counted.
    EXPECT_EQ(rig.journal_count("Save("), 1);
    EXPECT_EQ(rig.journal_count("uninitialize_thread"), 1);
}

TEST(Pipeline, WithoutAnOutputFolderSavesOnTheDesktopWithoutWarning) {
    // An empty setting and one naming a missing folder are treated alike. The desktop is then the
    // first choice rather than a fall-back: the file is numbered 1 and no notice is sent, whereas
    // the desktop rows of Fallbacks get the number 0.
    for (const std::string setting : {"", "/없는/폴더"}) {
        PipelineRig rig;
        rig.fields.g_토비토비완료 = setting;
        const std::string saved = rig.run();
        EXPECT_EQ(saved, (rig.home() / "Desktop" / "토비토비완료" / "중간고사_2026-12-15_1.hwp").string());
        EXPECT_EQ(rig.reporter.outcome(), Events{"result 성공"});
    }
}

// Each level is made to fail by a file where its folder would be.
struct FallbackRow {
    const char* name;
    // The levels are tried in the order setting, desktop, temp. A row that blocks a later level
    // must therefore block the earlier ones too, or the later one is never reached.
    bool primary_blocked, desktop_blocked, temp_blocked;
    // A value marks a test run. The folder and the result stay the same as without it, but no
    // notice is expected.
    std::optional<std::string> test;
    const char* folder;  // "setting", "desktop", "temp" or "" (no file)
    // "desktop" and "temp" stand for the path of that folder, which is known only once the rig
    // exists. Other text is the literal end of the notice, and "" means that none is expected.
    const char* warning_end;
    const char* result;
};

// GoogleTest finds this overload through the namespace of the row type, so it has to stay beside
// it. Without it a failing row would be printed as raw bytes.
void PrintTo(const FallbackRow& r, std::ostream* os) { *os << r.name; }

class Fallbacks : public ::testing::TestWithParam<FallbackRow> {};

TEST_P(Fallbacks, SaveWhereTheRowSays) {
    const FallbackRow& row = GetParam();
    PipelineRig rig;
    fs::create_directories(rig.setting());
    rig.fields.g_토비토비완료 = rig.setting().string();
    rig.fields.test = row.test;
    // The file takes the place of the subfolder and leaves the setting itself valid, so this is a
    // primary save that fails and not a setting that is passed over.
    if (row.primary_blocked) make_file(rig.setting() / "토비토비완료");
    if (row.desktop_blocked) make_file(rig.home() / "Desktop");
    if (row.temp_blocked) make_file(rig.temp() / "토비토비완료");
    log::Capture logged;
    const std::string saved = rig.run();

    const std::map<std::string, fs::path> folders = {{"setting", rig.setting() / "토비토비완료"},
                                                     {"desktop", rig.home() / "Desktop" / "토비토비완료"},
                                                     {"temp", rig.temp() / "토비토비완료"}};
    const std::string folder = row.folder;
    if (folder.empty()) {
        EXPECT_EQ(saved, "");
        EXPECT_EQ(rig.journal_count("Save("), 0);
    } else {
        // A fall-back uses the counter as it stands: this job did not raise it.
        const long long n = folder == "setting" ? 1 : 0;
        EXPECT_EQ(saved, (folders.at(folder) / ("중간고사_2026-12-15_" + std::to_string(n) + ".hwp")).string());
    }
    const Events outcome = rig.reporter.outcome();
    // Fatal on purpose: back() on an empty vector is undefined. The size check on the notice rows
    // below protects outcome[0] in the same way.
    ASSERT_FALSE(outcome.empty());
    EXPECT_EQ(outcome.back(), std::string("result ") + row.result);
    if (*row.warning_end && !row.test) {
        ASSERT_EQ(outcome.size(), 2u);
        // rfind with position 0 can match only at the very start, so this is a prefix test; a
        // match further on gives npos.
        EXPECT_EQ(outcome[0].rfind("notice 경고: ", 0), 0u) << outcome[0];
        std::string end = row.warning_end;
        if (end == "desktop" || end == "temp") end = folders.at(end).string();
        // The row's own word is compared here because end has already been replaced by the folder
        // path.
        if (std::string(row.warning_end) == "temp")
            end += "\n\n임시 폴더의 파일은 시스템 재시작 시 삭제될 수 있습니다.";
        EXPECT_EQ(ends_of(outcome[0], end.size()), end);
    } else {
        EXPECT_EQ(outcome.size(), 1u);
    }
    // The groups are typed whatever the level.
    EXPECT_EQ(rig.reporter.progress_texts.size(), 3u);
    if (row.primary_blocked) {
        EXPECT_EQ(logged.count("기본 경로 저장 실패: "), 1);
    }
}

// The lambda's text becomes part of the test name, so each row name must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    OutputLevels, Fallbacks,
    ::testing::Values(FallbackRow{"primary", false, false, false, std::nullopt, "setting", "", "성공"},
                      FallbackRow{"desktop", true, false, false, std::nullopt, "desktop", "desktop", "성공"},
                      FallbackRow{"temp", true, true, false, std::nullopt, "temp", "temp", "성공"},
                      // Nothing saved anywhere is no success.
                      FallbackRow{"no_file", true, true, true, std::nullopt, "", "현재 작업 결과는 저장되지 않습니다.",
                                  "실패"},
                      FallbackRow{"desktop_test_run", true, false, false, "1", "desktop", "", "성공"},
                      FallbackRow{"no_file_test_run", true, true, true, "1", "", "", "실패"}),
    [](const auto& info) { return std::string(info.param.name); });

// A primary save that raises leads on to the next level; one that returns without a path ends the
// job at once. No progress is reported, because this happens before the first group is typed, yet
// the thread's automation use is still ended.
TEST(Pipeline, PrimarySaveThatGivesNothingFailsTheJobWithoutFallback) {
    PipelineRig rig;
    rig.save_override_gives_nothing = "토비토비완료";
    log::Capture logged;
    rig.run();
    EXPECT_EQ(rig.reporter.events, Events{"result 실패"});
    EXPECT_EQ(logged.count("hwpgo 실패 : hwp 파일 저장 실패"), 1);
    EXPECT_EQ(logged.count("바탕화면 저장도 실패"), 0);
    EXPECT_EQ(rig.journal_count("uninitialize_thread"), 1);
}

TEST(Pipeline, NeverReplacesAnEarlierDocument) {
    PipelineRig rig;
    const fs::path folder = rig.home() / "Desktop" / "토비토비완료";
    rig.run();
    const fs::path first = folder / "중간고사_2026-12-15_1.hwp";
    ASSERT_TRUE(fs::exists(first));
    const auto before = fs::last_write_time(first);

    // The program restarts its counter at 0; the same PDF is converted again.
    PipelineRig again;
    again.fields = rig.fields;
    again.args = rig.args;
    again.fields.g_토비토비완료.clear();
    // Both rigs have to see one desktop. The second home is removed first, since a link cannot be
    // created where a folder already stands.
    fs::remove_all(again.home());
    fs::create_directory_symlink(rig.home(), again.home());
    again.set_groups({"새 문서"});
    const std::string saved = again.run();
    // The two paths are spelled differently because one runs through the link, so the folders are
    // compared by identity and not by text.
    EXPECT_TRUE(fs::equivalent(fs::path(saved).parent_path(), folder));
    // The second rig's counter also starts at 0 and would give 1. That name is taken, so the job
    // moves on to 2 and the first file keeps its time and its text.
    EXPECT_EQ(fs::path(saved).filename().string(), "중간고사_2026-12-15_2.hwp");
    EXPECT_EQ(fs::last_write_time(first), before);
    EXPECT_EQ(rig.reopened(first.string()), "첫째 문제둘째 문제셋째 문제");
    EXPECT_EQ(again.reopened(saved), "새 문서");
}

TEST(Pipeline, UnsafeJobFileNameStaysInsideTheOutputFolder) {
    PipelineRig rig;
    rig.args.파일명 = "../../바깥/기말.최종.pdf";
    rig.reporter.파일명 = rig.args.파일명;
    const std::string saved = rig.run();
    EXPECT_EQ(fs::path(saved).parent_path(), rig.home() / "Desktop" / "토비토비완료");
    // Each separator becomes an underscore, so "../../바깥/" turns into ".._.._바깥_" and no longer
    // climbs out of the folder. Only the last extension is dropped; the dot inside "기말.최종" stays.
    EXPECT_EQ(fs::path(saved).filename().string(), ".._.._바깥_기말.최종_2026-12-15_1.hwp");
}

TEST(Pipeline, TwoJobsAtOnceGetDistinctCountersAndFiles) {
    PipelineRig a;
    PipelineRig b;
    // The home is shared so that both jobs write to the same folder, where equal numbers would
    // mean equal names.
    fs::remove_all(b.home());
    fs::create_directory_symlink(a.home(), b.home());
    // One counter for both, as the engine's.
    std::atomic<long long> shared{0};
    auto run_with_shared = [&](PipelineRig& rig, std::string& out) {
        auto parts = rig.parts();
        // The first function raises the counter and returns the new value in one atomic step, so
        // two threads cannot receive the same number. The second only reads it, without raising.
        parts.counter = {[&] { return ++shared; }, [&] { return shared.load(); }};
        builder::JobPipeline p(rig.fields, rig.args, parts, rig, rig.reporter);
        p.run();
        out = p.saved_path();
    };
    std::string sa, sb;
    std::thread ta([&] { run_with_shared(a, sa); });
    std::thread tb([&] { run_with_shared(b, sb); });
    // Each thread writes its own rig and its own string. Both must have ended before the strings,
    // files and reporters are looked at.
    ta.join();
    tb.join();
    EXPECT_NE(sa, sb);
    EXPECT_TRUE(fs::exists(sa));
    EXPECT_TRUE(fs::exists(sb));
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(a.reporter.outcome(), Events{"result 성공"});
    EXPECT_EQ(b.reporter.outcome(), Events{"result 성공"});
}

TEST(Pipeline, ProgressFollowsTheFloatingPointArithmetic) {
    struct Case {
        std::size_t n, i;
        const char* want;
    };
    // The expected texts come from dividing first, then multiplying by 100 and cutting off. 29/100
    // gives 28.999999999999996 and so 28%; 29/50 gives 57.99999999999999 and so 57%. Multiplying
    // first in whole numbers would give 29 and 58.
    for (const Case& c : {Case{100, 29, "28%"}, Case{50, 29, "57%"}, Case{3, 2, "66%"}, Case{1, 0, "0%"}}) {
        PipelineRig rig;
        rig.set_groups(std::vector<std::string>(c.n, "x"));
        rig.run();
        ASSERT_EQ(rig.reporter.progress_texts.size(), c.n);
        EXPECT_EQ(rig.reporter.progress_texts[c.i], c.want) << c.i << " of " << c.n;
        EXPECT_EQ(rig.reporter.progress_texts.front(), "0%");
        EXPECT_EQ(rig.reporter.events.back(), "result 성공");
    }
}

TEST(Pipeline, FailingOrEmptyGroupIsSkippedAndKeepsWhatWasTyped) {
    PipelineRig rig;
    rig.set_groups({"앞 문제 ", "FAIL반쯤 ", "", "뒤 문제"});
    // This empties the group's list itself, which is the condition the second log line below
    // reports, instead of leaving an entry with an empty text.
    rig.groups[2].second.clear();
    log::Capture logged;
    const std::string saved = rig.run();
    // Still a success, and the member is told that something is missing.
    EXPECT_EQ(rig.reporter.events,
              (Events{"progress 0%", "progress 25%", "progress 50%", "progress 75%",
                      std::string("notice 경고: ") + builder::kSkippedWarning + "1개", "result 성공"}));
    EXPECT_EQ(rig.reopened(saved), "앞 문제 반쯤 뒤 문제");
    EXPECT_EQ(logged.count("hwpgo: 데이터 처리 중 오류 발생. Index: 1, Error: 그룹 안에서 실패"), 1);
    EXPECT_EQ(logged.count("hwpgo: 비어있는 리스트 발견. Key: Index: 2. 건너뜁니다."), 1);
}

TEST(Pipeline, SkippedRunsAndPicturesAreAWarning) {
    PipelineRig rig;
    rig.set_groups({"앞 문제 ", "뒤 문제"});
    // No group fails here, so the 2 in the notice comes entirely from this count of pieces left
    // out inside groups that were otherwise typed.
    rig.skipped = [] { return 2; };
    rig.run();
    EXPECT_EQ(rig.reporter.events,
              (Events{"progress 0%", "progress 50%", std::string("notice 경고: ") + builder::kSkippedWarning + "2개",
                      "result 성공"}));
}

TEST(Pipeline, ImageJobTypesItsTextOnceWithoutProgressOrNotice) {
    PipelineRig rig;
    rig.fields.작업종류 = "이미지";
    // With the rig's order of 2 columns, a prediction of 0 makes an ordinary job ask the column
    // question, as RefusedColumnNoticeEndsTheJobBeforeHangul shows. An image job must not ask.
    rig.예측단 = 0;
    const std::string saved = rig.run();
    EXPECT_EQ(rig.reporter.events, Events{"result 성공"});
    EXPECT_EQ(rig.typeset_calls, 1);
    EXPECT_EQ(rig.reopened(saved), "그림 문제");
}

TEST(Pipeline, EndnoteModeEndsWithAPageBreakAndOneSizeFixesTheSizeAgain) {
    // The mode serves both as the option value and as the number of extra calls expected: 1 + 0 =
    // 1 CharShape with the options off, 1 + 1 = 2 with them on.
    for (int mode : {0, 1}) {
        PipelineRig rig;
        rig.args.미주 = mode;
        rig.args.글통 = mode;
        const std::string saved = rig.run();
        EXPECT_EQ(rig.journal_count("HAction.Run(\"BreakPage\")"), mode);
        EXPECT_EQ(rig.journal_count("HAction.Execute(\"CharShape\""), 1 + mode);
        EXPECT_EQ(rig.reopened(saved).ends_with("<page>"), mode == 1) << rig.reopened(saved);
    }
}

TEST(Pipeline, ConversionFailureEndsTheJobBeforeHangul) {
    struct Case {
        bool lite;
        std::optional<std::string> test;
        Events want;
    };
    for (const Case& c : {Case{false, std::nullopt, {"result 실패"}}, Case{true, "1", {"result 실패"}},
                          // A test run in normal mode goes on, and the missing groups fail the document.
                          Case{false, "1", {"result 실패"}}}) {
        PipelineRig rig;
        rig.fields.g_is_lite_mode = c.lite;
        rig.fields.test = c.test;
        rig.conversion_fails = true;
        log::Capture logged;
        rig.run();
        EXPECT_EQ(rig.reporter.events, c.want);
        EXPECT_EQ(logged.count("json 변환 오류: 결과 파일을 받지 못했습니다 (HTTP 404)"), 1);
        // Only a test run outside lite mode goes on; in lite mode the test value changes nothing.
        // All three rows end in the same event, so the initialize_thread line is what tells
        // whether the job reached Hangul.
        const bool goes_on = !c.lite && c.test;
        EXPECT_EQ(rig.journal_count("initialize_thread"), goes_on ? 1 : 0);
        if (goes_on) {
            EXPECT_EQ(logged.count("hwpgo 실패 : 변환된 그룹 목록이 없습니다"), 1);
        }
    }
}

// The page arguments are text. One that is not a whole number ends the job with the same log
// prefix as a failed conversion, and nothing is typed.
TEST(Pipeline, PageNumbersMustBeWholeNumbers) {
    PipelineRig rig;
    rig.args.시작페이지 = "1.5";
    log::Capture logged;
    rig.run();
    EXPECT_EQ(rig.reporter.events, Events{"result 실패"});
    EXPECT_EQ(logged.count("json 변환 오류: "), 1);
}

TEST(Pipeline, ColumnNoticeOnlyForAOneColumnPredictionOfAManyColumnOrder) {
    struct Case {
        const char* 단;
        long long 예측단;
        std::optional<std::string> 작업종류;
        bool asked;
    };
    // Row by row: " 2 " is read as 2 in spite of its spaces and asks; an order of one column, a
    // prediction other than 0, and an image job each suppress the question.
    for (const Case& c : {Case{" 2 ", 0, std::nullopt, true}, Case{"1", 0, std::nullopt, false},
                          Case{"3", 1, std::nullopt, false}, Case{"2", 0, "이미지", false}}) {
        PipelineRig rig;
        rig.args.단 = c.단;
        rig.예측단 = c.예측단;
        rig.fields.작업종류 = c.작업종류;
        rig.run();
        const Events want = c.asked ? Events{"question 2 0", "result 성공"} : Events{"result 성공"};
        EXPECT_EQ(rig.reporter.outcome(), want) << c.단 << " " << c.예측단;
    }
}

TEST(Pipeline, RefusedColumnNoticeEndsTheJobBeforeHangul) {
    struct Case {
        bool lite;
        std::optional<std::string> test;
        bool ends;
    };
    // A refusal ends the job with its own result, "단", and not with a failure. As with a failed
    // conversion, only a test run outside lite mode goes on regardless.
    for (const Case& c : {Case{false, std::nullopt, true}, Case{true, "1", true}, Case{false, "1", false}}) {
        PipelineRig rig;
        rig.fields.g_is_lite_mode = c.lite;
        rig.fields.test = c.test;
        rig.예측단 = 0;
        rig.reporter.answer = false;
        rig.run();
        if (c.ends) {
            EXPECT_EQ(rig.reporter.events, (Events{"question 2 0", "result 단"}));
            EXPECT_EQ(rig.journal_count("initialize_thread"), 0);
        } else {
            EXPECT_EQ(rig.reporter.outcome(), (Events{"question 2 0", "result 성공"}));
        }
    }
}

TEST(Pipeline, StartFailuresReportTheStartupTextAndClose) {
    struct Case {
        const char* name;
        Fault fault;
        std::string h단 = "2";
        const char* logged;
    };
    const Case cases[] = {
        {"module refused", {"RegisterModule", "", 0, Fault::Effect::raise, "모듈 등록 거부"}, "2", "모듈 등록 거부"},
        {"template missing", {"", "", 0}, "7", "문서를 열 수 없음"},
        {"template unreadable", {"Open", "", 0, Fault::Effect::return_false, ""}, "2", "양식 문서를 열 수 없습니다: "},
        {"window refuses", {"XHwpWindows.Item(0).Visible", "", 0, Fault::Effect::raise, "창 없음"}, "2", "창 없음"},
        {"other creation failure",
         {"create_typed", "", 0, Fault::Effect::raise, "서버 실행 실패"},
         "2",
         "서버 실행 실패"},
    };
    for (const Case& c : cases) {
        PipelineRig rig;
        // The "template missing" row has no call to fail. Its cause is the column value 7, for
        // which no document can be opened, so no fault is added.
        if (!c.fault.call.empty()) rig.faults->add(c.fault);
        rig.args.h단 = c.h단;
        log::Capture logged;
        rig.run();
        EXPECT_EQ(rig.reporter.events,
                  (Events{std::string("notice 오류: ") + builder::kStartupFailureText, "result 실패"}))
            << c.name;
        EXPECT_EQ(logged.count(std::string("한글 프로그램 열기 실패: ")), 1) << c.name;
        // At least once, not exactly once: the cause may also turn up in other log lines, while
        // the prefix checked above must occur a single time.
        EXPECT_GE(logged.count(c.logged), 1) << c.name << "\n" << logged.text();
        EXPECT_EQ(rig.journal_count("uninitialize_thread"), 1) << c.name;
        EXPECT_EQ(rig.journal_count("SaveAs("), 0) << c.name;
    }
}

TEST(Pipeline, RegistrationFailureSendsGuideThenStartupText) {
    PipelineRig rig;
    rig.registration.registers = false;
    rig.faults->add({"create_typed", "", 0, Fault::Effect::raise, hwp::kClassNotRegisteredText});
    rig.run();
    const Events& e = rig.reporter.events;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].rfind("notice 안내: ", 0), 0u);
    EXPECT_EQ(e[1].rfind("notice 오류: 한글 프로그램 COM 자동 등록에 실패했습니다.", 0), 0u);
    EXPECT_EQ(e[2], std::string("notice 오류: ") + builder::kStartupFailureText);
    EXPECT_EQ(e[3], "result 실패");
}

TEST(Pipeline, ComInitialisationFailureStillReportsAnOutcome) {
    // Both calls come before the object is created, so create_typed never appears. The second one
    // fails when the thread is already initialised, which is why only that case has something to
    // undo.
    for (const char* call : {"initialize_thread", "rebuild_wrapper_cache"}) {
        PipelineRig rig;
        rig.faults->add({call, "", 0, Fault::Effect::raise, "CoInitialize 실패"});
        log::Capture logged;
        rig.run();
        EXPECT_EQ(rig.reporter.events,
                  (Events{std::string("notice 오류: ") + builder::kStartupFailureText, "result 실패"}));
        EXPECT_EQ(logged.count("COM 클라이언트 초기화 실패: CoInitialize 실패"), 1);
        EXPECT_EQ(rig.journal_count("create_typed"), 0);
        // Only an initialisation that took place is undone.
        EXPECT_EQ(rig.journal_count("uninitialize_thread"), std::string(call) == "initialize_thread" ? 0 : 1);
        EXPECT_EQ(rig.factory.thread_initialisations(), 0);
    }
}

TEST(Pipeline, MissingMessageBoxModeFallsBackOnTheWindow) {
    PipelineRig rig;
    // A member that does not exist is told apart from one that raises: the job tries the same
    // setting on the window object and carries on to success.
    rig.faults->add({"SetMessageBoxMode", "", 0, Fault::Effect::missing_member, "멤버 없음"});
    rig.run();
    EXPECT_EQ(rig.reporter.outcome(), Events{"result 성공"});
    EXPECT_EQ(rig.journal_count("XHwpWindows.Item(0).SetMessageBoxMode(1)"), 1);
}

TEST(Pipeline, FormattingFailureFailsTheJobAfterTheProgressSoFar) {
    // The first SelectAll is the base formatting's, the fifth the end's.
    for (int nth : {1, 4}) {
        PipelineRig rig;
        rig.faults->add({"HAction.Run", "SelectAll", nth, Fault::Effect::raise, "선택 실패"});
        log::Capture logged;
        rig.run();
        // The first fault strikes before any group is typed, so no progress is seen. The later one
        // strikes when all three groups have reported.
        const Events want =
            nth == 1 ? Events{"result 실패"} : Events{"progress 0%", "progress 33%", "progress 66%", "result 실패"};
        EXPECT_EQ(rig.reporter.events, want) << nth;
        EXPECT_EQ(logged.count("hwpgo 실패 : 선택 실패"), 1);
    }
}

TEST(Pipeline, FailedFinalSaveReportsAnErrorAndAnOutcome) {
    PipelineRig rig;
    rig.faults->add({"Save", "", 0, Fault::Effect::raise, "디스크 가득 참"});
    log::Capture logged;
    const std::string saved = rig.run();
    // What stays under the name is the whole early save, never a part of a file.
    EXPECT_EQ(rig.reopened(saved), "");
    EXPECT_EQ(fs::path(saved).parent_path(), rig.home() / "Desktop" / "토비토비완료");
    EXPECT_EQ(rig.reporter.outcome(),
              (Events{std::string("notice 오류: ") + builder::kStartupFailureText, "result 실패"}));
    EXPECT_EQ(logged.count("hwpgo2 실패 : 디스크 가득 참"), 1);
}

TEST(Pipeline, ClosingStepFollowsTheMembersOptions) {
    struct Case {
        bool 백실;
        std::optional<bool> 자동실행, 자동종료;
        bool quits;
    };
    // Quitting follows 백실 alone when it is true. Otherwise both automatic options must agree: if
    // either is false Hangul stays open, and if both are absent it quits.
    for (const Case& c :
         {Case{true, false, false, true}, Case{false, true, true, true}, Case{false, false, true, false},
          Case{false, true, false, false}, Case{false, std::nullopt, std::nullopt, true}}) {
        PipelineRig rig;
        rig.fields.백실 = c.백실;
        rig.fields.자동실행 = c.자동실행;
        rig.fields.자동종료 = c.자동종료;
        rig.run();
        EXPECT_EQ(rig.journal_count("Quit()"), c.quits ? 1 : 0);
        // Showing the window depends on 백실 only. In the second row the window is shown and Hangul
        // is still closed afterwards.
        EXPECT_EQ(rig.journal_count("XHwpWindows.Item(0).Visible = true"), c.백실 ? 0 : 1);
        EXPECT_EQ(rig.journal_count("uninitialize_thread"), 1);
    }
}

TEST(Pipeline, FailingQuitLeavesThePipelineAfterTheOutcome) {
    PipelineRig rig;
    rig.fields.백실 = true;
    rig.faults->add({"Quit", "", 0, Fault::Effect::raise, "종료 실패"});
    // The outcome is sent before the closing step, so it stands even though the error passes out
    // to the caller. Ending the thread's automation use comes after Quit and is not reached.
    EXPECT_THROW(rig.run(), hwp::HwpError);
    EXPECT_EQ(rig.reporter.outcome(), Events{"result 성공"});
    EXPECT_EQ(rig.journal_count("uninitialize_thread"), 0);
}

}  // namespace
