// Tables: the header read, and the grid, merges and rules of the saved table.
#include <gtest/gtest.h>

#include "engine/render/table_steps.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

// Expected header values for one table block. A width of 0 means the block has no width marker,
// and format keeps its braces, or is empty when the block names no columns.
struct HeaderCase {
    const char* name;
    const char* block;
    int rows, cols, width;
    const char* format;
};

// The blocks are C++ strings, so four backslashes in the source are one row end of two. Rows come
// from row ends at the table's own level. In the nested case the inner table holds two row ends,
// but only the one after its \end{tabular} belongs to the outer table, which makes 2 rows. A row
// end or a rule just before \end{tabular} opens no further row.
TEST(TableHeader, RowsColumnsWidthAndColumnFormat) {
    const HeaderCase cases[] = {
        {"closing rule drops the last row end",
         "\\begin{tabular}{|c|c|}\\hline a&b\\\\\\hline c&d\\\\\\hline\\end{tabular}", 2, 2, 0, "{|c|c|}"},
        {"row end and paragraph mark before the end", "\\begin{tabular}{cc}a&b\\\\\\pc&d\\\\\\p\\end{tabular}", 2, 2, 0,
         "{cc}"},
        {"last row without a row end", "\\begin{tabular}{cc}a&b\\\\c&d\\end{tabular}", 2, 2, 0, "{cc}"},
        {"row end directly before the end is no extra row", "\\begin{tabular}{cc}a&b\\\\c&d\\\\\\end{tabular}", 2, 2, 0,
         "{cc}"},
        {"nested table adds no rows",
         "\\begin{tabular}{c}\\begin{tabular}{c}x\\\\y\\\\z\\end{tabular}\\\\b\\end{tabular}", 2, 1, 0, "{c}"},
        {"width marker", "\\begin{tabular}<<1500>>{lcr}a&b&c\\end{tabular}", 1, 3, 1500, "{lcr}"},
        {"column format after a blank", "\\begin{tabular} {lr}a&b\\end{tabular}", 1, 2, 0, "{lr}"},
        {"no column format gives one column", "\\begin{tabular}a\\end{tabular}", 1, 1, 0, ""},
        {"ruled format without letters", "\\begin{tabular}{|||}a\\end{tabular}", 1, 1, 0, "{|||}"},
        {"doubled rule keeps its letters", "\\begin{tabular}{|c||c|}a&b\\end{tabular}", 1, 2, 0, "{|c||c|}"},
        {"no body", "\\begin{tabular}{c}\\end{tabular}", 1, 1, 0, "{c}"},
    };
    for (const auto& c : cases) {
        const render::TableLayout t = render::read_table(u32(c.block));
        EXPECT_EQ(t.rows, c.rows) << c.name;
        EXPECT_EQ(t.cols, c.cols) << c.name;
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(u8(t.format), c.format) << c.name;
    }
    // A width marker that is not a number throws; it does not fall back to the 0 of a table
    // without a marker.
    EXPECT_THROW(render::read_table(u32("\\begin{tabular}<<wide>>{c}a\\end{tabular}")), std::runtime_error);
}

class Tables : public TypesetFixture {};

TEST_F(Tables, RuledTwoByTwo) {
    type("앞\\begin{tabular}{|c|c|}\\hline a & b \\\\ \\hline c & d \\\\ \\hline\\end{tabular}뒤");
    EXPECT_EQ(body(), "앞[tbl:2x2]뒤");
    // The letters in braces are a cell's ruled sides: top, bottom, left, right. The rule between
    // two columns shows as the left side of the right-hand cell, and the rule between two rows as
    // the top of the lower one, so a has neither R nor B.
    EXPECT_EQ(grid(), "a {TL} |  b  {TLR} / c {TBL} |  d {TBLR}");
    const auto& t = table_of(saved());
    EXPECT_EQ(t.treat_as_char, 1);
    // Without a width marker the type stays 0; WidthMarkerGivesColumnWidths expects 2.
    EXPECT_EQ(t.width_type, 0);
}

TEST_F(Tables, ColumnAlignmentFromTheColumnFormat) {
    // Empty cells: typed text sets its own paragraph's alignment.
    type("\\begin{tabular}{lcr}&&\\\\&&\\end{tabular}");
    const auto& doc = saved();
    const auto& t = table_of(doc);
    EXPECT_EQ(grid_of(doc, t), " |  |  /  |  | ");
    const hwp::mem::Align want[] = {hwp::mem::Align::left, hwp::mem::Align::center, hwp::mem::Align::right};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // slot turns row and column into an index in cells. The alignment is read from the
            // first paragraph of the list the cell points to, not from the cell.
            const auto& cell = t.cells[static_cast<std::size_t>(t.slot(r, c))];
            EXPECT_EQ(doc.list(cell.list).paras[0].align, want[c]) << r << "," << c;
        }
    }
}

TEST_F(Tables, TypedCellsKeepTheirColumnsAlignment) {
    // Text, an equation and a number in each column; c8 asks body text to
    // be left-aligned and must not reach the cells.
    for (const int c8 : {0, 1}) {
        // Both values need their own document and a worker built after the option is set. Typing
        // into a shared document would leave the first pass's table in front, and table_of would
        // find that one again.
        options.c8 = c8;
        options.수수 = 1;
        hwp::MemoryHwp fresh;
        hwpwork(nullptr, options, clients)
            .main출력(fresh, U"\\begin{tabular}{lcr}가나&$x$ 는&12\\\\다&라&마\\end{tabular}", "1", 10, 0, 1, 0, U"글",
                      0);
        const auto& doc = fresh.document();
        const auto& t = table_of(doc);
        // The first row has text before an equation, text after one and a number alone, so each
        // way of typing a cell runs before the alignment is read.
        EXPECT_EQ(grid_of(doc, t), "가나 | [eq:x] 는 | [eq:12] / 다 | 라 | 마") << c8;
        const hwp::mem::Align want[] = {hwp::mem::Align::left, hwp::mem::Align::center, hwp::mem::Align::right};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                const auto& cell = t.cells[static_cast<std::size_t>(t.slot(r, c))];
                EXPECT_EQ(doc.list(cell.list).paras[0].align, want[c]) << c8 << ": " << r << "," << c;
            }
        }
    }
}

TEST_F(Tables, WidthMarkerGivesColumnWidths) {
    type("\\begin{tabular}<<1500>>{ccc}a&b&c\\end{tabular}");
    const auto& t = table_of(saved());
    EXPECT_EQ(t.width_type, 2);
    // The three columns share the width equally. The expected value goes through the same
    // MiliToHwpUnit conversion, so no converted number is written down here.
    EXPECT_EQ(t.col_widths, (std::vector<long>(3, hwp.MiliToHwpUnit(45))));
}

TEST_F(Tables, MultirowMergesDown) {
    type("\\begin{tabular}{cc}\\multirow{3}{*}{A} & x \\\\ & y \\\\ & z\\end{tabular}");
    // Spans are written as rows x columns. The markup still has an empty first cell in rows two
    // and three, but those slots belong to A, so the grid lists only y and z there.
    EXPECT_EQ(grid(), "A <span 3x1> |  x   /  y   /  z");
}

TEST_F(Tables, MulticolumnMergesAcross) {
    type("\\begin{tabular}{cc}\\multicolumn{2}{c}{B} \\\\ c & d\\end{tabular}");
    // The first row has a single markup cell for two columns, and its row end must still lead to c
    // in the first column of row two.
    EXPECT_EQ(grid(), "B  <span 1x2> /  c  |  d");
}

TEST_F(Tables, ClineRulesTheNamedColumns) {
    type("\\begin{tabular}{ccc}a&b&c\\\\\\cline{2-3}d&e&f\\end{tabular}");
    // \cline counts columns from 1, so 2-3 means e and f. It is read at the start of the second
    // row and rules the tops of that row's cells; d stays bare.
    EXPECT_EQ(grid(), "a | b | c  / d | e{T} | f{T}");
}

TEST_F(Tables, ShortRowMovesDownAtItsEnd) {
    type("\\begin{tabular}{ccc}a&b\\\\d&e&f\\end{tabular}");
    // Two cells are given for three columns. The row end skips the unfilled one, so d starts row
    // two instead of landing in the third cell of row one.
    EXPECT_EQ(grid(), "a | b  |  / d | e | f");
}

TEST_F(Tables, NestedTableInACell) {
    type("\\begin{tabular}{cc}\\begin{tabular}{c}x\\\\y\\end{tabular}&b\\\\c&d\\end{tabular}");
    const auto& doc = saved();
    // Table 0 is the outer one and table 1 the inner. After the inner \end{tabular} the cursor has
    // to be back in the outer cell, or b would not reach the next column.
    EXPECT_EQ(grid_of(doc, table_of(doc, 0)), "[tbl:2x1] | b  / c | d");
    EXPECT_EQ(grid_of(doc, table_of(doc, 1)), "x   / y");
}

TEST_F(Tables, HeaderWithoutColumnFormatTypesItsMark) {
    type("\\begin{tabular}a\\end{tabular}");
    EXPECT_EQ(grid(), "!!a");
}

TEST_F(Tables, CellContentsAreTypedLikeBodyText) {
    options.수수 = 1;
    type("\\begin{tabular}{cc}$x$ 는&12\\end{tabular}");
    // The blank before 는 stays here, where 는 ends the cell. In the body text of TokenChain, where
    // another blank follows 는, it is dropped.
    EXPECT_EQ(grid(), "[eq:x] 는 | [eq:12]");
}

TEST_F(Tables, MultirowSpanMustBeANumber) {
    EXPECT_THROW(type("\\begin{tabular}{cc}\\multirow{x}{*}{A}&b\\end{tabular}"), std::runtime_error);
}

TEST_F(Tables, OutlineStyleAfterTheTable) {
    options.개요 = true;
    type("\\begin{tabular}{c}a\\end{tabular}");
    const auto a = actions();
    // Guards the a.end() - 3 below. Only the tail is compared, since the actions before it build
    // the table.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(a.end() - 3, a.end())),
              (std::vector<std::string>{"CloseEx", "MoveLineEnd", "StyleShortcut1"}));
}

TEST_F(Tables, RuleStepByRemainingLength) {
    // 표줄 chooses the side to rule by the length of the text still to be typed. With 16 characters
    // it needs no cell selection; with 15 it selects the whole row, from TableColBegin to
    // TableColEnd, and cancels the selection afterwards.
    test::create_table(hwp, 2, 2);
    hwpwork& w = worker();
    journal->clear();
    w.표줄(hwp, u32("0123456789abcdef"), 1);  // 16 characters: the cell's top
    EXPECT_EQ(actions(), std::vector<std::string>{});
    journal->clear();
    w.표줄(hwp, u32("0123456789abcde"), 1);  // 15: the row's bottom
    EXPECT_EQ(actions(), (std::vector<std::string>{"TableColBegin", "TableCellBlock", "TableCellBlockExtend",
                                                   "TableColEnd", "Cancel"}));
    journal->clear();
    // A last argument of 0 makes the step do nothing at all, so the whole journal is checked and
    // not just the actions.
    w.표줄(hwp, Text(), 0);
    EXPECT_TRUE(journal->lines().empty());
    const auto& t = table_of(hwp.document());
    EXPECT_EQ(grid_of(hwp.document(), t), "{TBLR} | {TBLR} / {TBLR} | {TBLR}");
}

}  // namespace
}  // namespace tovi::test
