// The previews' page lists: numbering and sizes up front, pixels on demand,
// a few kept, bad files logged and skipped.
#include "app/cleanup_gui/preview_pages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <fstream>

#include "app/cleanup/page_sources.h"
#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;
using tovi::test::TempDir;

namespace {

std::string file(const TempDir& dir, const std::string& name) { return (dir.path() / name).string(); }

// ASSERT_TRUE returns from this helper only, which is why it has to be void; the calling test
// carries on with the failure recorded.
void write_png(const std::string& path, int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

// A BMP header that claims `w` x `h` at 24 bits, with no pixels behind it.
void write_bmp_header(const std::string& path, int w, int h) {
    // The bytes not set below stay zero.
    unsigned char b[54] = {'B', 'M'};
    // Copies the int in the machine's own byte order, so the header comes out right on
    // little-endian machines only.
    auto put = [&](int at, int v) { std::memcpy(b + at, &v, 4); };
    // The pixels would start at byte 54, right after the 14-byte file header and the 40-byte info
    // header.
    put(10, 54);
    put(14, 40);
    put(18, w);
    put(22, h);
    b[26] = 1;
    b[28] = 24;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
}

}  // namespace

TEST(PreviewPages, NumbersPagesOverFilesAndKnowsSizesBeforeRendering) {
    TempDir dir;
    tovi::log::Capture log;
    const std::string pdf = file(dir, "two.pdf");
    tovi::test::write_test_pdf(pdf, {{595, 842}, {842, 595}});
    // The upper-case extension checks that the file type is recognised whatever the case.
    const std::string png = file(dir, "scan.PNG");
    write_png(png, 300, 200);
    const std::string broken = file(dir, "broken.pdf");
    std::ofstream(broken) << "not a pdf";
    const std::string huge = file(dir, "huge.bmp");
    // 200 million pixels, or 600 MB at 3 bytes each, claimed by a file of 54 bytes.
    write_bmp_header(huge, 20000, 10000);
    const std::string notes = file(dir, "notes.txt");
    std::ofstream(notes) << "x";

    // The bad files sit between and after the good ones to show that they use up no number: the
    // PDF gives pages 0 and 1, the PNG page 2.
    PreviewPages pages = PreviewPages::from_files({pdf, broken, notes, png, huge, file(dir, "missing.jpg")});
    ASSERT_EQ(pages.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages.number(i), i);
    EXPECT_EQ(pages.size(2), cv::Size(300, 200));
    EXPECT_GT(pages.size(1).width, pages.size(1).height);  // the landscape page
    // The size promised by the listing has to match the pixels that are rendered later.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages.page(i).size(), pages.size(i)) << i;
    EXPECT_EQ(pages.page(0).type(), CV_8UC3);

    for (const std::string& bad : {broken, huge, file(dir, "missing.jpg")})
        EXPECT_TRUE(log.contains("이미지 로드 오류 (" + bad + "): ")) << bad << "\n" << log.text();
    // A file of another type is passed over in silence; only files that should have loaded get an
    // error line.
    EXPECT_FALSE(log.contains(notes));
}

TEST(PreviewPages, RendersOnlyWhatIsAskedAndKeepsAFew) {
    // One counter per page, raised by that page's loader, shows exactly when pixels are made.
    std::vector<int> loads(10, 0);
    PreviewPages pages;
    for (int i = 0; i < 10; ++i)
        pages.add(i, cv::Size(4, 4), [&loads, i] {
            ++loads[i];
            return cv::Mat(4, 4, CV_8UC3, cv::Scalar(i, i, i));
        });
    // Adding a page must not call its loader.
    EXPECT_EQ(loads, std::vector<int>(10, 0));
    pages.page(0);
    pages.page(0);
    EXPECT_EQ(loads[0], 1);
    // Page 0 and then kKept others make one page more than the cache holds, so page 0, the oldest,
    // has to go.
    for (int i = 1; i <= static_cast<int>(PreviewPages::kKept); ++i) pages.page(i);
    pages.page(0);  // pushed out by the newer ones
    EXPECT_EQ(loads[0], 2);
    // Page 4 was never asked for. This also holds kKept to 3 at most, since the loop above loads
    // pages 1 to kKept.
    EXPECT_EQ(loads[4], 0);
}

TEST(PreviewPages, APageThatFailsThrowsAndIsTriedAgainNextTime) {
    int tries = 0;
    PreviewPages pages;
    // The return type is spelled out because a body that only throws would be deduced as void.
    pages.add(0, cv::Size(4, 4), [&]() -> cv::Mat {
        ++tries;
        throw PageSourceError("렌더링 실패");
    });
    EXPECT_THROW(pages.page(0), PageSourceError);
    EXPECT_THROW(pages.page(0), PageSourceError);
    // The failure is not remembered: the second request runs the loader again.
    EXPECT_EQ(tries, 2);
}

TEST(PreviewPages, PagesLongerThanTheWorkersCapAreShrunkAndTheSizeLogged) {
    TempDir dir;
    // 14400 pt is 30000 px at 150 dpi: listed at the resolution that fits, never rendered at 150 dpi.
    const std::string pdf = file(dir, "huge.pdf");
    // The second page is red over its left 7200 of 14400 pt, so the edge shows whether the whole
    // width was scaled or merely cut off.
    tovi::test::write_test_pdf(pdf, {{14400, 14400}, {14400, 100, "1 0 0 rg 0 0 7200 100 re f"}, {595, 842}});
    const std::string wide = file(dir, "wide.png");
    write_png(wide, 8500, 17);
    PreviewPages pages = PreviewPages::from_files({pdf, wide});
    ASSERT_EQ(pages.count(), 4);
    // 14400 pt is 200 inches, so a cap of 8000 px leaves 40 dpi. The 100 pt side of the next page
    // then gives 55.6 px, taken up to 56.
    EXPECT_EQ(pages.size(0), cv::Size(8000, 8000));
    EXPECT_EQ(pages.size(1), cv::Size(8000, 56));
    // 842 pt at 150 dpi is 1754.2 px, so sizes are rounded up, not to the nearest.
    EXPECT_EQ(pages.size(2), cv::Size(1240, 1755)) << "a page that fits keeps 150 dpi";
    // 17 px scaled by 8000 / 8500 gives exactly 16.
    EXPECT_EQ(pages.size(3), cv::Size(8000, 16));

    // The capture starts after the listing, so the shrink lines expected below have to come from
    // the page() calls.
    tovi::log::Capture log;
    const cv::Mat strip = pages.page(1);
    EXPECT_EQ(strip.size(), pages.size(1));
    // Row 28, column 3990, in blue-green-red order. The red ends at 7200 pt, which is 4000 px at
    // 40 dpi, and the two samples lie 10 px either side of it.
    EXPECT_EQ(strip.at<cv::Vec3b>(28, 3990), cv::Vec3b(0, 0, 255)) << "the left half is red";
    EXPECT_EQ(strip.at<cv::Vec3b>(28, 4010), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(pages.page(3).size(), pages.size(3));
    // The log counts pages from 1 within their file, so list index 1 appears as page 2.
    EXPECT_TRUE(log.contains("미리보기 페이지 축소 (" + pdf + " 2쪽): 8000x56, 40.0 dpi")) << log.text();
    EXPECT_TRUE(log.contains("미리보기 그림 축소 (" + wide + "): 8500x17 → 8000x16")) << log.text();
    EXPECT_FALSE(log.contains(" 3쪽")) << "no line for a page that fits";
}
