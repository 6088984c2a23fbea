// Cursor, selection, shapes, breaks, controls and endnotes of our automation
// object, driven only through the interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/templates.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;

namespace {

// A body with three paragraphs, a table (2x2, text in B1), and an endnote.
struct Sample {
    MemoryHwp hwp;
    // One place in each kind of list. The list numbers of the cell and the note are not known
    // beforehand, so the constructor reads them with GetPos while the cursor stands there.
    Pos in_body, in_cell, in_note;
    Sample() {
        type(hwp, "first\nsecond line\nthird");
        // List 0 is the body, so this is paragraph 1 between "sec" and "ond". It can be written
        // out as numbers because nothing added later comes before it.
        in_body = Pos{0, 1, 3};
        create_table(hwp, 2, 2);
        // The new table leaves the cursor in A1, so one step right puts the text into B1.
        hwp.HAction().Run("TableRightCell");
        type(hwp, "cell text");
        in_cell = hwp.GetPos();
        // The cursor stood at 9, after "cell text"; 4 moves the place inside the text, after
        // "cell".
        in_cell.pos = 4;
        // Leaves the table first, so that the endnote's reference lands in the body behind the
        // table and not in B1.
        hwp.HAction().Run("CloseEx");
        hwp.HAction().Run("InsertEndnote");
        type(hwp, "answer");
        in_note = hwp.GetPos();
        // Position 0 is before the note's number mark and 1 is after it, so 2 lies behind the "a"
        // of "answer".
        in_note.pos = 2;
        hwp.HAction().Run("CloseEx");
    }
};

}  // namespace

// Every target is reached twice, once as a Pos and once as three numbers. The move to the top in
// between matters: without it the second MovePos could do nothing and still pass.
TEST(HwpCursor, GetPosMovePosRoundTripInEveryKindOfList) {
    Sample s;
    for (const Pos& target : {s.in_body, s.in_cell, s.in_note}) {
        ASSERT_TRUE(s.hwp.MovePos(target));
        EXPECT_EQ(s.hwp.GetPos(), target);
        s.hwp.MovePos(moveTopOfFile);
        EXPECT_EQ(s.hwp.GetPos(), (Pos{0, 0, 0}));
        ASSERT_TRUE(s.hwp.MovePos(target.list, target.para, target.pos));
        EXPECT_EQ(s.hwp.GetPos(), target);
    }
    EXPECT_GE(s.in_cell.list, kFirstSubList);
    // Cells and notes draw their list numbers from the same range, from kFirstSubList up, so two
    // of them must not share one.
    EXPECT_NE(s.in_cell.list, s.in_note.list);

    // Places that do not exist leave the cursor where it was.
    s.hwp.MovePos(s.in_body);
    // Paragraph 9 of three, position 99 in "second line", and two list numbers that belong to no
    // cell or note of the sample. The cursor is compared after each, since a refused move must not
    // get halfway.
    for (const Pos& bad : {Pos{0, 9, 0}, Pos{0, 1, 99}, Pos{9999, 0, 0}, Pos{5, 0, 0}}) {
        EXPECT_FALSE(s.hwp.MovePos(bad));
        EXPECT_EQ(s.hwp.GetPos(), s.in_body);
    }

    // The end is counted in positions: five letters, one for the table and one for the endnote
    // reference make 7. The text inside the cell and the note lies in lists of its own and adds
    // nothing.
    s.hwp.MovePos(moveBottomOfFile);
    const Pos end = s.hwp.GetPos();
    EXPECT_EQ(end.list, 0);
    EXPECT_EQ(end.para, 2);
    EXPECT_EQ(end.pos, 7);  // "third", the table and the endnote reference
}

// The paragraph holds a0 b1 ⏎2 c3 d4 ⏎5 e6 f7, each number being the position before that
// character. From 4, the end of the line is 5, before the second break, and the start is 3, after
// the first one.
TEST(HwpCursor, LineStartAndEndStopAtLineBreaks) {
    MemoryHwp hwp;
    type(hwp, "ab");
    hwp.HAction().Run("BreakLine");
    type(hwp, "cd");
    hwp.HAction().Run("BreakLine");
    type(hwp, "ef");
    hwp.MovePos(0, 0, 4);  // between c and d
    ASSERT_TRUE(hwp.MovePos(moveEndOfLine));
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 5}));
    ASSERT_TRUE(hwp.MovePos(moveStartOfLine));
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 3}));
    // Lines are counted from 1, and a line break inside a paragraph starts a new one.
    EXPECT_EQ(hwp.KeyIndicator().line, 2);
    EXPECT_FALSE(hwp.MovePos(7));  // not a move code
}

// In the expected strings each run is followed by @ and its height in hundredths of a point, with
// b for bold, and ¶ is the paragraph mark, which has a shape too. The two selections overlap on
// "d", which therefore ends up with both changes.
TEST(HwpSelection, SelectedRunsTakeTheShapeOthersKeepTheirs) {
    MemoryHwp hwp;
    type(hwp, "abcdef");
    hwp.MovePos(0, 0, 1);
    hwp.HAction().Run("Select");
    hwp.MovePos(0, 0, 4);
    char_shape(hwp, "Height", 2000);
    // Only the assigned item changes: bold from GetDefault is not re-applied.
    hwp.HAction().Run("Cancel");
    hwp.MovePos(0, 0, 3);
    hwp.HAction().Run("Select");
    hwp.MovePos(0, 0, 5);
    // Selects "d" at 2000 and "e" at 1000. Setting the bold must leave these two heights apart,
    // although one parameter set serves both.
    char_shape(hwp, "Bold", 1);
    hwp.HAction().Run("Cancel");
    EXPECT_EQ(shapes(hwp.document(), 0, 0), "a@1000 bc@2000 d@2000b e@1000b f@1000 ¶@1000");

    // GetDefault leaves out what the selection does not share.
    hwp.MovePos(0, 0, 0);
    hwp.HAction().Run("Select");
    hwp.MovePos(0, 0, 3);
    auto& cs = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", cs);
    // The selection "abc" mixes heights 1000 and 2000, so there is no single value to report. None
    // of the three letters is bold, so Bold is present as 0.
    EXPECT_FALSE(cs.ItemExist("Height"));
    EXPECT_EQ(cs.get_int("Bold"), 0);
    hwp.HAction().Run("Cancel");
    EXPECT_FALSE(hwp.editor().selecting());

    // Without a selection the shape applies to what is typed next.
    hwp.MovePos(0, 0, 6);
    // The action toggles: the first run turns bold on for "X", the second turns it off again for
    // "y". The height 1000 comes from the text before the cursor.
    hwp.HAction().Run("CharShapeBold");
    type(hwp, "X");
    hwp.HAction().Run("CharShapeBold");
    type(hwp, "y");
    EXPECT_EQ(shapes(hwp.document(), 0, 0), "a@1000 bc@2000 d@2000b e@1000b f@1000 X@1000b y@1000 ¶@1000");
}

TEST(HwpSelection, WordingSequenceSizesTheTextAndTheRestOfItsLine) {
    // The text-run steps: size the typed piece, then 10 pt to the line's end.
    MemoryHwp hwp;
    type(hwp, "tail");
    hwp.HAction().Run("BreakLine");
    type(hwp, "next");
    hwp.MovePos(0, 0, 0);
    // "typed " has six characters, so a is position 0 and b is position 6. Both are kept because
    // typing moves the cursor, and the selection has to be drawn over the text afterwards.
    const Pos a = hwp.GetPos();
    type(hwp, "typed ");
    const Pos b = hwp.GetPos();
    hwp.MovePos(a);
    hwp.HAction().Run("Select");
    hwp.MovePos(b);
    char_shape(hwp, "Height", hwp.PointToHwpUnit(14));
    hwp.HAction().Run("Cancel");
    // Cancel drops the selection but leaves the cursor at b, so this selection begins exactly
    // where the sized piece ended.
    hwp.HAction().Run("Select");
    hwp.MovePos(moveEndOfLine);
    char_shape(hwp, "Height", hwp.PointToHwpUnit(10.5));
    hwp.HAction().Run("Cancel");
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 10}));
    // 14 pt becomes 1400 and 10.5 pt becomes 1050. The line break at position 10 keeps 1000,
    // because moving to the end of the line stops before it.
    EXPECT_EQ(shapes(hwp.document(), 0, 0), "typed @1400 tail@1050 ⏎next@1000 ¶@1000");
}

// Once the text is deleted, only the mark of the remaining paragraph can carry the size, the style
// and the alignment to what is typed next. The empty template tests this most sharply, as it has
// no characters at all to take the size.
TEST(HwpSelection, SizeAndStyleSetBeforeSelectAllDeleteBackSurvive) {
    // The base formatting of a new document, on an empty and a filled template.
    for (const char* text : {"", "old text\nmore old text"}) {
        MemoryHwp hwp;
        fill_template(hwp.document(), template_layouts()[0]);
        type(hwp, text);
        hwp.MovePos(moveTopOfFile);
        hwp.HAction().Run("SelectAll");
        char_shape(hwp, "Height", hwp.PointToHwpUnit(13));
        // The style and the alignment come after the size and must not reset it to the style's own
        // height. SelectAll runs again before DeleteBack so that the whole body goes, and Cancel
        // ends what selection may be left.
        run_all(hwp, {"SelectAll", "StyleShortcut1", "ParagraphShapeAlignLeft", "SelectAll", "DeleteBack", "Cancel"});
        hwp.MovePos(moveTopOfFile);
        type(hwp, "new");
        const auto& p = hwp.document().body.paras;
        ASSERT_EQ(p.size(), 1u) << text;
        EXPECT_EQ(dump(hwp.document()), "new");
        EXPECT_EQ(shapes(hwp.document(), 0, 0), "new@1300 ¶@1300") << text;
        EXPECT_EQ(p[0].style, kProblemStyle) << text;
        EXPECT_EQ(p[0].align, mem::Align::left) << text;
    }
}

// With two columns, a column break in column 1 leads to column 2 of the same page, and one in
// column 2 leads to column 1 of the next page. Lines count on through paragraphs and start again
// at 1 in a new column or page.
TEST(HwpEditing, BreaksPagesColumnsAndLinesAsKeyIndicatorSeesThem) {
    MemoryHwp hwp;
    hwp.document().page.columns = 2;
    struct Step {
        const char* action;
        int page, column, line;
    };
    const Step steps[] = {
        {"BreakLine", 1, 1, 2},   {"BreakPara", 1, 1, 3}, {"BreakColumn", 1, 2, 1},
        {"BreakColumn", 2, 1, 1}, {"BreakPara", 2, 1, 2}, {"BreakPage", 3, 1, 1},
    };
    type(hwp, "x");
    for (const auto& s : steps) {
        hwp.HAction().Run(s.action);
        type(hwp, "x");
        const KeyIndicatorInfo k = hwp.KeyIndicator();
        EXPECT_EQ(k.page, s.page) << s.action;
        EXPECT_EQ(k.column, s.column) << s.action;
        EXPECT_EQ(k.line, s.line) << s.action;
        EXPECT_EQ(k.ctrl_name, "");
    }
    // A column or page break opens a new paragraph, and its mark is written in front of that
    // paragraph. A line break stays inside its paragraph.
    EXPECT_EQ(dump(hwp.document()), "x⏎x ¶ x ¶ <col>x ¶ <col>x ¶ x ¶ <page>x");
    // In the middle the places follow again once earlier text changes.
    hwp.MovePos(0, 0, 0);
    // The text ended on page 3. A page break before the first character pushes everything one page
    // on, so the end must now report 4 and not a remembered 3.
    hwp.HAction().Run("BreakPage");
    hwp.MovePos(moveBottomOfFile);
    EXPECT_EQ(hwp.KeyIndicator().page, 4);
}

TEST(HwpEditing, ParagraphStepsOfBreaksAndChoiceLines) {
    MemoryHwp hwp;
    fill_template(hwp.document(), template_layouts()[0]);
    type(hwp, "problem");
    hwp.HAction().Run("BreakPara");
    // The outline steps after a paragraph break.
    run_all(hwp, {"MoveSelTopLevelEnd", "StyleShortcut1", "Cancel"});
    EXPECT_EQ(hwp.document().body.paras[1].style, kProblemStyle);
    EXPECT_EQ(hwp.document().body.paras[0].style, 0);
    EXPECT_FALSE(hwp.editor().selecting());
    // A choice line: style 1 by number, then back to 0 after its break.
    auto& st = hwp.HParameterSet("HStyle");
    // GetDefault fills the set with the current paragraph's style, here the one the shortcut has
    // just given it. The same set is then changed and executed.
    hwp.HAction().GetDefault("Style", st);
    EXPECT_EQ(st.get_int("Apply"), kProblemStyle);
    st.SetItem("Apply", kChoiceStyle);
    EXPECT_TRUE(hwp.HAction().Execute("Style", st));
    type(hwp, "① 1 ② 2");
    // The template has no style 7. Execute answers false, and the check of p.style below shows
    // that the paragraph kept its choice style.
    st.SetItem("Apply", 7);
    EXPECT_FALSE(hwp.HAction().Execute("Style", st));
    hwp.HAction().Run("PutOutlineNumber");
    hwp.HAction().Run("RightShiftBlock");
    hwp.HAction().Run("ParagraphShapeAlignCenter");
    const auto& p = hwp.document().body.paras[1];
    EXPECT_EQ(p.style, kChoiceStyle);
    EXPECT_EQ(p.outline, 1);
    EXPECT_EQ(p.indent, 1);
    EXPECT_EQ(p.align, mem::Align::center);
    hwp.HAction().Run("BreakPara");
    EXPECT_EQ(hwp.document().body.paras[2].outline, 0);  // the number is not carried on
    EXPECT_EQ(hwp.document().body.paras[2].style, kChoiceStyle);
}

TEST(HwpEditing, EquationsAndPicturesAreOnePositionEach) {
    const auto dir = tovi::test::fresh_dir("pic");
    const std::string pic = (dir / "crop.png").string();
    // The length has to be given: the bytes include a zero, at which a string built from the bare
    // literal would end after six of the eight.
    std::ofstream(pic, std::ios::binary) << std::string("\x89PNG\r\n\0\x01", 8);

    MemoryHwp hwp;
    type(hwp, "a");
    equation(hwp, "x over y", 12);
    type(hwp, "b");
    ASSERT_TRUE(hwp.InsertPicture(pic, true, 1, false, false, 0, 105.0, 40.5));
    // "a", the equation, "b" and the picture take one position each, which makes 4.
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 4}));
    EXPECT_EQ(dump(hwp.document()), "a[eq:x over y]b[pic:crop.png]");

    const auto& controls = hwp.document().controls;
    const auto& eq = std::get<mem::Equation>(controls[0].data);
    EXPECT_EQ(eq.font, "HancomEQN");
    EXPECT_EQ(eq.version, "Equation Version 60");
    // The 12 pt asked for are stored in hundredths of a point.
    EXPECT_EQ(eq.base_unit, 1200);
    EXPECT_EQ(eq.treat_as_char, 1);
    const auto& p = std::get<mem::Picture>(controls[1].data);
    EXPECT_EQ(p.bytes, std::string("\x89PNG\r\n\0\x01", 8));
    EXPECT_DOUBLE_EQ(p.width_mm, 105.0);
    EXPECT_DOUBLE_EQ(p.height_mm, 40.5);

    hwp.MovePos(0, 0, 2);
    hwp.HAction().Run("DeleteBack");  // the equation, as one position
    EXPECT_EQ(dump(hwp.document()), "ab[pic:crop.png]");
    // A picture that cannot be read throws, and the dump after it shows that no empty control was
    // left in the text.
    EXPECT_THROW(hwp.InsertPicture((dir / "missing.png").string(), true, 1, false, false, 0, 1, 1), HwpError);
    EXPECT_EQ(dump(hwp.document()), "ab[pic:crop.png]");
}

TEST(HwpEditing, EndnoteOpensItsOwnTextAndCloseExReturnsAfterTheReference) {
    MemoryHwp hwp;
    type(hwp, "1.");
    ASSERT_TRUE(hwp.HAction().Run("InsertEndnote"));
    const Pos in_note = hwp.GetPos();
    EXPECT_GE(in_note.list, kFirstSubList);
    EXPECT_EQ(in_note.pos, 1);  // after the note's number mark
    type(hwp, "정답 ③");
    ASSERT_TRUE(hwp.HAction().Run("CloseEx"));
    // "1." takes two positions and the reference one, so typing goes on at 3, behind the
    // reference.
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 3}));
    type(hwp, " next");
    EXPECT_EQ(dump(hwp.document()), "1.[note] next");
    EXPECT_EQ(dump(hwp.document(), in_note.list), "[#]정답 ③");
    // An empty note the way the typesetter makes one, then CloseEx in the body.
    run_all(hwp, {"InsertEndnote", "CloseEx"});
    EXPECT_EQ(dump(hwp.document()), "1.[note] next[note]");
    // The cursor is already in the body, so there is nothing to leave and the action reports
    // false.
    EXPECT_FALSE(hwp.HAction().Run("CloseEx"));
    // Deleting the reference takes the note with it.
    hwp.HAction().Run("SelectAll");
    hwp.HAction().Run("DeleteBack");
    EXPECT_EQ(dump(hwp.document()), "");
    // The entry stays in the list of controls with alive cleared, so code that walks the controls
    // must look at this flag.
    EXPECT_FALSE(hwp.document().controls[0].alive);
}

TEST(HwpEditing, TypingReplacesTheSelectionAndLineFeedsBreakParagraphs) {
    MemoryHwp hwp;
    type(hwp, "hello world");
    hwp.MovePos(0, 0, 6);
    hwp.HAction().Run("Select");
    hwp.MovePos(moveEndOfLine);
    // The selection covers "world", which the typed text replaces. The pair \r\n counts as one
    // paragraph break, not two.
    type(hwp, "there\r\nsecond");
    EXPECT_EQ(dump(hwp.document()), "hello there ¶ second");
    hwp.MovePos(0, 1, 0);
    hwp.HAction().Run("DeleteBack");  // joins with the paragraph before
    EXPECT_EQ(dump(hwp.document()), "hello theresecond");
    hwp.MovePos(moveTopOfFile);
    // An action with nothing to do, such as deleting backwards at the very top, answers false. A
    // name that Run does not take throws instead, as the calls below show.
    EXPECT_FALSE(hwp.HAction().Run("DeleteBack"));
    EXPECT_TRUE(hwp.HAction().Run("Delete"));
    EXPECT_EQ(dump(hwp.document()), "ello theresecond");
    EXPECT_THROW(hwp.HAction().Run("NoSuchAction"), HwpError);
    EXPECT_THROW(hwp.HAction().Run("EquationCreate"), HwpError);
    auto& eq = hwp.HParameterSet("HEqEdit");
    EXPECT_THROW(hwp.HAction().Execute("CharShape", eq), HwpError);  // the wrong kind of set
    EXPECT_THROW(hwp.HParameterSet("HNoSuchSet"), MissingMemberError);
}
