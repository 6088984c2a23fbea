/*
 * Writes small PDFs with known contents, opens them through Document and checks page geometry,
 * rendered pixels and the kind and text of errors. Colour checks read a pixel through at(), which
 * evens out the channel order, and then apply is_red or is_white, whose limits leave room for
 * slight rendering differences. Expected pixel positions are points times dpi / 72, counted down
 * from the top left, while the drawing commands inside the PDFs count up from the bottom left. The
 * fixture holds the directory, so the files a test writes belong to that test alone.
 */
#include "engine/pdf/pdf_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine/pdf/pdf_error.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

namespace tovi::pdf {
namespace {

// The colour of one pixel, red-green-blue whatever the order.
struct Rgb {
    int r, g, b;
};
// There is no bounds check: x and y must lie inside the picture. Rows are stride() bytes apart and
// a pixel takes three, so (10, 2) starts at 2 * stride() + 30.
Rgb at(const Pixels& p, int x, int y) {
    const unsigned char* s = p.samples.data() + p.stride() * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
    return p.order == Order::rgb ? Rgb{s[0], s[1], s[2]} : Rgb{s[2], s[1], s[0]};
}
bool is_red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool is_white(Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }

class PdfDocument : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return (dir_.path() / name).string(); }
    // 200 x 100 points, a red square of 50 points in its top left corner.
    std::string red_corner(double w = 200, double h = 100) {
        // The name is fixed, so two of these files cannot stand side by side in one test.
        const std::string path = file("corner.pdf");
        char content[96];
        // PDF y runs upwards, so the square's lower edge is h - 50: with h = 100 it fills y 50 to
        // 100, which is the top half of the page.
        std::snprintf(content, sizeof content, "1 0 0 rg 0 %g 50 50 re f", h - 50);
        test::write_test_pdf(path, {{w, h, content}});
        return path;
    }
    test::TempDir dir_;
};

TEST_F(PdfDocument, OpeningFailuresSayWhatAndWhichKind) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are on file
    // before open() reads them.
    std::ofstream(file("garbage.pdf"), std::ios::binary) << "<html>this is no PDF</html>";
    test::write_test_pdf(file("locked.pdf"), {{}}, "secret");
    struct Case {
        const char* name;
        std::string path;
        ErrorKind kind;
        const char* says;
    };
    const Case cases[] = {
        {"missing", file("missing.pdf"), ErrorKind::file_system, ""},
        {"no PDF", file("garbage.pdf"), ErrorKind::outside_input, ""},
        {"locked", file("locked.pdf"), ErrorKind::outside_input, "암호로 보호된 문서입니다"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Document::open(c.path);
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "opened";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_TRUE(std::string(e.what()).starts_with("PDF 열기 실패 (" + c.path + "): ")) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST_F(PdfDocument, SizesAreAsShownAndBoxesAsStored) {
    // A page is given as width, height, rotation, then the left and bottom of its box; what is
    // left out is checked nowhere but as an upright page.
    test::write_pdf(file("sizes.pdf"), {{595, 842}, {595, 842, 90}, {842, 1191, 180}, {300, 200, 270, 10, 20}});
    const Document doc = Document::open(file("sizes.pdf"));
    ASSERT_EQ(doc.page_count(), 4);
    const std::vector<PageSize> sizes = doc.page_sizes();
    // A quarter turn swaps the sides and a half turn does not: 595 x 842 at 90 shows as 842 x 595,
    // but 842 x 1191 at 180 stays.
    const std::vector<std::pair<double, double>> shown = {{595, 842}, {842, 595}, {842, 1191}, {200, 300}};
    ASSERT_EQ(sizes.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(sizes[i].width, shown[i].first, 1e-3) << i;
        EXPECT_NEAR(sizes[i].height, shown[i].second, 1e-3) << i;
    }
    // The box does not follow the rotation: page 3 is shown 200 x 300, yet its box stays 300 x 200
    // with the 270 reported beside it.
    const PageBox box = doc.page_box(3);
    EXPECT_EQ(box.rotation, 270);
    EXPECT_NEAR(box.x0, 10, 1e-3);
    EXPECT_NEAR(box.y0, 20, 1e-3);
    EXPECT_NEAR(box.width, 300, 1e-3);
    EXPECT_NEAR(box.height, 200, 1e-3);
    EXPECT_EQ(doc.page_box(1).rotation, 90);
    // Indices count from zero, so -1 and 4 lie just outside a document of four pages. The message
    // counts from one and names them 0 and 5.
    for (const int index : {-1, 4}) {
        try {
            doc.page_size(index);
            ADD_FAILURE() << index;
        } catch (const PdfError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::outside_input);
            EXPECT_EQ(std::string(e.what()),
                      "PDF " + std::to_string(index + 1) + "쪽이 없습니다 (" + file("sizes.pdf") + ")");
        }
    }
}

TEST_F(PdfDocument, RendersAtTheResolutionInEitherOrder) {
    const Document doc = Document::open(red_corner());
    for (const Order order : {Order::rgb, Order::bgr}) {
        // 144 dpi makes two pixels of a point, so the page becomes 400 x 200 and the 50-point
        // square covers x and y below 100.
        const Pixels p = doc.render(0, {.dpi = 144, .order = order});
        EXPECT_EQ(p.width, 400);
        EXPECT_EQ(p.height, 200);
        EXPECT_EQ(p.order, order);
        EXPECT_EQ(p.samples.size(), 400u * 200u * 3u);
        EXPECT_TRUE(is_red(at(p, 10, 10)));
        EXPECT_TRUE(is_white(at(p, 150, 150)));
        EXPECT_TRUE(is_white(at(p, 390, 10)));
    }
    // The size worked out without rendering must agree with the size render() gave.
    const PixelSize size = pixel_size(doc.page_size(0), 144);
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, 200);
}

TEST_F(PdfDocument, PixelCapLowersTheResolution) {
    const Document doc = Document::open(red_corner());
    // Without the cap, 720 dpi would give 2000 x 1000 pixels. At the same 2:1 shape, 20000 pixels
    // allow about 200 x 100, where the square is still some 50 pixels wide.
    const Pixels p = doc.render(0, {.dpi = 720, .max_pixels = 20000});
    EXPECT_LE(static_cast<long long>(p.width) * p.height, 20000);
    // The lower bound catches a cap that shrinks the picture much further than it has to.
    EXPECT_GT(static_cast<long long>(p.width) * p.height, 15000);
    EXPECT_NEAR(static_cast<double>(p.width) / p.height, 2.0, 0.05);
    EXPECT_TRUE(is_red(at(p, 2, 2)));
}

TEST_F(PdfDocument, OnASheetThePageIsScaledAndPlaced) {
    const Document doc = Document::open(red_corner());
    // The 200 x 100 page at half size, its corner 100 points in and 40 down, on a 400 x 300 sheet.
    const Pixels p = doc.render_on_sheet(0, {{400, 300}, 0.5, 100, 40}, {.dpi = 72});
    // At 72 dpi a point is a pixel, so the page covers x 100 to 200 and y 40 to 90, and the square
    // x 100 to 125 and y 40 to 65. The size is asserted first because at() would read outside a
    // smaller picture.
    ASSERT_EQ(p.width, 400);
    ASSERT_EQ(p.height, 300);
    EXPECT_TRUE(is_red(at(p, 105, 45)));  // inside the 25-point square at (100, 40)
    EXPECT_TRUE(is_red(at(p, 123, 63)));
    EXPECT_TRUE(is_white(at(p, 128, 45)));  // beyond the square
    EXPECT_TRUE(is_white(at(p, 95, 45)));   // left of the page
    EXPECT_TRUE(is_white(at(p, 105, 35)));  // above the page
}

TEST_F(PdfDocument, DrawingBeyondThePageStaysOffTheSheet) {
    // A fill far wider than the 100 x 100 page.
    test::write_test_pdf(file("spill.pdf"), {{100, 100, "1 0 0 rg -500 0 1100 100 re f"}});
    const Document doc = Document::open(file("spill.pdf"));
    // The page takes x 100 to 200 of the sheet. Unclipped, the fill would run from -400 to 700
    // there and redden the points at 50 and 250 too.
    const Pixels p = doc.render_on_sheet(0, {{300, 100}, 1, 100, 0}, {.dpi = 72});
    EXPECT_TRUE(is_red(at(p, 150, 50)));
    EXPECT_TRUE(is_white(at(p, 50, 50)));
    EXPECT_TRUE(is_white(at(p, 250, 50)));
}

TEST_F(PdfDocument, DocumentsOnSeveralThreadsRenderTheSame) {
    const std::string path = red_corner();
    const Pixels expected = Document::open(path).render(0, {.dpi = 100});
    std::vector<std::thread> threads;
    // Each thread adds to its own element only, so the counters need no lock.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads thanks to the joins below.
        threads.emplace_back([&, t] {
            for (int k = 0; k < 5; ++k) {
                // Every other one with a store of its own.
                const Document doc = Document::open(path, {.own_store = k % 2 ? std::size_t{1} << 20 : 0});
                if (doc.render(0, {.dpi = 100}).samples == expected.samples) ++same[static_cast<size_t>(t)];
            }
        });
    }
    // The counters may be read only once all threads have finished.
    for (auto& t : threads) t.join();
    EXPECT_EQ(same, std::vector<int>(4, 5));
}

}  // namespace
}  // namespace tovi::pdf
