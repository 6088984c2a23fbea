#include <gtest/gtest.h>

#include "eq_support.h"
#include "journal_hwp.h"
#include "platform/log/process_log.h"

using namespace tovi;
using namespace tovi::test;

using Lines = std::vector<std::string>;

TEST(Breaks, TokensToActions) {
    const Lines style = {"HAction.Run MoveSelTopLevelEnd", "HAction.Run StyleShortcut1", "HAction.Run Cancel"};
    struct Case {
        const char32_t* ne;
        int se;
        bool 개요;
        Lines want;
    };
    const auto with_style = [&](Lines l) {
        l.insert(l.end(), style.begin(), style.end());
        return l;
    };
    const Case cases[] = {
        {U"\\n", 0, false, {"Run BreakPara"}},
        {U"\n", 1, false, {"Run BreakPara"}},
        {U"\\n", 0, true, with_style({"Run BreakPara"})},
        {U"\n", 0, true, with_style({"Run BreakPara"})},
        {U"\\p", 1, true, {"Run BreakLine"}},
        {U"\\p", 0, false, {"Run BreakPara"}},
        {U"\\p", 0, true, with_style({"Run BreakPara"})},
        {U"\\q", 0, true, {"Run BreakColumn"}},
        {U"\\t", 0, false, {"Run RightShiftBlock"}},
        {U"\t", 0, false, {}},
        {U"", 0, false, {}},
        {U"\\c", 0, false, {}},
        {U"\\pp", 1, false, {}},
    };
    for (const auto& c : cases) {
        HwpJobOptions o;
        o.개요 = c.개요;
        auto w = make_worker(o);
        JournalHwp hwp;
        w->엔터(hwp, c.ne, c.se);
        EXPECT_EQ(hwp.journal, c.want) << u8(c.ne) << " se=" << c.se << " 개요=" << c.개요;
    }

    auto w = make_worker();
    for (const char32_t* text : {U"", U"\\미주", U"아무 글"}) {
        JournalHwp hwp;
        w->미주(hwp, text);
        EXPECT_EQ(hwp.journal, (Lines{"HAction.Run InsertEndnote", "HAction.Run CloseEx"}));
    }

    JournalHwp hwp;
    hwp.failing.insert("BreakPara");
    EXPECT_THROW(w->엔터(hwp, U"\\n", 0), hwp::HwpError);
}

TEST(Wording, AlignmentInsertionAndSizes) {
    struct Case {
        int c8;
        int 글통;
        const char32_t* kind;
        Lines want;
    };
    const Lines sized = {"HAction.Run ParagraphShapeAlignJustify",
                         "text 가나",
                         "MovePos 0,0,1",
                         "HAction.Run Select",
                         "MovePos 0,0,2",
                         "CharShape Height=1200",
                         "HAction.Run Cancel",
                         "HAction.Run Select",
                         "MovePos 23,0,0",
                         "CharShape Height=1000",
                         "HAction.Run Cancel"};
    const Case cases[] = {
        {0, 0, U"글", sized},
        {1, 0, U"표", {"HAction.Run ParagraphShapeAlignLeft", "text 가나"}},
        {2, 1, U"글", {"HAction.Run ParagraphShapeAlignJustify", "text 가나"}},
    };
    for (const auto& c : cases) {
        HwpJobOptions o;
        o.c8 = c.c8;
        o.글통 = c.글통;
        auto w = make_worker(o);
        JournalHwp hwp;
        w->워딩(hwp, U"가나", 12, c.kind);
        EXPECT_EQ(hwp.journal, c.want) << c.c8 << " " << c.글통 << " " << u8(c.kind);
    }
}

TEST(Wording, FailuresAreLoggedExceptTheAlignment) {
    struct Case {
        const char* failing;
        const char32_t* kind;
        const char* logged;  // null: the failure reaches the caller
    };
    const Case cases[] = {
        {"InsertText", U"표", "워딩중 오류: "},
        {"InsertText", U"글", "워딩중 오류2: "},
        {"CharShape", U"글", "워딩중 오류2: "},
        {"ParagraphShapeAlignJustify", U"글", nullptr},
    };
    for (const auto& c : cases) {
        auto w = make_worker();
        JournalHwp hwp;
        hwp.failing.insert(c.failing);
        log::Capture cap;
        if (!c.logged) {
            EXPECT_THROW(w->워딩(hwp, U"x", 10, c.kind), hwp::HwpError) << c.failing;
            continue;
        }
        EXPECT_NO_THROW(w->워딩(hwp, U"x", 10, c.kind)) << c.failing;
        ASSERT_EQ(cap.count(c.logged), 1) << c.failing << "\n" << cap.text();
        EXPECT_EQ(cap.records().back().level, log::Level::error);
        EXPECT_TRUE(cap.contains(std::string(c.logged) + "failed: " + c.failing));
    }
}
