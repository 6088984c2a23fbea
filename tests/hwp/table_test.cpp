// Tables of our automation object: creation, moves (also over merged cells),
// cell blocks, merges, borders and clearing, as the table renderer drives them.
#include <gtest/gtest.h>

#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;

namespace {

// Index 0 is the first table made in a test and 1 the second. The result refers to the table in
// the document, so later actions show through it unless the caller copies it.
const mem::Table& table_of(MemoryHwp& hwp, int index = 0) { return nth<mem::Table>(hwp.document(), index); }

// Moves the cursor to a cell by name with table moves only.
void go(MemoryHwp& hwp, const std::string& name) {
    // Top row, then first column: this reaches A1 from any start, so the walk to the right can
    // meet every cell.
    run_all(hwp, {"TableColPageUp", "TableColBegin"});
    // The step right goes through the cells row by row and reports false at the last one, which
    // ends the loop for a name the table lacks. Covered slots, such as A2 under a merged A1, are
    // never stops and cannot be reached by name.
    for (int guard = 0; cell(hwp) != name && guard < 100; ++guard)
        if (!hwp.HAction().Run("TableRightCell")) break;
    // A failed ASSERT returns from this helper only; the calling test carries on from wherever the
    // cursor stands.
    ASSERT_EQ(cell(hwp), name);
}

// Gives the block as cell names parted by single spaces, in the order the editor lists them, and
// an empty string when there is no block.
std::string names(MemoryHwp& hwp) {
    const mem::Table& t = table_of(hwp);
    std::string out;
    for (int s : hwp.editor().block_cells()) {
        if (!out.empty()) out += ' ';
        out += t.cell_name(s);
    }
    return out;
}

// A 3x3 table with A1:A2 merged (a row span) and B3:C3 merged (a column span),
// made with the steps the table-cell mode uses.
void merged_table(MemoryHwp& hwp) {
    // Creation leaves the cursor in A1, so the first block starts there without a move and one
    // step down makes it A1:A2.
    create_table(hwp, 3, 3);
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell", "TableMergeCell"});
    go(hwp, "B3");
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableRightCell", "TableMergeCell", "Cancel"});
}

}  // namespace

// Follows the cursor into and out of a new table. With "ab" before it the table sits at position
// 2, so leaving it puts the cursor at position 3.
TEST(HwpTable, CreateActionMakesAnInlineTableWithTheCursorInItsFirstCell) {
    MemoryHwp hwp;
    type(hwp, "ab");
    create_table(hwp, 2, 3, 45);
    EXPECT_EQ(cell(hwp), "A1");
    const mem::Table& t = table_of(hwp);
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.cols, 3);
    EXPECT_EQ(t.width_type, 2);
    EXPECT_EQ(t.treat_as_char, 1);
    // A width of 45 mm at 7200 units per inch is 45 / 25.4 * 7200 = 12755.9, rounded to 12756 for
    // each column.
    EXPECT_EQ(t.col_widths, (std::vector<long>{12756, 12756, 12756}));
    // The four values are left, right, top and bottom, in that order; the border test below relies
    // on the same order.
    EXPECT_EQ(t.cells[0].borders, (mem::Borders{1, 1, 1, 1}));
    type(hwp, "in A1");
    ASSERT_TRUE(hwp.HAction().Run("CloseEx"));
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 3}));  // the table is one position
    EXPECT_EQ(dump(hwp.document()), "ab[tbl:2x3]");
    EXPECT_EQ(dump(hwp.document(), t.cells[0].list), "in A1");

    // Width type 0 shares the page column; nothing for fewer than one column.
    create_table(hwp, 1, 4);
    const mem::Table& u = table_of(hwp, 1);
    const long share = hwp.document().page.text_width() / 4;
    EXPECT_EQ(u.col_widths, (std::vector<long>{share, share, share, share}));
    hwp.HAction().Run("CloseEx");
    // Runs the action by hand to spoil a single item: the defaults fill the set, then Cols becomes
    // 0. Execute must report false, and the dump must show no third table.
    Action act = hwp.CreateAction("TableCreate");
    ParameterSet set = act.CreateSet();
    act.GetDefault(set);
    set.SetItem("Cols", 0);
    EXPECT_FALSE(act.Execute(set));
    EXPECT_EQ(dump(hwp.document()), "ab[tbl:2x3][tbl:1x4]");
    // Table actions outside a table do nothing.
    for (const char* a : {"TableRightCell", "TableCellBlock", "TableMergeCell", "TableDeleteCell"})
        EXPECT_FALSE(hwp.HAction().Run(a)) << a;
}

// Checks two things for each move: the cell it ends in and whether Run reports a move. A refused
// move returns false and leaves the cursor where it was.
TEST(HwpTable, EveryMoveOnAPlainAndOnAMergedGrid) {
    // Merged: A1 spans rows 1-2, B3 spans columns B-C, so the cells in order
    // are A1 B1 C1 B2 C2 A3 B3.
    struct Case {
        bool merged;
        const char* from;
        const char* action;
        const char* to;
        bool moved;
    };
    // Left and right wrap between rows (C1 to A2 and back), while up and down stop at the edge. On
    // the merged grid a move into a covered slot lands in the cell that owns it: down from C2
    // meets slot C3 and ends in B3. Up from B3 goes by its first column and so ends in B1.
    const Case cases[] = {
        {false, "A1", "TableRightCell", "B1", true},
        {false, "C1", "TableRightCell", "A2", true},
        {false, "C3", "TableRightCell", "C3", false},
        {false, "B1", "TableLeftCell", "A1", true},
        {false, "A2", "TableLeftCell", "C1", true},
        {false, "A1", "TableLeftCell", "A1", false},
        {false, "B2", "TableLowerCell", "B3", true},
        {false, "B3", "TableLowerCell", "B3", false},
        {false, "B2", "TableUpperCell", "B1", true},
        {false, "B1", "TableUpperCell", "B1", false},
        {false, "B2", "TableColBegin", "A2", true},
        {false, "B2", "TableColEnd", "C2", true},
        {false, "B2", "TableColPageUp", "B1", true},
        {false, "B2", "TableColPageDown", "B3", true},
        {false, "B2", "TableRightCellAppend", "C2", true},
        {true, "C1", "TableRightCell", "B2", true},  // the covered A2 is not a cell of its own
        {true, "B2", "TableLeftCell", "C1", true},
        {true, "C2", "TableRightCell", "A3", true},
        {true, "B3", "TableRightCell", "B3", false},  // B3 is the last cell
        {true, "A1", "TableLowerCell", "A3", true},   // below the bottom of the span
        {true, "A3", "TableUpperCell", "A1", true},
        {true, "B1", "TableLowerCell", "B2", true},
        {true, "B2", "TableLowerCell", "B3", true},
        {true, "C2", "TableLowerCell", "B3", true},
        {true, "B2", "TableColBegin", "A1", true},  // the first slot of row 2 belongs to A1
        {true, "A3", "TableColEnd", "B3", true},
        {true, "C1", "TableColPageDown", "B3", true},
        {true, "B3", "TableColPageUp", "B1", true},
        {true, "A3", "TableColPageUp", "A1", true},
    };
    for (const auto& c : cases) {
        // A fresh document for each case, so no cursor, block or merge is carried over from the
        // case before.
        MemoryHwp hwp;
        if (c.merged)
            merged_table(hwp);
        else
            create_table(hwp, 3, 3);
        go(hwp, c.from);
        EXPECT_EQ(hwp.HAction().Run(c.action), c.moved) << c.merged << " " << c.from << " " << c.action;
        EXPECT_EQ(cell(hwp), c.to) << c.merged << " " << c.from << " " << c.action;
    }
}

// Before the last cell this action is a plain step right, as the move table above shows; from B2
// of a 2x2 table it has to make row 3 first and then enter A3.
TEST(HwpTable, RightCellAppendAddsARowAtTheLastCell) {
    MemoryHwp hwp;
    create_table(hwp, 2, 2);
    go(hwp, "B1");
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", "TableCellBorderRight", "Cancel"});
    go(hwp, "B2");
    ASSERT_TRUE(hwp.HAction().Run("TableRightCellAppend"));
    EXPECT_EQ(cell(hwp), "A3");
    const mem::Table& t = table_of(hwp);
    EXPECT_EQ(t.rows, 3);
    // slot takes row and column from 0 and gives the index into cells, so (2, 1) is B3 in the new
    // row.
    EXPECT_EQ(t.cells[static_cast<std::size_t>(t.slot(2, 1))].borders.right, 1);
    type(hwp, "new row");
    EXPECT_EQ(dump(hwp.document(), t.cells[static_cast<std::size_t>(t.slot(2, 0))].list), "new row");
}

// Each case starts at B2 and compares the cells left in the block. Extend mode keeps the starting
// cell as one corner while moves carry the other; a second extend takes the whole table, wherever
// the cursor is.
TEST(HwpTable, BlockExtents) {
    struct Case {
        std::vector<const char*> actions;  // run from B2
        const char* block;
    };
    const std::vector<Case> cases = {
        {{"TableCellBlock"}, "B2"},
        {{"TableCellBlock", "TableCellBlockExtend"}, "B2"},
        {{"TableCellBlock", "TableCellBlockExtend", "TableColPageDown"}, "B2 B3"},
        {{"TableCellBlock", "TableCellBlockExtend", "TableColEnd", "TableLowerCell"}, "B2 C2 B3 C3"},
        {{"TableCellBlock", "TableCellBlockExtend", "TableLeftCell"}, "A2 B2"},
        {{"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend"}, "A1 B1 C1 A2 B2 C2 A3 B3 C3"},
        {{"TableCellBlockExtend", "TableRightCell"}, "B2 C2"},
        {{"TableCellBlock", "TableRightCell"}, ""},  // a move without extend mode ends the block
        {{"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", "Cancel"}, ""},
    };
    for (const auto& c : cases) {
        MemoryHwp hwp;
        create_table(hwp, 3, 3);
        go(hwp, "B2");
        // The results of Run are ignored on purpose, because only the block at the end counts.
        for (const char* a : c.actions) hwp.HAction().Run(a);
        EXPECT_EQ(names(hwp), c.block) << c.actions.size() << " " << c.actions.back();
    }

    // Over merged cells the block grows to hold every cell it touches.
    MemoryHwp hwp;
    merged_table(hwp);
    go(hwp, "B2");
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell"});
    // The step down from B2 enters B3, which spans B and C. The block must then widen to column C,
    // and that brings in C2 as well.
    EXPECT_EQ(names(hwp), "B2 C2 B3");
    go(hwp, "C1");
    // From C1 the row start is A1, and one step down from its two-row span is A3. The corners C1
    // and A3 enclose the full grid, hence all seven cells.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableColBegin", "TableLowerCell"});
    EXPECT_EQ(cell(hwp), "A3");
    EXPECT_EQ(names(hwp), "A1 B1 C1 B2 C2 A3 B3");
}

// Merges a row span and a column span in one table and checks that the indicator keeps naming the
// cell by its top left slot.
TEST(HwpTable, MergesAndKeyIndicatorNamesTheMergedCell) {
    MemoryHwp hwp;
    create_table(hwp, 3, 3);
    type(hwp, "top");
    hwp.HAction().Run("TableLowerCell");
    type(hwp, "below");
    hwp.HAction().Run("TableUpperCell");
    // A row span of 3 the way "\multirow" makes it: no Cancel after the merge.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell", "TableLowerCell", "TableMergeCell"});
    // The merge itself must end the block, or the typing and the move that follow would still meet
    // one.
    EXPECT_FALSE(hwp.editor().has_block());
    EXPECT_EQ(hwp.KeyIndicator().ctrl_name, "(A1)");
    type(hwp, "+");
    const mem::Table& t = table_of(hwp);
    EXPECT_EQ(t.cells[0].row_span, 3);
    // The texts of A1 and A2 become two paragraphs, while the empty A3 adds none. The "+" typed
    // after the merge shows that the cursor stands at the end of the joined text.
    EXPECT_EQ(dump(hwp.document(), t.cells[0].list), "top ¶ below+");
    ASSERT_TRUE(hwp.HAction().Run("TableRightCell"));
    EXPECT_EQ(hwp.KeyIndicator().ctrl_name, "(B1)");
    // A column span of 2 the way "\multicolumn" makes it.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableRightCell", "TableMergeCell", "Cancel"});
    EXPECT_EQ(hwp.KeyIndicator().ctrl_name, "(B1)");
    // Cells are stored row by row, so index 1 is B1. The table is read through a reference and
    // shows this later merge too.
    EXPECT_EQ(t.cells[1].col_span, 2);
    ASSERT_TRUE(hwp.HAction().Run("TableRightCell"));
    EXPECT_EQ(cell(hwp), "B2");  // A2 belongs to A1, C1 to B1
    // A single cell does not merge.
    run_all(hwp, {"TableCellBlock", "TableMergeCell"});
    // With one cell in the block there is nothing to join, so the action returns false and the
    // cursor stays in B2.
    EXPECT_FALSE(hwp.HAction().Run("TableMergeCell"));
    EXPECT_EQ(hwp.KeyIndicator().ctrl_name, "(B2)");
    hwp.HAction().Run("CloseEx");
    EXPECT_EQ(hwp.KeyIndicator().ctrl_name, "");
}

// Builds the lines of {|c|c|} column by column, then adds single lines through the parameter set.
// Each check also covers the sides that must stay as they were.
TEST(HwpTable, BordersOfTheColumnPassAndTheRules) {
    MemoryHwp hwp;
    create_table(hwp, 2, 2);
    // Clear every border, then the column pass of {|c|c|}.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableCellBorderNo", "Cancel",
                  "TableColBegin", "TableColPageUp"});
    // Starts and ends at the top of the column. The block has to begin there, since it is extended
    // only downwards, and Cancel must come before the last move, which would otherwise still act
    // in extend mode.
    const auto left_rule = {"TableColPageUp",      "TableCellBlock", "TableCellBlockExtend", "TableColPageDown",
                            "TableCellBorderLeft", "Cancel",         "TableColPageUp"};
    const auto centre = {"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", "ParagraphShapeAlignCenter",
                         "Cancel",         "TableColPageUp"};
    run_all(hwp, left_rule);
    run_all(hwp, centre);
    run_all(hwp, {"TableRightCell", "TableColPageUp"});
    run_all(hwp, left_rule);
    run_all(hwp, centre);
    // Only the last column gets a right line. The line between the columns is kept as the left
    // side of column B, so A1 and A2 have 0 on the right.
    run_all(hwp, {"TableColPageUp", "TableCellBlock", "TableCellBlockExtend", "TableColPageDown",
                  "TableCellBorderRight", "Cancel", "TableColPageUp"});
    const mem::Table& t = table_of(hwp);
    // Looks the cell up again on each call and returns a copy of its borders, so every check sees
    // the state after the latest action.
    auto borders = [&](int r, int c) { return t.cells[static_cast<std::size_t>(t.slot(r, c))].borders; };
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(borders(r, 0), (mem::Borders{1, 0, 0, 0}));
        EXPECT_EQ(borders(r, 1), (mem::Borders{1, 1, 0, 0}));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(hwp.document().list(t.cells[static_cast<std::size_t>(t.slot(r, c))].list).paras[0].align,
                      mem::Align::center);
    }

    // The solid border step: the top of one cell, then the bottom of a row block.
    go(hwp, "B1");
    auto& bf = hwp.HParameterSet("HCellBorderFill");
    // The defaults come from the cell at the cursor, here B1 with its left line. Only the top is
    // then changed, so executing the set keeps the left and right lines.
    ASSERT_TRUE(hwp.HAction().GetDefault("CellBorderFill", bf));
    EXPECT_EQ(bf.get_int("BorderTypeLeft"), 1);
    bf.SetItem("BorderTypeTop", hwp.HwpLineType("Solid"));
    hwp.HAction().Execute("CellBorderFill", bf);
    EXPECT_EQ(borders(0, 1), (mem::Borders{1, 1, 1, 0}));
    EXPECT_EQ(borders(0, 0), (mem::Borders{1, 0, 0, 0}));
    go(hwp, "B2");
    run_all(hwp, {"TableColBegin", "TableCellBlock", "TableCellBlockExtend", "TableColEnd"});
    // Filled again for the new block, because the set still holds the top line chosen for B1.
    hwp.HAction().GetDefault("CellBorderFill", bf);
    bf.SetItem("BorderTypeBottom", hwp.HwpLineType("Solid"));
    hwp.HAction().Execute("CellBorderFill", bf);
    hwp.HAction().Run("Cancel");
    // A2 and B2 differ on the right side, 0 against 1, and must still differ afterwards: the step
    // on the block changes the bottom alone.
    EXPECT_EQ(borders(1, 0), (mem::Borders{1, 0, 0, 1}));
    EXPECT_EQ(borders(1, 1), (mem::Borders{1, 1, 0, 1}));
    EXPECT_THROW(hwp.HwpLineType("Wavy"), HwpError);
}

// Deleting with every cell in the block empties the texts but leaves the table, its merges,
// borders and paragraph alignment in place.
TEST(HwpTable, DeleteCellOnTheWholeTableClearsContentsAndKeepsCells) {
    MemoryHwp hwp;
    merged_table(hwp);
    go(hwp, "A1");
    // From A1 down to the last row the block holds A1 and A3, the only cells made right-aligned.
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", "ParagraphShapeAlignRight", "Cancel"});
    go(hwp, "A1");
    type(hwp, "a");
    equation(hwp, "x");
    hwp.HAction().Run("BreakPara");
    type(hwp, "more");
    go(hwp, "B3");
    type(hwp, "b");
    // A copy, not a reference, because the deletion changes the table in place and there would be
    // nothing left to compare with.
    const mem::Table before = table_of(hwp);
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableDeleteCell", "Cancel"});
    const mem::Table& after = table_of(hwp);
    EXPECT_EQ(after.rows, 3);
    EXPECT_EQ(after.anchor, before.anchor);
    for (int s : after.cell_order()) {
        const auto& l = hwp.document().list(after.cells[static_cast<std::size_t>(s)].list);
        EXPECT_EQ(dump(hwp.document(), after.cells[static_cast<std::size_t>(s)].list), "") << after.cell_name(s);
        EXPECT_EQ(after.cells[static_cast<std::size_t>(s)].borders, before.cells[static_cast<std::size_t>(s)].borders);
        // Indexes 0 and 6 are A1 and A3 (row 2 * 3 columns + 0). Their first paragraph must keep
        // its alignment even though its text is gone.
        EXPECT_EQ(l.paras[0].align, s == 0 || s == 6 ? mem::Align::right : mem::Align::justify) << after.cell_name(s);
    }
    // Control 0 is the table and control 1 the equation typed in A1; a deleted control keeps its
    // entry and is marked as not alive.
    EXPECT_FALSE(hwp.document().controls[1].alive);  // the equation went with its cell's text
    EXPECT_EQ(cell(hwp), "B3");
    run_all(hwp, {"TableColBegin", "TableColPageUp"});
    EXPECT_EQ(cell(hwp), "A1");
}

// Cell names always refer to the innermost table: A1 after the inner table is made, B1 of the
// outer one after the first CloseEx. Each CloseEx leaves one level.
TEST(HwpTable, TableInACellLeavesIntoTheOuterCell) {
    MemoryHwp hwp;
    create_table(hwp, 2, 2);
    hwp.HAction().Run("TableRightCell");
    type(hwp, "x");
    create_table(hwp, 1, 2);
    EXPECT_EQ(cell(hwp), "A1");
    const mem::Table& outer = table_of(hwp);
    const mem::Table& inner = table_of(hwp, 1);
    EXPECT_EQ(inner.col_widths[0], outer.col_widths[1] / 2);  // shares the outer cell's width
    hwp.HAction().Run("TableRightCell");
    type(hwp, "in");
    run_all(hwp, {"CloseEx", "MoveLineEnd"});
    EXPECT_EQ(cell(hwp), "B1");
    type(hwp, "y");
    EXPECT_EQ(dump(hwp.document(), outer.cells[1].list), "x[tbl:1x2]y");
    ASSERT_TRUE(hwp.HAction().Run("CloseEx"));
    // The outer table is the first thing in the body, so the position after it is 1.
    EXPECT_EQ(hwp.GetPos(), (Pos{0, 0, 1}));
}
