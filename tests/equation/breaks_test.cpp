/*
 * Drives the worker's methods for breaks, endnotes and plain wording against an in-memory typing
 * layer, and checks two results: the journal of calls and the document they leave. Each table row
 * gets a fresh worker and a fresh layer, so journals and styles do not carry over. Failures are
 * planted with layer.fail before the worker is called. The tests then tell apart errors that reach
 * the caller as HwpError from those that are caught and only logged.
 */
#include <gtest/gtest.h>

#include "engine/core/text.h"
#include "platform/hwp/templates.h"
#include "platform/log/process_log.h"
#include "tests/support/equation_support.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typing_layer.h"

using namespace tovi;
using namespace tovi::test;

namespace {

// A layer on the one-column A4 template, whose shortcut 1 is the outline style.
void use_template(TypingLayer& layer) { hwp::fill_template(layer.hwp.document(), {"a4", 1, "세로"}); }

}  // namespace

TEST(Breaks, TokensToActions) {
    // The calls that give a new paragraph the outline style: go to the end, apply shortcut 1, then
    // drop the selection. They are expected only after a paragraph break with 개요 on.
    const Lines style = {"HAction.Run(\"MoveSelTopLevelEnd\") -> true", "HAction.Run(\"StyleShortcut1\") -> true",
                         "HAction.Run(\"Cancel\") -> true"};
    const std::string para = "Run(\"BreakPara\") -> true";
    struct Case {
        const char32_t* ne;
        int se;
        bool 개요;
        Lines journal;
        const char* doc;  // the body after "가" and the token
        int last_style;   // of the last paragraph
        int indent;       // of the last paragraph
    };
    const auto with_style = [&](Lines l) {
        l.insert(l.end(), style.begin(), style.end());
        return l;
    };
    const int body = 0, outline = hwp::kProblemStyle;
    // Only \p depends on se: with 1 it is a line break inside the paragraph, which takes no
    // outline style even with 개요 on, and with 0 it acts like \n. A newline may come as the escape
    // or as the real character, but a tab indents only as the escape. Unknown tokens, among them
    // \pp, leave no trace in the journal or the document.
    const Case cases[] = {
        {U"\\n", 0, false, {para}, "가 ¶ ", body, 0},
        {U"\n", 1, false, {para}, "가 ¶ ", body, 0},
        {U"\\n", 0, true, with_style({para}), "가 ¶ ", outline, 0},
        {U"\n", 0, true, with_style({para}), "가 ¶ ", outline, 0},
        {U"\\p", 1, true, {"Run(\"BreakLine\") -> true"}, "가⏎", body, 0},
        {U"\\p", 0, false, {para}, "가 ¶ ", body, 0},
        {U"\\p", 0, true, with_style({para}), "가 ¶ ", outline, 0},
        {U"\\q", 0, true, {"Run(\"BreakColumn\") -> true"}, "가 ¶ <col>", body, 0},
        {U"\\t", 0, false, {"Run(\"RightShiftBlock\") -> true"}, "가", body, 1},
        {U"\t", 0, false, {}, "가", body, 0},
        {U"", 0, false, {}, "가", body, 0},
        {U"\\c", 0, false, {}, "가", body, 0},
        {U"\\pp", 1, false, {}, "가", body, 0},
    };
    for (const auto& c : cases) {
        HwpJobOptions o;
        o.개요 = c.개요;
        auto w = make_worker(o);
        TypingLayer layer;
        // The template has to be in place before typing, as the outline rows expect StyleShortcut1
        // to set kProblemStyle.
        use_template(layer);
        test::type(layer.hwp, "가");
        // Typing the first letter writes journal lines of its own. They are dropped so that the
        // comparison sees only the calls made by 엔터.
        layer.journal->clear();
        w->엔터(layer.hwp, c.ne, c.se);
        const std::string what = u8(c.ne) + " se=" + std::to_string(c.se) + " 개요=" + std::to_string(c.개요);
        EXPECT_EQ(layer.journal->lines(), c.journal) << what;
        const auto& doc = layer.hwp.document();
        EXPECT_EQ(test::dump(doc), c.doc) << what;
        EXPECT_EQ(doc.body.paras.back().style, c.last_style) << what;
        EXPECT_EQ(doc.body.paras.back().indent, c.indent) << what;
    }

    auto w = make_worker();
    // The text handed to 미주 does not matter: all three values give the same two calls and an empty
    // note.
    for (const char32_t* text : {U"", U"\\미주", U"아무 글"}) {
        TypingLayer layer;
        w->미주(layer.hwp, text);
        EXPECT_EQ(layer.journal->lines(),
                  (Lines{"HAction.Run(\"InsertEndnote\") -> true", "HAction.Run(\"CloseEx\") -> true"}));
        // The note is empty and typing goes on in the body, after its reference.
        EXPECT_EQ(test::dump(layer.hwp.document()), "[note]");
        // The note's reference takes up one position in the body, so the caret stands at 1
        // although no letter was typed.
        EXPECT_EQ(layer.hwp.GetPos(), (hwp::Pos{0, 0, 1}));
    }

    TypingLayer layer;
    // A failing paragraph break is not swallowed: the error reaches the caller and the body keeps
    // its single paragraph.
    layer.fail("Run", "BreakPara");
    EXPECT_THROW(w->엔터(layer.hwp, U"\\n", 0), hwp::HwpError);
    EXPECT_EQ(layer.hwp.document().body.paras.size(), 1u);
}

TEST(Wording, AlignmentInsertionAndSizes) {
    struct Case {
        int c8;
        int 글통;
        const char32_t* kind;
        Lines journal;
        const char* shapes;  // of the paragraph: runs "text@height", the mark last
        hwp::mem::Align align;
    };
    const Lines insert = {
        "HAction.GetDefault(\"InsertText\", HInsertText) -> true",
        "HInsertText.Text = \"가나\"",
        "HAction.Execute(\"InsertText\", HInsertText{Text=\"가나\"}) -> true",
    };
    // The calls that set the character height: the size goes in as points, comes back as units of
    // a hundredth of a point (12.0 gives 1200), and the selection is dropped at the end.
    const auto sized_to = [](const char* points, const char* units) {
        return Lines{"HAction.GetDefault(\"CharShape\", HCharShape) -> true",
                     std::string("PointToHwpUnit(") + points + ") -> " + units,
                     std::string("HCharShape.Height = ") + units,
                     std::string("HAction.Execute(\"CharShape\", HCharShape{Height=") + units + "}) -> true",
                     "HAction.Run(\"Cancel\") -> true"};
    };
    // The full sequence for body text. The caret is read before and after the insertion, (0, 0, 0)
    // and (0, 0, 2) for the two letters, so that exactly this stretch can be selected and set to
    // 12 points. The height then goes back to 10, and the expected shapes show the paragraph mark
    // still at 1000.
    Lines sized = {"HAction.Run(\"ParagraphShapeAlignJustify\") -> true", "GetPos() -> (0, 0, 0)"};
    sized.insert(sized.end(), insert.begin(), insert.end());
    for (const char* l : {"GetPos() -> (0, 0, 2)", "SetPos(0, 0, 0) -> true", "HAction.Run(\"Select\") -> true",
                          "SetPos(0, 0, 2) -> true"})
        sized.push_back(l);
    for (const auto& l : sized_to("12.0", "1200")) sized.push_back(l);
    sized.push_back("HAction.Run(\"Select\") -> true");
    sized.push_back("MovePos(23, 0, 0) -> true");
    for (const auto& l : sized_to("10.0", "1000")) sized.push_back(l);

    // The sequence without any sizing, expected when 글통 is 1: the alignment, then the insertion,
    // with the text left at 1000.
    const auto plain = [&](const char* align) {
        Lines l{std::string("HAction.Run(\"") + align + "\") -> true"};
        l.insert(l.end(), insert.begin(), insert.end());
        return l;
    };
    const Case cases[] = {
        {0, 0, U"글", sized, "가나@1200 ¶@1000", hwp::mem::Align::justify},
        // A cell keeps the alignment its column gave it, whatever c8 says.
        {1, 0, U"표", insert, "가나@1000 ¶@1000", hwp::mem::Align::center},
        {0, 0, U"표", insert, "가나@1000 ¶@1000", hwp::mem::Align::center},
        {2, 1, U"글", plain("ParagraphShapeAlignJustify"), "가나@1000 ¶@1000", hwp::mem::Align::justify},
    };
    for (const auto& c : cases) {
        HwpJobOptions o;
        o.c8 = c.c8;
        o.글통 = c.글통;
        auto w = make_worker(o);
        TypingLayer layer;
        // Centring the paragraph first makes both outcomes visible: body text has to change it to
        // justify, while a table cell has to leave it as it is.
        layer.hwp.document().body.paras[0].align = hwp::mem::Align::center;
        w->워딩(layer.hwp, U"가나", 12, c.kind);
        const std::string what = std::to_string(c.c8) + " " + std::to_string(c.글통) + " " + u8(c.kind);
        EXPECT_EQ(layer.journal->lines(), c.journal) << what;
        EXPECT_EQ(test::shapes(layer.hwp.document(), 0, 0), c.shapes) << what;
        EXPECT_EQ(layer.hwp.document().body.paras[0].align, c.align) << what;
    }
}

TEST(Wording, FailuresAreLoggedExceptTheAlignment) {
    struct Case {
        const char* call;
        const char* failing;
        const char32_t* kind;
        const char* logged;  // null: the failure reaches the caller
    };
    // The kind picks the log prefix: 표 gives "워딩중 오류: " and 글 gives "워딩중 오류2: ". The alignment
    // call is the exception, since its error is not caught, so its row has no text to look for.
    const Case cases[] = {
        {"HAction.Execute", "InsertText", U"표", "워딩중 오류: "},
        {"HAction.Execute", "InsertText", U"글", "워딩중 오류2: "},
        {"HAction.Execute", "CharShape", U"글", "워딩중 오류2: "},
        {"HAction.Run", "ParagraphShapeAlignJustify", U"글", nullptr},
    };
    for (const auto& c : cases) {
        auto w = make_worker();
        TypingLayer layer;
        layer.fail(c.call, c.failing);
        // The capture has to exist before the worker runs, or the record under test would be
        // missed.
        log::Capture cap;
        if (!c.logged) {
            EXPECT_THROW(w->워딩(layer.hwp, U"x", 10, c.kind), hwp::HwpError) << c.failing;
            // The alignment comes before the insertion, so when it fails nothing has been typed
            // yet.
            EXPECT_EQ(test::dump(layer.hwp.document()), "") << c.failing;
            continue;
        }
        EXPECT_NO_THROW(w->워딩(layer.hwp, U"x", 10, c.kind)) << c.failing;
        ASSERT_EQ(cap.count(c.logged), 1) << c.failing << "\n" << cap.text();
        EXPECT_EQ(cap.records().back().level, log::Level::error);
        // The record carries the text of the planted error after the prefix, so the log still
        // names the action that failed.
        EXPECT_TRUE(cap.contains(std::string(c.logged) + "failed: " + c.failing));
    }
}
