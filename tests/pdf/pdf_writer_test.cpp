/*
 * Builds PDFs with PdfWriter, saves them and reads them back to compare sheets, embedded pictures
 * and the bounds of drawn content. Pages gather in the writer through add_jpeg_page or
 * add_redrawn_page until save() writes them to one file, and a refused page leaves the count as it
 * was. Placements are given from the top left of the sheet, whereas the picture position read back
 * counts from the bottom left.
 */
#include "engine/pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include "engine/pdf/pdf_error.h"
#include "engine/pdf/picture_io.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

namespace tovi::pdf {
namespace {

// All three channels get the same level, so channel order plays no part. Equal arguments must give
// equal bytes, as the first test encodes again to compare.
std::vector<unsigned char> grey_jpeg(int w, int h, unsigned char level) {
    Pixels p;
    p.width = w;
    p.height = h;
    p.samples.assign(static_cast<size_t>(w) * h * 3, level);
    return encode_jpeg(view_of(p), 90);
}

TEST(PdfWriter, PagesComeOutInOrderWithTheirSheetsAndPictures) {
    test::TempDir dir;
    const std::string path = (dir.path() / "out.pdf").string();
    PdfWriter out;
    // Enough pages that a page tree walked per page would show; each its own size.
    for (int i = 0; i < 300; ++i)
        out.add_jpeg_page(grey_jpeg(20 + i % 7, 10, static_cast<unsigned char>(i)), {595.0 + i, 842},
                          {10, 20, 100, 50});
    EXPECT_EQ(out.page_count(), 300);
    out.save(path, true);

    const auto pages = test::read_test_pdf(path);
    ASSERT_EQ(pages.size(), 300u);
    // The first two pages, a middle one and the last. For 299, i % 7 is 5, so its picture is 25
    // pixels wide.
    for (const int i : {0, 1, 150, 299}) {
        SCOPED_TRACE(i);
        const auto& p = pages[static_cast<size_t>(i)];
        EXPECT_EQ(p.media_width, 595.0 + i);
        EXPECT_EQ(p.images, 1);
        EXPECT_EQ(p.image_filter, "DCTDecode");
        EXPECT_EQ(p.image_width, 20 + i % 7);
        // The JPEG must be embedded byte for byte, not decoded and encoded anew.
        EXPECT_EQ(p.image_bytes, grey_jpeg(20 + i % 7, 10, static_cast<unsigned char>(i)));
        // PDF space from the bottom left: 842 - 20 - 50.
        EXPECT_EQ(p.cm_x, 10);
        EXPECT_EQ(p.cm_y, 772);
        EXPECT_EQ(p.cm_width, 100);
    }
    EXPECT_EQ(Document::open(path).page_count(), 300);
}

TEST(PdfWriter, RefusesWhatItCannotWrite) {
    PdfWriter out;
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    try {
        out.add_jpeg_page(png, {595, 842}, {0, 0, 595, 842});
        ADD_FAILURE() << "added";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::outside_input);
    }
    EXPECT_EQ(out.page_count(), 0);
    // With one good page added, the save below fails over its path and not for want of pages.
    out.add_jpeg_page(grey_jpeg(4, 4, 0), {595, 842}, {0, 0, 595, 842});
    try {
        out.save("/no-such-folder/out.pdf", true);
        ADD_FAILURE() << "saved";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::file_system);
        EXPECT_TRUE(std::string(e.what()).starts_with("PDF 저장 실패 (/no-such-folder/out.pdf): ")) << e.what();
    }
}

TEST(PdfWriter, RedrawnPagesKeepTheirContentInsideThePlacement) {
    test::TempDir dir;
    const std::string src = (dir.path() / "in.pdf").string();
    test::write_pdf(src, {{400, 200}, {100, 100, 90}});
    const Document doc = Document::open(src);
    PdfWriter out;
    out.add_redrawn_page(doc, 0, {600, 800, 0.5, 50, 100, 0});
    out.add_redrawn_page(doc, 1, {300, 300, 2, 40, 60, 90});
    const std::string path = (dir.path() / "out.pdf").string();
    out.save(path, false);
    const auto seen = test::read_pdf(path);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].w, 600);
    EXPECT_EQ(seen[0].h, 800);
    EXPECT_EQ(seen[0].rotate, 0);
    // 400 x 200 at half size is 200 x 100, so from the corner (50, 100) the content reaches (250,
    // 200).
    EXPECT_NEAR(seen[0].x0, 50, 0.05);
    EXPECT_NEAR(seen[0].y0, 100, 0.05);
    EXPECT_NEAR(seen[0].x1, 250, 0.05);
    EXPECT_NEAR(seen[0].y1, 200, 0.05);
    EXPECT_EQ(seen[1].rotate, 90);
    // 100 x 100 at scale 2 is 200 each way, so from y 60 it ends at 260.
    EXPECT_NEAR(seen[1].x0, 40, 0.05);
    EXPECT_NEAR(seen[1].y1, 260, 0.05);
}

}  // namespace
}  // namespace tovi::pdf
