// The body's layout is kept between questions and laid out again only from
// the first paragraph an edit touched. After every edit of a seeded random
// sequence its answers must be those of a layout made from nothing.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;

namespace {

using Rng = std::mt19937;

// Both ends can come up, and lo must not exceed hi; callers have to rule out an empty range first.
int pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A position equal to the paragraph's size is drawn too: that is the place after its last item.
Pos random_body_pos(const mem::Document& d, Rng& rng) {
    const int para = pick(rng, 0, static_cast<int>(d.body.paras.size()) - 1);
    return Pos{0, para, pick(rng, 0, d.body.paras[static_cast<std::size_t>(para)].size())};
}

std::string random_text(Rng& rng) {
    static const char* const pieces[] = {"가", "나다", "수학 ", "x", "ab ", "1.", "(", "$", " "};
    std::string out;
    // Mostly short runs, now and then one long enough to wrap several lines.
    const int n = pick(rng, 0, 9) == 0 ? pick(rng, 60, 160) : pick(rng, 1, 12);
    for (int i = 0; i < n; ++i) out += pieces[pick(rng, 0, 8)];
    if (pick(rng, 0, 7) == 0) out += "\n";
    return out;
}

void set_height(HwpObject& hwp, Rng& rng) {
    static const long heights[] = {800, 1000, 1000, 1500, 2400};
    char_shape(hwp, "Height", heights[pick(rng, 0, 4)]);
}

// The cursor into the last cell of a body table, when there is one.
bool into_last_cell(MemoryHwp& hwp, Rng& rng) {
    const mem::Document& d = hwp.document();
    std::vector<int> lists;
    // Controls that are no longer alive can still be in this list, so they are passed over; parent
    // 0 keeps to tables standing in the body itself.
    for (const mem::Control& c : d.controls)
        if (const auto* t = std::get_if<mem::Table>(&c.data); t && c.alive && c.parent == 0)
            lists.push_back(t->cells[static_cast<std::size_t>(t->cell_order().back())].list);
    if (lists.empty()) return false;
    return hwp.SetPos(lists[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(lists.size()) - 1))], 0, 0);
}

struct Edit {
    const char* name;
    // Relative odds, not a percentage: the weights add up to 58, so type comes up 12 times in 58.
    int weight;
    std::function<void(MemoryHwp&, Rng&)> apply;
};

// Static, so the list is built once and the references that random_edit returns into it stay
// valid. The last entry sets the column count on the document with no editing call, and the kept
// layout must still answer for the new count.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> all = {
        {"type", 12, [](MemoryHwp& h, Rng& r) { type(h, random_text(r)); }},
        {"move", 6, [](MemoryHwp& h, Rng& r) { h.MovePos(random_body_pos(h.document(), r)); }},
        {"BreakPara", 3, [](MemoryHwp& h, Rng&) { h.Run("BreakPara"); }},
        {"BreakLine", 2, [](MemoryHwp& h, Rng&) { h.Run("BreakLine"); }},
        {"BreakColumn", 1, [](MemoryHwp& h, Rng&) { h.Run("BreakColumn"); }},
        {"BreakPage", 1, [](MemoryHwp& h, Rng&) { h.Run("BreakPage"); }},
        {"DeleteBack", 3, [](MemoryHwp& h, Rng&) { h.Run("DeleteBack"); }},
        // Where a wrapped line meets the next, a narrower or a wider
        // position changes where the line before ends.
        {"at a line's start or end", 6,
         [](MemoryHwp& h, Rng& r) {
             h.MovePos(random_body_pos(h.document(), r));
             h.MovePos(pick(r, 0, 1) ? moveStartOfLine : moveEndOfLine);
             static const char* const edits[] = {"a", "가", "", ""};
             // 0 and 1 type a letter, 2 deletes forwards and 3 backwards, all from the edge of a
             // line.
             const int e = pick(r, 0, 3);
             if (e < 2)
                 type(h, edits[e]);
             else
                 h.Run(e == 2 ? "Delete" : "DeleteBack");
         }},
        {"later in a line, then at its start", 6,
         [](MemoryHwp& h, Rng& r) {
             h.MovePos(random_body_pos(h.document(), r));
             h.MovePos(moveStartOfLine);
             const Pos start = h.GetPos();
             const int size = h.document().body.paras[static_cast<std::size_t>(start.para)].size();
             // With nothing after the line's start there is no later position to draw, and the
             // range below would be empty.
             if (start.pos == size) return;
             h.MovePos(Pos{0, start.para, pick(r, start.pos + 1, size)});
             // The later place is edited first, so the second edit lies in front of it and the
             // layout has to take account of both. start is still valid then, since this edit
             // removes at most the item at start and nothing before it.
             pick(r, 0, 1) ? type(h, "가") : (void)h.Run("DeleteBack");
             h.MovePos(start);
             pick(r, 0, 1) ? type(h, "a") : (void)h.Run("Delete");
         }},
        {"Delete", 2, [](MemoryHwp& h, Rng&) { h.Run("Delete"); }},
        {"size a selection", 4,
         [](MemoryHwp& h, Rng& r) {
             h.MovePos(random_body_pos(h.document(), r));
             h.Run("Select");
             h.MovePos(random_body_pos(h.document(), r));
             set_height(h, r);
             h.Run("Cancel");
         }},
        {"size at the cursor, then type", 2,
         [](MemoryHwp& h, Rng& r) {
             set_height(h, r);
             type(h, random_text(r));
         }},
        {"equation", 2, [](MemoryHwp& h, Rng& r) { equation(h, "x^2", pick(r, 8, 20)); }},
        {"table", 1,
         [](MemoryHwp& h, Rng& r) {
             create_table(h, pick(r, 1, 3), pick(r, 1, 2));
             type(h, random_text(r));
             // Leaves the table, so that later typing lands in the body and not in the cell.
             h.Run("CloseEx");
         }},
        {"rows appended to a table", 1,
         [](MemoryHwp& h, Rng& r) {
             if (!into_last_cell(h, r)) return;
             for (int i = pick(r, 1, 3); i > 0; --i) h.Run("TableRightCellAppend");
             h.Run("CloseEx");
         }},
        {"endnote", 1,
         [](MemoryHwp& h, Rng& r) {
             h.Run("InsertEndnote");
             type(h, random_text(r));
             h.Run("CloseEx");
         }},
        {"cut and paste", 2,
         [](MemoryHwp& h, Rng& r) {
             h.MovePos(random_body_pos(h.document(), r));
             h.Run("Select");
             h.MovePos(random_body_pos(h.document(), r));
             h.Run("Cut");
             // Drawn after Cut, for the body may have fewer and shorter paragraphs by now; an
             // earlier draw could lie outside it.
             h.MovePos(random_body_pos(h.document(), r));
             h.Run("Paste");
         }},
        {"AllReplace", 1,
         [](MemoryHwp& h, Rng& r) {
             auto& set = h.HParameterSet("HFindReplace");
             h.HAction().GetDefault("AllReplace", set);
             set.SetItem("FindString", pick(r, 0, 1) ? "가" : "ab");
             // Either direction is possible: an empty text shortens the body, while 가 replaced by
             // 가나다라 lengthens it and contains the searched text itself.
             set.SetItem("ReplaceString", pick(r, 0, 1) ? "가나다라" : "");
             h.HAction().Execute("AllReplace", set);
         }},
        {"PageSetup", 1,
         [](MemoryHwp& h, Rng& r) {
             Action page = h.CreateAction("PageSetup");
             ParameterSet set = page.CreateSet();
             set.CreateItemSet("PageDef", "PageDef");
             page.GetDefault(set);
             ParameterSet def = set.Item("PageDef").as_set();
             // The top margin runs from 4252 to 28252 and changes how many lines fit a page; the
             // left one, 4252 to 13252, changes where lines wrap.
             def.SetItem("TopMargin", 4252 + 8000 * pick(r, 0, 3));
             def.SetItem("LeftMargin", 4252 + 3000 * pick(r, 0, 3));
             // def is a copy, so the new margins count only once it is put back into the set that
             // Execute takes.
             set.SetItem("PageDef", def);
             page.Execute(set);
         }},
        {"columns set on the document", 1, [](MemoryHwp& h, Rng& r) { h.document().page.columns = pick(r, 1, 3); }},
    };
    return all;
}

const Edit& random_edit(Rng& rng) {
    int total = 0;
    for (const Edit& e : edits()) total += e.weight;
    // Each weight is taken off in turn until the rest is negative: 13 less type's 12 leaves 1,
    // less move's 6 gives -5, so move is chosen; 0 to 11 give type.
    int at = pick(rng, 0, total - 1);
    for (const Edit& e : edits())
        if ((at -= e.weight) < 0) return e;
    return edits().front();
}

// The kept layout's answers at `p` against those of `full`.
void expect_same_at(mem::Document& kept, mem::Document& full, const Pos& p) {
    // Where a line wraps, one position is both the end of that line and the start of the next.
    // line_end says which is meant, so both are asked.
    for (bool line_end : {false, true}) {
        const mem::Document::Place a = kept.place_of(p, line_end), b = full.place_of(p, line_end);
        EXPECT_EQ(a, b) << "place of " << p.para << ":" << p.pos << " line_end " << line_end << ": " << a.page << "/"
                        << a.column << "/" << a.line << " instead of " << b.page << "/" << b.column << "/" << b.line;
        const mem::Document::LineSpan s = kept.line_span(p, line_end), t = full.line_span(p, line_end);
        EXPECT_TRUE(s.start == t.start && s.end == t.end && s.wrapped == t.wrapped)
            << "line of " << p.para << ":" << p.pos << " line_end " << line_end << ": [" << s.start << ", " << s.end
            << ") instead of [" << t.start << ", " << t.end << ")";
    }
}

}  // namespace

TEST(HwpLayout, AnswersAfterRandomEditsMatchALayoutFromNothing) {
    struct Case {
        unsigned seed;
        int columns;
        int steps;
    };
    const Case cases[] = {{1, 1, 400}, {2, 2, 400}, {3, 2, 400}, {4, 3, 300}};
    for (const Case& c : cases) {
        Rng rng(c.seed);
        MemoryHwp hwp;
        hwp.document().page.columns = c.columns;
        // Stops at the first mismatch. HasFailure looks at the whole test, so the steps of later
        // seeds are skipped too.
        for (int step = 0; step < c.steps && !testing::Test::HasFailure(); ++step) {
            // One to three edits before the next question.
            std::string names;
            // After several edits in a row the kept layout must start again from the earliest
            // paragraph touched, not from the latest.
            for (int n = pick(rng, 1, 3); n > 0; --n) {
                const Edit& e = random_edit(rng);
                names += std::string(names.empty() ? "" : ", ") + e.name;
                e.apply(hwp, rng);
            }
            SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", step " << step << ": " << names);
            mem::Document& kept = hwp.document();
            // The copy is taken after the edits, and only the copy is told that everything from
            // paragraph 0 on has changed. Told to kept, the same would throw away the very state
            // being tested.
            mem::Document full = kept;
            full.body_changed(0);
            // Questions as the macros ask them: at the cursor, after a move,
            // and now and then over the whole body.
            const Pos target = random_body_pos(kept, rng);
            ASSERT_TRUE(hwp.MovePos(target));
            const KeyIndicatorInfo k = hwp.KeyIndicator();
            const mem::Document::Place want = full.place_of(target);
            EXPECT_EQ((mem::Document::Place{k.page, k.column, k.line}), want);
            expect_same_at(kept, full, random_body_pos(kept, rng));
            // Steps 39, 79 and so on: ten full sweeps in 400 steps, seven in 300. Each asks about
            // every position, the ends of paragraphs included.
            if (step % 40 == 39)
                for (int para = 0; para < static_cast<int>(kept.body.paras.size()); ++para)
                    for (int pos = 0; pos <= kept.body.paras[static_cast<std::size_t>(para)].size(); ++pos)
                        expect_same_at(kept, full, Pos{0, para, pos});
        }
        // The run must have grown past one page to mean anything.
        EXPECT_GT(hwp.document().place_of(Pos{0, static_cast<int>(hwp.document().body.paras.size()) - 1, 0}).page, 1)
            << "seed " << c.seed;
    }
}
