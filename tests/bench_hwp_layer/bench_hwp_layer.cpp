// Types a document of exam pages through the automation interface, the way
// the typesetter does (text runs sized in place, equation objects, a 4x4
// table with rules and alignment, endnotes, breaks), then saves it.
//
//   bench_hwp_layer                       every size
//   bench_hwp_layer --benchmark_filter=/200   the 200-page document
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/templates.h"
#include "tests/bench_support/benchmark_gate.h"
#include "tests/bench_support/default_flags.h"
#include "tests/support/hwp_support.h"

namespace {

using namespace tovi::hwp;
using tovi::test::create_table;
using tovi::test::equation;
using tovi::test::run_all;

// Types the text at the caret, then goes back to select what it typed and sets its height. The
// caret must start where the text belongs, and outside a table it ends at the end of the line.
void wording(HwpObject& hwp, const std::string& text, double points, bool in_table) {
    hwp.HAction().Run("ParagraphShapeAlignJustify");
    auto& ins = hwp.HParameterSet("HInsertText");
    // Taken before the insertion, because it is the only record of where the new run starts; the
    // selection below spans from here to the caret position after typing.
    const Pos a = hwp.GetPos();
    hwp.HAction().GetDefault("InsertText", ins);
    ins.SetItem("Text", text);
    hwp.HAction().Execute("InsertText", ins);
    // Table text gets no height of its own, so for these calls the points argument has no effect.
    if (in_table) return;
    const Pos b = hwp.GetPos();
    hwp.MovePos(a);
    hwp.HAction().Run("Select");
    hwp.MovePos(b);
    auto& cs = hwp.HParameterSet("HCharShape");
    hwp.HAction().GetDefault("CharShape", cs);
    cs.SetItem("Height", hwp.PointToHwpUnit(points));
    hwp.HAction().Execute("CharShape", cs);
    hwp.HAction().Run("Cancel");
    // A second selection, from the end of the run to the end of the line, puts whatever follows at
    // 10 points, so that the run's height stays confined to the run.
    hwp.HAction().Run("Select");
    hwp.MovePos(moveEndOfLine);
    hwp.HAction().GetDefault("CharShape", cs);
    cs.SetItem("Height", hwp.PointToHwpUnit(10));
    hwp.HAction().Execute("CharShape", cs);
    hwp.HAction().Run("Cancel");
}

// Works entirely by moving the caret: each group of actions relies on the cell where the previous
// one left it, so the order of the steps matters. Borders are cleared first, then left rules and
// centring are applied column by column, and the cells are filled last, row by row.
void table4x4(HwpObject& hwp) {
    create_table(hwp, 4, 4, 20);
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableCellBorderNo", "Cancel",
                  "TableColBegin", "TableColPageUp"});
    for (int c = 0; c < 4; ++c) {
        run_all(hwp, {"TableColPageUp", "TableCellBlock", "TableCellBlockExtend", "TableColPageDown",
                      "TableCellBorderLeft", "Cancel", "TableColPageUp"});
        run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableColPageDown", "ParagraphShapeAlignCenter",
                      "Cancel", "TableColPageUp"});
        // Moves on only between columns; after the fourth there is no further column to format.
        if (c < 3) run_all(hwp, {"TableRightCell", "TableColPageUp"});
    }
    run_all(hwp, {"TableCellBlock", "TableCellBlockExtend", "TableCellBlockExtend", "TableDeleteCell", "Cancel",
                  "TableColBegin", "TableColPageUp"});
    auto& bf = hwp.HParameterSet("HCellBorderFill");
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            hwp.HAction().GetDefault("CellBorderFill", bf);
            bf.SetItem("BorderTypeTop", hwp.HwpLineType("Solid"));
            hwp.HAction().Execute("CellBorderFill", bf);
            wording(hwp, "칸 " + std::to_string(r * 4 + c), 10, true);
            // Columns 1 and 3 get an equation, so a table holds eight beside its sixteen texts.
            if (c % 2) equation(hwp, "x^{" + std::to_string(c) + "}", 10);
            // The caret stays in the row's last cell, because the check after this loop reads the
            // cell it is in.
            if (c < 3) hwp.HAction().Run("TableRightCell");
        }
        // The second character of the control name is read as the column letter: "D" is 68, and 68
        // - 64 = 4 means the fourth column, from which a step right leads on to the next row.
        // Otherwise the caret goes down a cell and back to the first column. The size test keeps
        // the index in range.
        const std::string name = hwp.KeyIndicator().ctrl_name;
        if (name.size() > 1 && name[1] - 64 == 4)
            hwp.HAction().Run("TableRightCell");
        else
            run_all(hwp, {"TableLowerCell", "TableColBegin"});
    }
    run_all(hwp, {"CloseEx", "MoveLineEnd", "StyleShortcut1"});
}

// Types four problems, each with eight pairs of text and equation, then one table. That makes 32
// equations in the problems and 8 in the table, 40 a page, so the work per page stays constant but
// for the digits of the problem numbers. Numbering runs on across pages: page 2, problem 1 gives 2
// * 4 + 1 + 1 = 10.
void type_page(HwpObject& hwp, int page) {
    for (int problem = 0; problem < 4; ++problem) {
        run_all(hwp, {"InsertEndnote", "CloseEx", "PutOutlineNumber"});
        wording(hwp, std::to_string(page * 4 + problem + 1) + ". ", 11, false);
        for (int piece = 0; piece < 8; ++piece) {
            wording(hwp, "다음 식의 값을 구하시오 ", 11, false);
            equation(hwp, "{x^2 + " + std::to_string(piece) + "} over {sqrt {y}}", 11);
        }
        run_all(hwp, {"BreakPara", "MoveSelTopLevelEnd", "StyleShortcut1", "Cancel"});
        wording(hwp, "① 1  ② 2  ③ 3  ④ 4  ⑤ 5", 11, false);
        run_all(hwp, {"BreakPara"});
    }
    table4x4(hwp);
    run_all(hwp, {"BreakPara", "BreakPage"});
}

void BM_TypeAndSaveDocument(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const auto path = std::filesystem::temp_directory_path() / "bench_hwp_layer.hwp";
    std::size_t positions = 0;
    for (auto _ : state) {
        // A new document for each iteration, so none starts with the pages of the last. Making and
        // destroying it count towards the time.
        MemoryHwp hwp;
        fill_template(hwp.document(), template_layouts()[2]);
        for (int p = 0; p < pages; ++p) type_page(hwp, p);
        if (!hwp.SaveAs(path.string(), "HWP", "")) state.SkipWithError("SaveAs failed");
        // Counting the items is bookkeeping for the counter, so it is kept off the clock. The
        // total restarts at zero and thus describes one document, not the sum over iterations.
        state.PauseTiming();
        positions = 0;
        for (const auto& para : hwp.document().body.paras) positions += para.items.size();
        for (const auto& list : hwp.document().sub_lists)
            for (const auto& para : list.paras) positions += para.items.size();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["positions"] = static_cast<double>(positions);
    // Read before the file is removed below; it is the size of the last save.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetComplexityN(pages);
    std::filesystem::remove(path);
}
// The gate in main() finds the 100- and 200-page results by these arguments. If either is dropped
// here, or filtered out on the command line, the ratio is not checked.
BENCHMARK(BM_TypeAndSaveDocument)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Text runs typed one after another into one paragraph that never breaks:
// every run's end-of-line move and shape change looks up lines of a
// paragraph that keeps growing.
void BM_OneLongParagraph(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MemoryHwp hwp;
        // Heights alternate between 10 and 11 points, so neighbouring runs always differ in the
        // size they are given.
        for (int r = 0; r < runs; ++r) wording(hwp, "다음 식의 값을 구하시오 ", r % 2 ? 11 : 10, false);
        benchmark::DoNotOptimize(hwp.document().body.paras.size());
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_OneLongParagraph)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// Typing grows with the document, not with its square: 200 pages against
// 100 at most 2.2 times, and a paragraph of 20,000 runs against one of 5,000
// at most 4.4 times (2.2 a doubling), each from its fastest repetition
// (repetitions interleaved at random).
int main(int argc, char** argv) {
    tovi::bench::DefaultFlags flags(argc, argv,
                                    {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"});
    return tovi::bench::run_gated(flags.argc(), flags.argv(), [](const tovi::bench::Figures& f, tovi::bench::Gates& g) {
        const auto hundred = f.best_ms("BM_TypeAndSaveDocument/100");
        const auto two_hundred = f.best_ms("BM_TypeAndSaveDocument/200");
        if (hundred && two_hundred) g.ratio_at_most("200 pages against 100", *two_hundred, *hundred, 2.2);
        const auto short_one = f.best_ms("BM_OneLongParagraph/5000");
        const auto long_one = f.best_ms("BM_OneLongParagraph/20000");
        if (short_one && long_one)
            g.ratio_at_most("one paragraph of 20,000 text runs against 5,000", *long_one, *short_one, 4.4);
    });
}
