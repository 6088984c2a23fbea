// The calls the macros drive: the endnote search, moves over paragraph ends,
// the transfer buffer, the control chain, AllReplace, character shapes item
// by item, the outline number, the page set-up and the object's values.
#include <gtest/gtest.h>

#include "platform/hwp/memory/clipboard.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;

namespace {

// Three problems, each starting with an endnote reference whose note holds
// the answer: "①[note] 가나 ¶ ¶ [note]다 ¶ [note]라".
struct Problems {
    MemoryHwp hwp;
    std::vector<int> notes;  // list ids of the three notes
    Problems() {
        for (int i = 0; i < 3; ++i) {
            if (i == 0) type(hwp, "①");
            hwp.Run("InsertEndnote");
            notes.push_back(hwp.GetPos().list);
            type(hwp, "답" + std::to_string(i + 1));
            hwp.Run("CloseEx");
            type(hwp, i == 0 ? "가나" : i == 1 ? "다" : "라");
            if (i == 0) hwp.Run("BreakPara");
            if (i < 2) hwp.Run("BreakPara");
        }
    }
    bool go(int dialog) {
        auto& g = hwp.HParameterSet("HGotoE");
        hwp.HAction().GetDefault("Goto", g);
        g.SetItem("DialogResult", dialog);
        g.SetItem("SetSelectionIndex", 5);
        return hwp.HAction().Execute("Goto", g);
    }
};

}  // namespace

TEST(HwpGoto, EndnoteSearchAndItsWrap) {
    struct Case {
        const char* what;
        Pos from;
        int dialog;
        bool ok;
        int note;  // -1: expect `at` in the body
        Pos at;
    };
    const Case cases[] = {
        {"31 from the top stops before the first reference", {0, 0, 0}, 31, true, -1, {0, 0, 1}},
        {"31 at a reference finds that one", {0, 0, 1}, 31, true, -1, {0, 0, 1}},
        {"31 after the first finds the second", {0, 0, 2}, 31, true, -1, {0, 2, 0}},
        {"31 after the last answers false and stays", {0, 3, 1}, 31, false, -1, {0, 3, 1}},
        {"32 from the top enters the first note", {0, 0, 0}, 32, true, 0, {}},
        {"32 after the last wraps to the first note", {0, 3, 1}, 32, true, 0, {}},
    };
    for (const Case& c : cases) {
        Problems p;
        ASSERT_TRUE(p.hwp.MovePos(c.from));
        EXPECT_EQ(p.go(c.dialog), c.ok) << c.what;
        const Pos want = c.note < 0 ? c.at : Pos{p.notes[static_cast<std::size_t>(c.note)], 0, 0};
        EXPECT_EQ(p.hwp.GetPos(), want) << c.what;
    }

    // From inside a note a search starts after its reference: 32 goes on to
    // the next note, 31 finds the next reference; the third note wraps.
    Problems p;
    ASSERT_TRUE(p.hwp.SetPos(p.notes[0], 0, 1));
    EXPECT_TRUE(p.go(32));
    EXPECT_EQ(p.hwp.GetPos(), (Pos{p.notes[1], 0, 0}));
    EXPECT_TRUE(p.go(31));
    EXPECT_EQ(p.hwp.GetPos(), (Pos{0, 3, 0}));  // the third problem's reference
    ASSERT_TRUE(p.hwp.SetPos(p.notes[2], 0, 0));
    EXPECT_TRUE(p.go(32));
    EXPECT_EQ(p.hwp.GetPos(), (Pos{p.notes[0], 0, 0}));

    // The endnote count as the macros make it ends where it began.
    Problems count;
    count.hwp.MovePos(moveTopOfFile);
    ASSERT_TRUE(count.go(32));
    const Pos first = count.hwp.GetPos();
    int n = 1;
    for (count.hwp.Run("MoveRight"); count.go(32) && !(count.hwp.GetPos() == first); count.hwp.Run("MoveRight")) ++n;
    EXPECT_EQ(n, 3);

    MemoryHwp none;
    type(none, "미주 없음");
    auto& g = none.HParameterSet("HGotoE");
    none.HAction().GetDefault("Goto", g);
    g.SetItem("DialogResult", 32);
    EXPECT_FALSE(none.HAction().Execute("Goto", g));
    g.SetItem("DialogResult", 31);
    g.SetItem("SetSelectionIndex", 3);
    EXPECT_FALSE(none.HAction().Execute("Goto", g));
    EXPECT_THROW(none.Run("Goto"), HwpError);  // needs its set
}

TEST(HwpMoves, NoteToNextAndMovesOverParagraphEnds) {
    Problems p;
    p.hwp.SetPos(p.notes[0], 0, 2);
    EXPECT_TRUE(p.hwp.Run("NoteToNext"));
    EXPECT_EQ(p.hwp.GetPos(), (Pos{p.notes[1], 0, 0}));
    EXPECT_TRUE(p.hwp.Run("NoteToNext"));
    EXPECT_FALSE(p.hwp.Run("NoteToNext"));
    EXPECT_EQ(p.hwp.GetPos(), (Pos{p.notes[2], 0, 0}));
    p.hwp.MovePos(moveTopOfFile);
    EXPECT_FALSE(p.hwp.Run("NoteToNext"));  // not in a note

    struct Case {
        Pos from;
        const char* action;
        bool ok;
        Pos to;
    };
    // Body: "①[note]가나" ¶ "" ¶ "[note]다" ¶ "[note]라".
    const Case cases[] = {
        {{0, 0, 0}, "MoveRight", true, {0, 0, 1}}, {{0, 0, 4}, "MoveRight", true, {0, 1, 0}},
        {{0, 1, 0}, "MoveRight", true, {0, 2, 0}}, {{0, 3, 2}, "MoveRight", false, {0, 3, 2}},
        {{0, 2, 0}, "MoveLeft", true, {0, 1, 0}},  {{0, 1, 0}, "MoveLeft", true, {0, 0, 4}},
        {{0, 0, 0}, "MoveLeft", false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        p.hwp.MovePos(c.from);
        EXPECT_EQ(p.hwp.Run(c.action), c.ok) << c.action << " from " << c.from.para << "," << c.from.pos;
        EXPECT_EQ(p.hwp.GetPos(), c.to) << c.action << " from " << c.from.para << "," << c.from.pos;
    }

    // MoveSelRight selects the reference after the cursor; CancelSelection
    // ends it where the cursor is.
    p.hwp.MovePos(Pos{0, 2, 0});
    EXPECT_TRUE(p.hwp.Run("MoveSelRight"));
    EXPECT_TRUE(p.hwp.Run("MoveSelRight"));
    EXPECT_EQ(p.hwp.editor().selection_anchor(), (Pos{0, 2, 0}));
    p.hwp.Run("CancelSelection");
    EXPECT_FALSE(p.hwp.editor().selecting());
    EXPECT_EQ(p.hwp.GetPos(), (Pos{0, 2, 2}));
}

TEST(HwpTransfer, CopyCutAndPasteCarryStructuredContent) {
    mem::TransferBuffer::process().clear();
    MemoryHwp src;
    type(src, "ab");
    equation(src, "x^2");
    src.Run("InsertEndnote");
    type(src, "풀이");
    src.Run("CloseEx");
    type(src, "\ncd");
    char_shape(src, "Height", 1500);  // pending: no effect on what was typed

    // Copy without a selection answers false and keeps what was copied.
    EXPECT_FALSE(src.Run("Copy"));
    EXPECT_EQ(src.ClipboardText(), "");
    src.MovePos(Pos{0, 0, 1});
    src.Run("Select");
    src.MovePos(Pos{0, 1, 1});
    EXPECT_TRUE(src.Run("Copy"));
    EXPECT_EQ(src.ClipboardText(), "b\r\nc");
    src.Run("Cancel");
    EXPECT_FALSE(src.Run("Copy"));
    EXPECT_EQ(src.ClipboardText(), "b\r\nc");

    // Pasted into another object: the equation and the note come with their
    // own lists; the source stays as it was.
    MemoryHwp dst;
    type(dst, "[]");
    dst.MovePos(Pos{0, 0, 1});
    EXPECT_TRUE(dst.Run("Paste"));
    EXPECT_EQ(dump(dst.document()), "[b[eq:x^2][note] ¶ c]");
    EXPECT_EQ(dst.GetPos(), (Pos{0, 1, 1}));
    const auto& note = nth<mem::Endnote>(dst.document());
    EXPECT_EQ(dump(dst.document(), note.list), "[#]풀이");
    EXPECT_EQ(dump(src.document()), "ab[eq:x^2][note] ¶ cd");

    // Pasting twice gives two independent copies; editing one note leaves
    // the other.
    EXPECT_TRUE(dst.Run("Paste"));
    dst.SetPos(nth<mem::Endnote>(dst.document(), 1).list, 0, 1);
    type(dst, "새");
    EXPECT_EQ(dump(dst.document(), nth<mem::Endnote>(dst.document(), 0).list), "[#]풀이");

    // A table comes with its cells; the copy's cells are lists of its own.
    MemoryHwp tables;
    create_table(tables, 1, 2);
    type(tables, "칸1");
    tables.Run("CloseEx");
    tables.Run("SelectAll");
    EXPECT_TRUE(tables.Run("Copy"));
    tables.Run("Cancel");
    tables.MovePos(moveBottomOfFile);
    EXPECT_TRUE(tables.Run("Paste"));
    EXPECT_EQ(dump(tables.document()), "[tbl:1x2][tbl:1x2]");
    const auto& copy = nth<mem::Table>(tables.document(), 1);
    EXPECT_NE(copy.cells[0].list, nth<mem::Table>(tables.document(), 0).cells[0].list);
    EXPECT_EQ(dump(tables.document(), copy.cells[0].list), "칸1");
    tables.SetPos(copy.cells[0].list, 0, 0);
    EXPECT_EQ(cell(tables), "A1");
    type(tables, "새");
    EXPECT_EQ(dump(tables.document(), nth<mem::Table>(tables.document(), 0).cells[0].list), "칸1");

    // Cut takes the selection out; Paste puts it back.
    MemoryHwp cut;
    type(cut, "하나 둘");
    cut.MovePos(Pos{0, 0, 2});
    cut.Run("Select");
    cut.MovePos(moveBottomOfFile);
    EXPECT_TRUE(cut.Run("Cut"));
    EXPECT_EQ(dump(cut.document()), "하나");
    EXPECT_EQ(cut.ClipboardText(), " 둘");
    cut.MovePos(moveTopOfFile);
    EXPECT_TRUE(cut.Run("Paste"));
    EXPECT_EQ(dump(cut.document()), " 둘하나");
    mem::TransferBuffer::process().clear();
    EXPECT_FALSE(cut.Run("Paste"));
    EXPECT_FALSE(cut.Run("Cut"));
}

TEST(HwpControls, ChainPropertiesAndCellsSelectedThroughTheTable) {
    MemoryHwp hwp;
    equation(hwp, "a+b", 10);
    create_table(hwp, 1, 2);
    equation(hwp, "nested");  // in a cell: not on the chain
    hwp.Run("CloseEx");
    hwp.Run("InsertEndnote");
    hwp.Run("CloseEx");

    std::vector<std::string> ids;
    std::vector<Ctrl> chain;
    for (Ctrl c = hwp.HeadCtrl(); c; c = c.Next()) {
        ids.push_back(c.CtrlID());
        chain.push_back(c);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"eqed", "tbl", "en"}));

    // Properties is a copy; writing it back changes the equation.
    ParameterSet p = chain[0].Properties();
    EXPECT_EQ(p.get_text("String"), "a+b");
    EXPECT_EQ(p.get_int("BaseUnit"), 1000);
    p.SetItem("String", "a-b");
    p.SetItem("BaseUnit", hwp.PointToHwpUnit(12));
    EXPECT_EQ(chain[0].Properties().get_text("String"), "a+b");
    chain[0].SetProperties(p);
    EXPECT_EQ(nth<mem::Equation>(hwp.document()).script, "a-b");
    EXPECT_EQ(nth<mem::Equation>(hwp.document()).base_unit, 1200);
    p.SetItem("BaseUnit", "big");
    EXPECT_THROW(chain[0].SetProperties(p), HwpError);

    // To the table by its anchor, select it, into its cells, all of them.
    const ParameterSet at = chain[1].GetAnchorPos(0);
    EXPECT_EQ(at.get_int("List"), 0);
    EXPECT_EQ(at.get_int("Para"), 0);
    EXPECT_EQ(at.get_int("Pos"), 1);
    EXPECT_TRUE(hwp.SetPosBySet(at));
    EXPECT_TRUE(hwp.FindCtrl());
    EXPECT_TRUE(hwp.Run("Modify"));
    EXPECT_EQ(cell(hwp), "A1");
    EXPECT_TRUE(hwp.Run("TableSelectAll"));
    EXPECT_EQ(hwp.editor().block_cells().size(), 2u);
    char_shape(hwp, "Height", 1300);
    hwp.Run("Cancel");
    const auto& t = nth<mem::Table>(hwp.document());
    for (const auto& c : t.cells)
        EXPECT_EQ(hwp.document().shapes[hwp.document().list(c.list).paras[0].end_shape].height, 1300);
    EXPECT_EQ(hwp.document().shapes[hwp.document().body.paras[0].end_shape].height, 1000);

    // FindCtrl needs a control at the cursor; Modify a selected table.
    hwp.MovePos(moveTopOfFile);
    EXPECT_TRUE(hwp.FindCtrl());
    EXPECT_FALSE(hwp.Run("Modify"));  // an equation
    hwp.MovePos(moveBottomOfFile);
    EXPECT_FALSE(hwp.FindCtrl());
    EXPECT_FALSE(hwp.Run("TableSelectAll"));

    MemoryHwp empty;
    EXPECT_FALSE(empty.HeadCtrl());
}

TEST(HwpAllReplace, BodyAndCellsButNotNotes) {
    MemoryHwp hwp;
    type(hwp, "정답 ①정답");
    hwp.Run("InsertEndnote");
    type(hwp, "정답");
    hwp.Run("CloseEx");
    create_table(hwp, 1, 1);
    type(hwp, "정답정답");
    hwp.Run("CloseEx");
    hwp.MovePos(moveTopOfFile);
    auto& f = hwp.HParameterSet("HFindReplace");
    hwp.HAction().GetDefault("AllReplace", f);
    f.SetItem("Direction", hwp.FindDir("Forward"));
    f.SetItem("FindString", "정답");
    f.SetItem("ReplaceString", "");
    f.SetItem("ReplaceMode", 1);
    f.SetItem("IgnoreMessage", 1);
    EXPECT_TRUE(hwp.HAction().Execute("AllReplace", f));
    EXPECT_EQ(dump(hwp.document()), " ①[note][tbl:1x1]");
    EXPECT_EQ(dump(hwp.document(), nth<mem::Table>(hwp.document()).cells[0].list), "");
    EXPECT_EQ(dump(hwp.document(), nth<mem::Endnote>(hwp.document()).list), "[#]정답");
    f.SetItem("FindString", "");
    EXPECT_FALSE(hwp.HAction().Execute("AllReplace", f));
}

TEST(HwpCharShape, AttributesOnSelectionAndAtTheCursor) {
    MemoryHwp hwp;
    type(hwp, "ab");
    hwp.MovePos(moveTopOfFile);
    hwp.Run("MoveSelRight");
    auto& cs = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", cs);
    EXPECT_EQ(cs.get_int("TextColor"), 0);
    EXPECT_EQ(cs.get_text("FaceNameHangul"), "");
    cs.SetItem("TextColor", hwp.RGBColor(255, 255, 255));
    cs.SetItem("Height", hwp.PointToHwpUnit(1));
    cs.SetItem("SuperScript", 1);
    cs.SetItem("SubScript", 1);  // the later one wins
    cs.SetItem("FaceNameLatin", "함초롬바탕");
    cs.SetItem("ShadowType", hwp.CharShadowType("Drop"));
    EXPECT_TRUE(hwp.HAction().Execute("CharShape", cs));
    hwp.Run("Cancel");
    const auto& d = hwp.document();
    const mem::CharShape& a = d.shapes[d.body.paras[0].items[0].shape];
    const mem::CharShape& b = d.shapes[d.body.paras[0].items[1].shape];
    EXPECT_EQ(a.text_color, 0xFFFFFF);
    EXPECT_EQ(a.height, 100);
    EXPECT_TRUE(a.subscript);
    EXPECT_FALSE(a.superscript);
    EXPECT_EQ(a.faces[1], "함초롬바탕");
    EXPECT_EQ(a.shadow_type, 1);
    EXPECT_EQ(b, mem::CharShape{});

    // Over both characters only what they share comes back.
    hwp.Run("SelectAll");
    hwp.HAction().GetDefault("CharShape", cs);
    EXPECT_FALSE(cs.ItemExist("TextColor"));
    EXPECT_TRUE(cs.ItemExist("Bold"));

    // A value out of range changes nothing.
    cs.SetItem("RatioHangul", 300);
    EXPECT_THROW(hwp.HAction().Execute("CharShape", cs), HwpError);
    EXPECT_EQ(d.shapes[d.body.paras[0].items[1].shape], mem::CharShape{});
}

TEST(HwpSections, PageSetupAndOutlineNumber) {
    MemoryHwp hwp;
    type(hwp, "문제");
    Action page = hwp.CreateAction("PageSetup");
    ParameterSet set = page.CreateSet();
    set.CreateItemSet("PageDef", "PageDef");
    ASSERT_TRUE(page.GetDefault(set));
    const ParameterSet pd = set.Item("PageDef").as_set();
    EXPECT_EQ(pd.get_int("PaperWidth"), 59528);
    EXPECT_EQ(pd.get_int("PaperHeight") - pd.get_int("TopMargin") - pd.get_int("BottomMargin") -
                  pd.get_int("HeaderLen") - pd.get_int("FooterLen"),
              84188 - 2 * 4252);
    ParameterSet b4 = pd;
    b4.SetItem("PaperWidth", 72852);
    set.SetItem("PageDef", b4);
    EXPECT_TRUE(page.Execute(set));
    EXPECT_EQ(hwp.document().page.paper_width, 72852);
    b4.SetItem("TopMargin", 90000);
    set.SetItem("PageDef", b4);
    EXPECT_FALSE(page.Execute(set));
    EXPECT_EQ(hwp.document().page.top_margin, 4252);

    auto& sd = hwp.HParameterSet("HSecDef");
    hwp.HAction().GetDefault("OutlineNumber", sd);
    ParameterSet os = sd.Item("OutlineShape").as_set();
    EXPECT_EQ(os.get_text("StrFormatLevel0"), "^1.");
    os.SetItem("HasCharShapeLevel0", 1);
    ParameterSet level = os.Item("CharShapeLevel0").as_set();
    level.SetItem("FaceNameHangul", "한컴 윤체 B");
    level.SetItem("Height", 1200);
    level.SetItem("RatioHangul", 95);
    level.SetItem("TextColor", hwp.RGBColor(0x56, 0x4b, 0x27));
    os.SetItem("CharShapeLevel0", level);
    os.SetItem("StrFormatLevel0", "^1)");
    os.SetItem("NewList", 0);
    sd.SetItem("OutlineShape", os);
    sd.SetItem("ApplyClass", 24);
    sd.SetItem("ApplyTo", 3);
    EXPECT_TRUE(hwp.HAction().Execute("OutlineNumber", sd));
    const mem::OutlineNumbering& o = hwp.document().outline;
    EXPECT_EQ(o.format, "^1)");
    ASSERT_TRUE(o.has_shape);
    EXPECT_EQ(o.shape.faces[0], "한컴 윤체 B");
    EXPECT_EQ(o.shape.height, 1200);
    EXPECT_EQ(o.shape.ratios[0], 95);
    EXPECT_EQ(o.shape.text_color, 0x56 + 0x4b * 256 + 0x27 * 65536);
    EXPECT_EQ(hwp.document().body.paras[0].outline, 1);
}

TEST(HwpValues, TheObjectsNamedValues) {
    MemoryHwp hwp;
    EXPECT_EQ(hwp.RGBColor(255, 255, 255), 0xFFFFFF);
    EXPECT_EQ(hwp.RGBColor(178, 178, 178), 178 + 178 * 256 + 178 * 65536);
    EXPECT_EQ(hwp.RGBColor(1, 0, 0), 1);
    EXPECT_EQ(hwp.FontType("TTF"), 1);
    EXPECT_EQ(hwp.FontType("HFT"), 2);
    EXPECT_EQ(hwp.CharShadowType("None"), 0);
    EXPECT_EQ(hwp.CharShadowType("Drop"), 1);
    EXPECT_EQ(hwp.FindDir("Forward"), 0);
    EXPECT_THROW(hwp.RGBColor(256, 0, 0), HwpError);
    EXPECT_THROW(hwp.FontType("OTF"), HwpError);
    EXPECT_THROW(hwp.FindDir("Sideways"), HwpError);
}

namespace {
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
}  // namespace

// A4 with 15 mm margins: a column is 51024 units wide and 75684 high; 10 pt
// text has a pitch of 1550, so 48 lines fit; a line holds 51 full-width or
// 102 half-width characters.
TEST(HwpLayout, KeyIndicatorOverFlowingText) {
    struct Case {
        const char* what;
        int columns;
        std::string text;  // typed into one paragraph unless it holds "\n"
        Pos at;
        int page, column, line;
    };
    const std::string line51 = repeat("가", 51);
    const Case cases[] = {
        {"first full-width line", 1, repeat("가", 120), {0, 0, 50}, 1, 1, 1},
        {"the 52nd character starts line 2", 1, repeat("가", 120), {0, 0, 51}, 1, 1, 2},
        {"half-width characters take half", 1, repeat("a", 120), {0, 0, 101}, 1, 1, 1},
        {"line 3", 1, repeat("가", 120), {0, 0, 102}, 1, 1, 3},
        {"48 lines fill a column", 1, repeat("줄\n", 47) + "끝", {0, 47, 0}, 1, 1, 48},
        {"the 49th line starts page 2", 1, repeat("줄\n", 48) + "끝", {0, 48, 0}, 2, 1, 1},
        {"two columns: 24 characters a line", 2, repeat("가", 30), {0, 0, 24}, 1, 1, 2},
        {"two columns: the 49th line is column 2", 2, repeat("줄\n", 48) + "끝", {0, 48, 0}, 1, 2, 1},
        {"the next paragraph", 1, "위\n아래", {0, 1, 0}, 1, 1, 2},
    };
    for (const Case& c : cases) {
        MemoryHwp hwp;
        hwp.document().page.columns = c.columns;
        type(hwp, c.text);
        ASSERT_TRUE(hwp.MovePos(c.at)) << c.what;
        const KeyIndicatorInfo k = hwp.KeyIndicator();
        EXPECT_EQ(k.page, c.page) << c.what;
        EXPECT_EQ(k.column, c.column) << c.what;
        EXPECT_EQ(k.line, c.line) << c.what;
    }

    // The line pitch follows the line's largest character: one 20 pt
    // character makes its line twice as high, so 47 lines fit.
    MemoryHwp tall;
    char_shape(tall, "Height", 2000);
    type(tall, "큰");
    char_shape(tall, "Height", 1000);
    type(tall, repeat("\n줄", 47));
    tall.MovePos(Pos{0, 46, 0});
    EXPECT_EQ(tall.KeyIndicator().line, 47);
    tall.MovePos(Pos{0, 47, 0});
    EXPECT_EQ(tall.KeyIndicator().page, 2);

    // A table takes a line per row; breaks start columns and pages.
    MemoryHwp mixed;
    mixed.document().page.columns = 2;
    create_table(mixed, 3, 1);
    mixed.Run("CloseEx");
    mixed.Run("BreakPara");
    type(mixed, "표 아래");
    EXPECT_EQ(mixed.KeyIndicator().line, 4);
    mixed.Run("BreakColumn");
    EXPECT_EQ(mixed.KeyIndicator().column, 2);
    mixed.Run("BreakColumn");
    EXPECT_EQ(mixed.KeyIndicator().page, 2);
    mixed.Run("BreakPage");
    EXPECT_EQ(mixed.KeyIndicator().page, 3);
}

TEST(HwpLayout, LineStartAndEndOfWrappedLines) {
    MemoryHwp hwp;
    type(hwp, repeat("가", 120));
    hwp.Run("BreakLine");
    type(hwp, "끝");
    struct Case {
        int from, code, to, line;
    };
    const Case cases[] = {
        {60, moveStartOfLine, 51, 2},   {60, moveEndOfLine, 102, 2},   // the wrapped end stays on line 2
        {0, moveEndOfLine, 51, 1},      {110, moveEndOfLine, 120, 3},  // before the line break
        {121, moveStartOfLine, 121, 4}, {110, moveStartOfLine, 102, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(hwp.MovePos(Pos{0, 0, c.from}));
        ASSERT_TRUE(hwp.MovePos(c.code));
        EXPECT_EQ(hwp.GetPos().pos, c.to) << c.from << " " << c.code;
        EXPECT_EQ(hwp.KeyIndicator().line, c.line) << c.from << " " << c.code;
    }
    // From the end of a wrapped line its start is that line's.
    hwp.MovePos(Pos{0, 0, 60});
    hwp.MovePos(moveEndOfLine);
    hwp.MovePos(moveStartOfLine);
    EXPECT_EQ(hwp.GetPos().pos, 51);
}
