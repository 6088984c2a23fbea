/*
 * Tests how PDF pages are fitted onto A4 sheets, first as pure arithmetic and then on real files.
 * The arithmetic tests pin the placement numbers and the limits that trigger a redraw. The file
 * tests build a PDF in a folder of their own, run the normaliser with TMPDIR pointing there, and
 * look at the returned path, the log and the files left behind. A returned path equal to the
 * source means that nothing was redrawn, whether for want of need or after a failure.
 */
#include "engine/workers/a4_normaliser.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

namespace tovi {
namespace {

using test::PageBox;

// w and h are the page box before rotation is applied; the target, scaled size and offsets are in
// that same unrotated space.
struct GeometryCase {
    const char* name;
    double w, h;
    int rotation;
    double target_w, target_h, scale, scaled_w, scaled_h, offset_x, offset_y;
};

// The scale is the smaller of the two side ratios, and the rest of the sheet is split evenly.
// Landscape A4: 595/842 = 0.7066, so the height becomes 595 * 0.7066 = 420.46 and the offset (842
// - 420.46) / 2 = 210.77. At 90 and 270 degrees the sheet itself is 842 x 595, so that it shows as
// portrait once rotated.
const GeometryCase kGeometry[] = {
    {"landscape A4", 842, 595, 0, 595, 842, 595.0 / 842, 595, 420.46, 0, 210.77},
    {"A3 portrait", 842, 1191, 0, 595, 842, 595.0 / 842, 595, 841.62, 0, 0.19},
    {"A5 enlarged", 420, 595, 0, 595, 842, 842.0 / 595, 594.35, 842, 0.32, 0},
    {"square", 1000, 1000, 0, 595, 842, 0.595, 595, 595, 0, 123.5},
    {"A4 with rotation 90", 595, 842, 90, 842, 595, 595.0 / 842, 420.46, 595, 210.77, 0},
    {"landscape with rotation 90", 842, 595, 90, 842, 595, 1, 842, 595, 0, 0},
    {"A4 with rotation 180", 595, 842, 180, 595, 842, 1, 595, 842, 0, 0},
    {"A4 with rotation 270", 595, 842, 270, 842, 595, 595.0 / 842, 420.46, 595, 210.77, 0},
};

TEST(A4Place, GeometryTable) {
    for (const auto& c : kGeometry) {
        SCOPED_TRACE(c.name);
        const a4::Placement p = a4::place(c.w, c.h, c.rotation);
        EXPECT_EQ(p.target_w, c.target_w);
        EXPECT_EQ(p.target_h, c.target_h);
        // The expected sizes and offsets are rounded to two decimals, hence the tolerance; the
        // sheet sizes are whole numbers and compared exactly.
        EXPECT_NEAR(p.scale, c.scale, 1e-4);
        EXPECT_NEAR(p.scaled_w, c.scaled_w, 0.01);
        EXPECT_NEAR(p.scaled_h, c.scaled_h, 0.01);
        EXPECT_NEAR(p.offset_x, c.offset_x, 0.01);
        EXPECT_NEAR(p.offset_y, c.offset_y, 0.01);
    }
}

// A width of 779 and a height of 1101 still pass, while 780 or 1102 alone is enough to be
// oversize. The limits are not swapped for landscape pages.
TEST(A4Place, OversizeLimitsAreStrictAndIgnoreOrientation) {
    EXPECT_FALSE(a4::is_oversize(595, 842));
    EXPECT_FALSE(a4::is_oversize(709, 1001));
    EXPECT_TRUE(a4::is_oversize(780, 1000));
    EXPECT_FALSE(a4::is_oversize(779, 1101));
    EXPECT_TRUE(a4::is_oversize(779, 1102));
    // Kept as the service expects it: a landscape A4 page is redrawn onto a
    // portrait sheet.
    EXPECT_TRUE(a4::is_oversize(842, 595));
}

class A4Normaliser : public ::testing::Test {
protected:
    // With the default name, each call in a test overwrites the PDF of the call before.
    std::string make(const std::vector<PageBox>& pages, const std::string& name = "in.pdf") {
        const std::string path = (dir_.path() / name).string();
        test::write_pdf(path, pages);
        return path;
    }
    // Runs the normaliser with its temporary files inside this test's folder.
    std::string run(const std::string& src) {
        test::ScopedEnv tmp("TMPDIR", (dir_.path() / "tmp").string());
        std::filesystem::create_directories(dir_.path() / "tmp");
        return a4::scale_pdf_to_a4_if_needed(src);
    }
    // Gives 0 when the folder does not exist, as before the first run(). Subfolders are not
    // counted.
    int temp_files() const {
        int n = 0;
        if (!std::filesystem::exists(dir_.path() / "tmp")) return 0;
        for (auto& e : std::filesystem::directory_iterator(dir_.path() / "tmp")) n += e.is_regular_file();
        return n;
    }
    test::TempDir dir_;
};

// The third document also holds an A5 page: a small page alone does not cause a redraw, although
// it would be enlarged if another page did.
TEST_F(A4Normaliser, PagesWithinTheLimitsKeepTheSource) {
    const std::vector<std::vector<PageBox>> docs = {
        {{595, 842}}, {{709, 1001}}, {{779, 1101}, {420, 595}}, {{595, 842, 180}}};
    for (const auto& pages : docs) {
        log::Capture logs;
        const std::string src = make(pages);
        EXPECT_EQ(run(src), src);
        EXPECT_EQ(temp_files(), 0);
        EXPECT_EQ(logs.text(), "");
    }
}

TEST_F(A4Normaliser, OnePageOversizeRedrawsEveryPageOntoA4) {
    // 842 x 595 displayed through rotation 90 of an A4 page is oversize by itself.
    const std::vector<PageBox> pages = {{595, 842},     {842, 595},      {842, 1191},
                                        {420, 595},     {1000, 1000},    {595, 842, 90},
                                        {842, 595, 90}, {595, 842, 180}, {780, 1000, 0, 100, 50},
                                        {14400, 14400}};
    const std::string src = make(pages);
    // Taken before the run, to show afterwards that the source file was not written to.
    const auto before = std::filesystem::last_write_time(src);
    const std::string out = run(src);
    // Stops here if the source came back, since the checks below would then measure the input
    // instead of the output.
    ASSERT_NE(out, src);
    EXPECT_EQ(std::filesystem::path(out).parent_path(), dir_.path() / "tmp");
    EXPECT_TRUE(out.ends_with("_.pdf"));
    EXPECT_EQ(std::filesystem::last_write_time(src), before);
    EXPECT_EQ(test::read_pdf(src).size(), pages.size());

    const auto seen = test::read_pdf(out);
    ASSERT_EQ(seen.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // The expected rectangle comes from a4::place, which the geometry table checks by itself;
        // this loop checks that the drawing follows it, also for a box that does not start at 0,
        // 0.
        const a4::Placement p = a4::place(pages[i].w, pages[i].h, pages[i].rotate);
        EXPECT_EQ(seen[i].w, p.target_w);
        EXPECT_EQ(seen[i].h, p.target_h);
        // The rotation is carried over unchanged, because place() has already chosen the sheet to
        // suit it.
        EXPECT_EQ(seen[i].rotate, pages[i].rotate);
        // The source page's fill covers exactly the placement rectangle.
        EXPECT_NEAR(seen[i].x0, p.offset_x, 0.05);
        EXPECT_NEAR(seen[i].y0, p.offset_y, 0.05);
        EXPECT_NEAR(seen[i].x1, p.offset_x + p.scaled_w, 0.05);
        EXPECT_NEAR(seen[i].y1, p.offset_y + p.scaled_h, 0.05);
    }
}

// Uses fixed numbers instead of place(), so a mistake shared by placement and drawing would show
// here.
TEST_F(A4Normaliser, LandscapeA4IsShrunkOntoPortraitSheet) {
    const auto seen = test::read_pdf(run(make({{842, 595}})));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].w, 595);
    EXPECT_EQ(seen[0].h, 842);
    EXPECT_NEAR(seen[0].y0, 210.77, 0.05);
    EXPECT_NEAR(seen[0].y1 - seen[0].y0, 420.46, 0.05);
}

TEST_F(A4Normaliser, BadInputGivesTheSourceBack) {
    struct Case {
        const char* name;
        std::string content;
        bool warns;
    };
    const Case cases[] = {
        {"empty file", "", true},
        {"not a PDF", "<html>this is no PDF</html>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = (dir_.path() / "bad.pdf").string();
        std::ofstream(src, std::ios::binary) << c.content;
        log::Capture logs;
        EXPECT_EQ(run(src), src);
        // The message must name the source path; what follows the colon is left open.
        EXPECT_EQ(logs.contains("PDF A4 축소 처리 실패(" + src + "): "), c.warns) << logs.text();
        EXPECT_EQ(temp_files(), 0);
    }
    // A missing file has its own block because the loop above writes a file for each case.
    log::Capture logs;
    const std::string missing = (dir_.path() / "missing.pdf").string();
    EXPECT_EQ(run(missing), missing);
    EXPECT_TRUE(logs.contains("PDF A4 축소 처리 실패(" + missing + "): "));
}

// A document without pages has nothing to scale and is not treated as a failure.
TEST_F(A4Normaliser, NoPagesGivesTheSourceWithoutWarning) {
    const std::string src = make({});
    log::Capture logs;
    EXPECT_EQ(run(src), src);
    EXPECT_FALSE(logs.contains("PDF A4 축소 처리 실패"));
    EXPECT_EQ(temp_files(), 0);
}

// Calls the normaliser directly, because run() would set TMPDIR itself and create the folder. The
// page is 1191 high, over the limit, so an output file is really needed.
TEST_F(A4Normaliser, UnwritableTemporaryFolderGivesTheSourceBack) {
    const std::string src = make({{842, 1191}});
    test::ScopedEnv tmp("TMPDIR", (dir_.path() / "no-such-folder").string());
    log::Capture logs;
    EXPECT_EQ(a4::scale_pdf_to_a4_if_needed(src), src);
    EXPECT_TRUE(logs.contains("PDF A4 축소 처리 실패(" + src + "): ")) << logs.text();
}

}  // namespace
}  // namespace tovi
