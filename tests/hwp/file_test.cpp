// Our document file: saving and opening, the time stamp of SaveAs, refusals,
// and the shipped template documents.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/hwp/document_file.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/templates.h"
#include "tests/support/hwp5_cases.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

namespace {

// One of everything the model holds.
void type_everything(MemoryHwp& hwp, const fs::path& dir) {
    // Page set-up and styles come from a template layout, so the round trip covers them as well as
    // the text.
    fill_template(hwp.document(), template_layouts()[3]);
    const std::string pic = (dir / "fig.png").string();
    // Zero, 0xFF, a quote and a backslash are bytes that a careless text or string step would cut
    // or escape. The explicit length 8 keeps the zero from ending the string.
    std::ofstream(pic, std::ios::binary) << std::string("\x89PNG\0\xff\"\\", 8);
    type(hwp, "제목 \"quoted\" \\ back");
    hwp.HAction().Run("PutOutlineNumber");
    hwp.HAction().Run("RightShiftBlock");
    // Selects the first two characters, "제목", which become the run @1400b in the expected shapes.
    // The rest of the paragraph stays at 1000.
    hwp.MovePos(0, 0, 0);
    hwp.HAction().Run("Select");
    hwp.MovePos(0, 0, 2);
    char_shape(hwp, "Bold", 1);
    char_shape(hwp, "Height", 1400);
    hwp.HAction().Run("Cancel");
    // The selection left the cursor after the second character; without this move the line break
    // would split the title.
    hwp.MovePos(moveEndOfLine);
    hwp.HAction().Run("BreakLine");
    equation(hwp, "{a} over {b}", 11.5);
    hwp.InsertPicture(pic, true, 1, false, false, 0, 82.7, 33.25);
    // The column break opens paragraph 1, which holds just the note, and the page break opens
    // paragraph 2, which is centred and holds the table.
    hwp.HAction().Run("BreakColumn");
    run_all(hwp, {"InsertEndnote"});
    type(hwp, "① answer");
    hwp.HAction().Run("CloseEx");
    hwp.HAction().Run("BreakPage");
    hwp.HAction().Run("ParagraphShapeAlignCenter");
    create_table(hwp, 3, 3, 30);
    // The block starts at A1 and is extended one cell down, so A1 and A2 merge into one cell with
    // a row span of 2. The borders are then removed from that merged cell.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell", "TableMergeCell", "TableCellBorderNo"});
    type(hwp, "merged");
    // Moves on from the merged cell, so the inner table is nested in a neighbour and not in the
    // cell that is checked for its span.
    hwp.HAction().Run("TableRightCell");
    create_table(hwp, 1, 1);
    type(hwp, "inner");
    // The first CloseEx leaves the inner table for the outer cell, the second leaves the outer
    // table for the body, where "after" belongs.
    hwp.HAction().Run("CloseEx");
    hwp.HAction().Run("CloseEx");
    type(hwp, "after");
}

}  // namespace

// The document goes through two files: the first is written from the edited document, the second
// from what was read back. Equal bytes show that reading lost nothing the writer would write, and
// the dumps show that the writer itself left nothing out.
TEST(HwpFile, SavedDocumentOpensUnchanged) {
    const fs::path dir = fresh_dir("roundtrip");
    MemoryHwp first;
    type_everything(first, dir);
    const std::string a = (dir / "a.hwp").string(), b = (dir / "b.hwp").string();
    ASSERT_TRUE(first.SaveAs(a, "HWP", ""));
    EXPECT_EQ(first.Path(), a);
    // An empty report means that the validator found nothing to object to.
    EXPECT_EQ(validation_report(read_file(a)), "");

    MemoryHwp second;
    ASSERT_TRUE(second.Open(a, "HWP", "versionwarning:false"));
    EXPECT_EQ(second.Path(), a);
    EXPECT_EQ(second.GetPos(), (Pos{0, 0, 0}));
    ASSERT_TRUE(second.SaveAs(b));
    EXPECT_TRUE(read_file(a) == read_file(b)) << "a second save of the same document writes the same bytes";
    // Both objects are checked: saving must not change the document it saves, and opening must
    // yield the same content.
    for (MemoryHwp* h : {&first, &second}) {
        EXPECT_EQ(dump(h->document()),
                  "제목 \"quoted\" \\ back⏎[eq:{a} over {b}][pic:fig.png] ¶ <col>[note] ¶ <page>[tbl:3x3]after");
        EXPECT_EQ(shapes(h->document(), 0, 0),
                  "제목@1400b  \"quoted\" \\ back⏎[eq:{a} over {b}][pic:fig.png]@1000 ¶@1000");
        EXPECT_EQ(h->document().page, first.document().page);
        EXPECT_EQ(h->document().styles, first.document().styles);
    }
    // The reopened document goes on working: its table and note are live.
    const auto& body = second.document().body.paras;
    EXPECT_EQ(body[0].outline, 1);
    EXPECT_EQ(body[0].indent, 1);
    EXPECT_EQ(body[2].align, mem::Align::center);
    second.MovePos(0, 2, 0);
    second.HAction().Run("BreakPara");  // moves the table one paragraph down
    second.MovePos(moveBottomOfFile);
    second.MovePos(0, 3, 0);
    // The break at the start of paragraph 2 made the table's paragraph number 3. The cursor stands
    // before the table there, so a cell action has to answer false.
    ASSERT_FALSE(second.HAction().Run("TableRightCell"));  // in the body, not a cell
    const auto& t = nth<mem::Table>(second.document());
    EXPECT_EQ(t.cells[0].row_span, 2);
    EXPECT_EQ(t.cells[0].borders, (mem::Borders{0, 0, 0, 0}));
    // Uses the list number stored in the reopened table. It must lead into the cell's text, or
    // cell() could not name A1.
    second.MovePos(t.cells[0].list, 0, 0);
    EXPECT_EQ(cell(second), "A1");
    ASSERT_TRUE(second.HAction().Run("CloseEx"));
    // CloseEx puts the cursor behind the table: paragraph 3 after the break above, and position 1
    // because the table is one position wide.
    EXPECT_EQ(second.GetPos(), (Pos{0, 3, 1}));
    const auto& pic = nth<mem::Picture>(second.document());
    EXPECT_EQ(pic.bytes, std::string("\x89PNG\0\xff\"\\", 8));
}

TEST(HwpFile, SaveAsWritesRealFilesAndReportsWhatItCannot) {
    const fs::path dir = fresh_dir("saveas");
    MemoryHwp hwp;
    type(hwp, "x");
    const std::string path = (dir / "doc.hwp").string();
    ASSERT_TRUE(hwp.SaveAs(path));
    // Saving at once again still moves the time stamp forward.
    for (int i = 0; i < 3; ++i) {
        // Several saves can fall within one tick of the file clock, so the plain time of writing
        // would not do for a strictly later stamp.
        const auto before = fs::last_write_time(path);
        ASSERT_TRUE(hwp.SaveAs(path));
        EXPECT_GT(fs::last_write_time(path), before);
    }
    // Refusals: a missing folder, a folder in the way, an empty path.
    for (const std::string& bad : {(dir / "no" / "such.hwp").string(), dir.string(), std::string()}) {
        EXPECT_FALSE(hwp.SaveAs(bad)) << bad;
    }
    // A refused SaveAs must not take over its path, or the next Save would go to a place that
    // failed.
    EXPECT_EQ(hwp.Path(), path);
    EXPECT_THROW(hwp.SaveAs((dir / "x.pdf").string(), "PDF", ""), HwpError);
    // Nothing half-written stays behind.
    int files = 0;
    // Counts the regular files by adding up true as 1. Just doc.hwp may be there, so neither a
    // temporary file nor x.pdf was left.
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    // Save writes to the document's path; without one it fails loudly.
    type(hwp, "y");
    ASSERT_TRUE(hwp.Save(path));
    MemoryHwp back;
    back.Open(path);
    EXPECT_EQ(dump(back.document()), "xy");
    MemoryHwp fresh;
    EXPECT_THROW(fresh.Save(), HwpError);
}

// Saves killed halfway leave their temporary files; the next save of the
// document clears them, but not one of a process that still runs.
TEST(HwpFile, KilledSavesLeaveNothingBehindAfterTheNextSave) {
    const fs::path dir = fresh_dir("killed");
    const std::string path = (dir / "doc.hwp").string();
    MemoryHwp hwp;
    // A long text stretches each save, which makes it likelier that a kill falls in the middle of
    // one.
    type(hwp, std::string(300000, 'x'));
    ASSERT_TRUE(hwp.SaveAs(path));
    // Counts every entry that is not the document itself, whatever its name, so the test does not
    // depend on how temporary files are called.
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string() != "doc.hwp";
        return n;
    };
    for (int i = 0; i < 20; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves until it is killed. It must not leave this loop, or a second process
            // would go on running the rest of the tests.
            for (;;) hwp.SaveAs(path);
        }
        // The delay grows from 20 to 153 ms, so the kills land at different points of a save.
        // SIGKILL lets the child clean up nothing, and waiting for it afterwards frees its process
        // id, which an unreaped child would still hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * i));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // Goes into the failure message and is not checked, since chance decides how many kills hit a
    // save.
    const int killed = leftovers();
    // A save in progress in a live process (the test runner's) is left alone.
    const fs::path live = dir / ("doc.hwp.tovi-saving-" + std::to_string(::getppid()));
    std::ofstream(live) << "in progress";
    ASSERT_TRUE(hwp.SaveAs(path));
    // The one entry left is the live process's file; everything the killed children left must be
    // gone.
    EXPECT_EQ(leftovers(), 1) << killed << " left by killed saves";
    EXPECT_TRUE(fs::exists(live));
}

// A save writes beside the document under a name of its own: a link planted
// where the save will write (a name an earlier release used) is left alone.
TEST(HwpFile, SavesNeverWriteThroughALinkBesideTheDocument) {
    const fs::path dir = fresh_dir("planted"), outside = fresh_dir("planted_outside");
    const std::string path = (dir / "doc.hwp").string();
    std::ofstream(outside / "victim") << "not yours";
    // The link bears this process's own id. A save that opened this name and followed the link
    // would overwrite "not yours" in the other folder.
    fs::create_symlink(outside / "victim", dir / ("doc.hwp.tovi-saving-" + std::to_string(::getpid())));
    MemoryHwp hwp;
    type(hwp, "본문");
    ASSERT_TRUE(hwp.SaveAs(path));
    // Save takes the path from the SaveAs before it, so both ways of saving are tried against the
    // link.
    ASSERT_TRUE(hwp.Save());
    EXPECT_EQ(read_file(outside / "victim"), "not yours");
    EXPECT_EQ(validation_report(read_file(path)), "");
}

TEST(HwpFile, OpenRefusesWhatIsNotOurDocument) {
    const fs::path dir = fresh_dir("open");
    MemoryHwp good;
    create_table(good, 1, 1);
    // A valid document with a 1 x 1 table, so that every field spoiled below occurs in the text.
    std::string text = mem::write_document(good.document());
    struct Case {
        std::string content;
        const char* says;
    };
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        // Replaces the first occurrence. If the writer no longer writes a field this way, find
        // returns npos and replace throws, so a case cannot quietly test an unchanged document.
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The large numbers are picked so that cutting them to 32 bits would give a valid value:
    // 4294967297 becomes 1, the right number of rows or columns, and -4294967295 also becomes 1,
    // the border's old value. 2147483647 plus a span of 1 would overflow a 32-bit sum.
    const Case cases[] = {
        {"HWP Document File\x01\x02", "JSON이 아님"},
        {R"({"format": "other", "version": 1})", "이 프로그램의 문서가 아님"},
        {edit("\"version\": 2", "\"version\": 9"), "알 수 없는 판"},
        {edit("\"rows\": 1", "\"rows\": 2"), "칸이 빠짐"},
        {edit("\"col_span\": 1", "\"col_span\": 2"), "칸이 표 밖에 있음"},
        {edit("\"style\": 0", "\"style\": 5"), "없는 스타일 번호"},
        {edit("\"height\": 1000", "\"height\": \"big\""), "'height'는 정수여야 함"},
        // Values past 32 bits: checked before any narrowing or sum, so they
        // neither wrap into range (4294967296 as 0) nor overflow a bound.
        {edit("\"row\": 0", "\"row\": 2147483647"), "칸이 표 밖에 있음"},
        {edit("\"row_span\": 1", "\"row_span\": 2147483647"), "칸이 표 밖에 있음"},
        {edit("\"col_span\": 1", "\"col_span\": 18446744073709551615"), "칸이 표 밖에 있음"},
        {edit("\"style\": 0", "\"style\": 4294967296"), "없는 스타일 번호"},
        {edit("\"rows\": 1", "\"rows\": 4294967297"), "표 크기가 맞지 않음"},
        {edit("\"Columns\": 1", "\"Columns\": 4294967297"), "쪽 설정이 맞지 않음"},
        {edit("\"left\": 1", "\"left\": -4294967295"), "'left' 값이 범위를 벗어남"},
        {edit("\"style_shortcuts\": []", "\"style_shortcuts\": [4294967296]"), "스타일 단축키가 맞지 않음"},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / "bad.hwp";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << c.content;
        MemoryHwp hwp;
        // Gives the object some content of its own, so the check after the failed open can tell an
        // untouched document from an emptied one.
        type(hwp, "kept");
        try {
            hwp.Open(p.string());
            ADD_FAILURE() << "opened: " << c.says;
        } catch (const HwpError& e) {
            // The message has to name both the fault and the file, so that a user with several
            // files knows which one was refused.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(dump(hwp.document()), "kept");  // a failed open changes nothing
    }
    MemoryHwp hwp;
    EXPECT_THROW(hwp.Open((dir / "missing.hwp").string()), HwpError);
}

// Endnotes or tables inside one another: reading recurses, so the depth is
// limited with a clear error, and reading takes time linear in the size.
TEST(HwpFile, NestingIsLimitedAndReadInLinearTime) {
    auto para = [](const std::string& content) {
        return R"({"style": 0, "align": "justify", "mark": {"height": 1000}, "content": [)" + content + "]}";
    };
    // Each level is a paragraph holding one control around the next level:
    // an opening text and a closing text, repeated.
    auto nested = [&](int depth, bool tables) {
        // An empty paragraph ends in "]}". Cutting these two characters leaves its content list
        // open, ready to take the control that holds the next level.
        const std::string open = para("").substr(0, para("").size() - 2) +
                                 (tables ? R"({"table": {"rows": 1, "cols": 1, "width_type": 0, "height_type": 0,
                "treat_as_char": 1, "col_widths": [100], "cells": [{"row": 0, "col": 0, "row_span": 1,
                "col_span": 1, "borders": {"left": 1, "right": 1, "top": 1, "bottom": 1}, "paras": [)"
                                         : R"({"endnote": {"paras": [)");
        // Closes in reverse order. For a table "]}]}" ends the paragraphs, the cell, the cells and
        // the table; for a note "]}" ends the paragraphs and the note. The height then completes
        // the content item, and the last "]}" closes the paragraph opened above.
        const std::string close = std::string(tables ? "]}]}" : "]}") + ", \"height\": 1000}]}";
        std::string inner;
        for (int i = 0; i < depth; ++i) inner += open;
        inner += para(R"({"text": "x", "height": 1000})");
        for (int i = 0; i < depth; ++i) inner += close;
        MemoryHwp blank;
        std::string doc = mem::write_document(blank.document());
        const std::string body = "\"body\": [";
        // Keeps the blank document's text up to the opening of its body, so page and styles stay
        // valid. The nested paragraphs replace the old body, and "]}" closes the body and the
        // document.
        const auto at = doc.find(body) + body.size();
        return doc.substr(0, at) + inner + "]}";
    };
    for (const bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "tables" : "endnotes");
        // 32 levels are the deepest allowed, and each level adds one control.
        EXPECT_EQ(mem::read_document(nested(32, tables)).controls.size(), 32u);
        // 33 is the first depth refused. 3000 shows that the refusal comes as the same error, in
        // good time, and not from running out of stack.
        for (const int depth : {33, 3000}) {
            const std::string text = nested(depth, tables);
            const auto start = std::chrono::steady_clock::now();
            try {
                mem::read_document(text);
                ADD_FAILURE() << depth << " levels read";
            } catch (const HwpError& e) {
                EXPECT_STREQ(e.what(), "문서 형식 오류: 표나 미주가 너무 깊게 중첩됨 (32단계 초과)");
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << depth;
        }
    }
}

TEST(HwpFile, EveryTemplateOpensWithItsPageSetUp) {
    // The unit is 1/7200 inch: 210 mm / 25.4 * 7200 is 59527.6, stored as 59528.
    const long a4w = 59528, a4h = 84188, b4w = 72852, b4h = 103180;  // the word processor's A4 and B4
    const auto specs = template_layouts();
    ASSERT_EQ(specs.size(), 16u);
    for (const auto& layout : specs) {
        const fs::path path = fs::path(TOVI_SOURCE_DIR) / "data" / "양식" / layout.file_name();
        MemoryHwp hwp;
        ASSERT_TRUE(hwp.Open(path.string(), "HWP", "versionwarning:false")) << path;
        const mem::PageDef& p = hwp.document().page;
        const bool b4 = layout.paper == "b4", wide = layout.orientation == "가로";
        // A landscape page keeps the paper's upright measures and sets a flag; page_width() does
        // the swap. For A4 across, paper_width stays 59528 and page_width() gives 84188.
        EXPECT_EQ(p.paper_width, b4 ? b4w : a4w) << layout.file_name();
        EXPECT_EQ(p.paper_height, b4 ? b4h : a4h) << layout.file_name();
        EXPECT_EQ(p.landscape, wide) << layout.file_name();
        EXPECT_EQ(p.page_width(), wide ? (b4 ? b4h : a4h) : (b4 ? b4w : a4w)) << layout.file_name();
        EXPECT_EQ(p.columns, layout.columns) << layout.file_name();
        const auto& styles = hwp.document().styles;
        // Stops the test here when styles are missing, because the lines below index into the
        // list.
        ASSERT_GE(styles.size(), 3u);
        EXPECT_EQ(styles[0].name, "바탕글");
        EXPECT_EQ(styles[kChoiceStyle].name, "보기");
        EXPECT_EQ(hwp.document().shortcut_style(1), kProblemStyle);
        // The template must be what the generator writes now.
        mem::Document expected;
        // Builds the same layout in memory and compares the bytes. A change to fill_template or to
        // the writer's output therefore fails here until the shipped files are written anew.
        fill_template(expected, layout);
        EXPECT_TRUE(read_file(path) == hwp5::write_hwp5(expected)) << "regenerate with make_hwp_templates data/양식";
        hwp.HAction().Run("StyleShortcut1");
        EXPECT_EQ(hwp.document().body.paras[0].style, kProblemStyle);
    }
    EXPECT_EQ(specs[2].file_name(), "a4_2단_세로.hwp");
}

// The layer's JSON document: version 2 keeps the character attributes and
// the outline number; a version 1 text (height and bold only) still reads.
TEST(HwpFile, JsonDocumentKeepsCharacterAttributesAndReadsTheOldVersion) {
    MemoryHwp hwp;
    type(hwp, "표시");
    hwp.MovePos(moveTopOfFile);
    // Selects just the first character, so the text ends up with two runs and the attributes must
    // stay on the right one.
    hwp.Run("MoveSelRight");
    auto& cs = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", cs);
    cs.SetItem("TextColor", hwp.RGBColor(255, 255, 255));
    cs.SetItem("Italic", 1);
    cs.SetItem("FaceNameHangul", "한컴 윤체 B");
    cs.SetItem("RatioHangul", 95);
    hwp.HAction().Execute("CharShape", cs);
    hwp.Run("Cancel");
    // Set directly on the document, so that the outline format differs from the one a new document
    // has.
    hwp.document().outline.format = "^1)";
    const std::string text = mem::write_document(hwp.document());
    EXPECT_NE(text.find("\"version\": 2"), std::string::npos);
    const mem::Document back = mem::read_document(text);
    EXPECT_EQ(describe(back), describe(hwp.document()));
    EXPECT_EQ(back.outline.format, "^1)");

    MemoryHwp plain;
    // Uses nothing but a height and bold, which version 1 could hold, so changing the number alone
    // makes a valid old text.
    type(plain, "옛 판");
    char_shape(plain, "Bold", 1);
    std::string v1 = mem::write_document(plain.document());
    // 12 is the length of the text "version": 2 with its quotes, colon and space, so exactly the
    // number changes.
    v1.replace(v1.find("\"version\": 2"), 12, "\"version\": 1");
    EXPECT_EQ(describe(mem::read_document(v1)), describe(plain.document()));

    std::string clash = text;
    // Italic is a true or false value in version 2. A number in its place has to be refused, not
    // taken as true.
    clash.replace(clash.find("\"italic\": true"), 14, "\"italic\": 3");
    EXPECT_THROW(mem::read_document(clash), HwpError);
}
