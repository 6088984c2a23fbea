// The resolution rule, PDF rendering, picture modes and bad input.

#include "app/cleanup/page_sources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;
using tovi::test::PdfPageInput;
using tovi::test::TempDir;

namespace {

// Joins the name to the temporary folder without creating anything, so the tests can also ask for
// a file that was not written, such as missing.pdf.
std::string file(const TempDir& dir, const std::string& name) { return (dir.path() / name).string(); }

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the bytes are on disk when the next call reads them. Binary mode keeps bytes such as \r\n as
// given.
void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Collects what the page callback delivers, in delivery order. An exception from render_pdf_pages
// passes straight through, which the bad-file test relies on.
std::vector<cv::Mat> render_all(const std::string& path, PdfRenderOptions options = {}) {
    std::vector<cv::Mat> pages;
    render_pdf_pages(path, options, [&](cv::Mat m) { pages.push_back(std::move(m)); });
    return pages;
}

}  // namespace

// The long side at 300 dpi decides most cases. A5: 595 * 300 / 72 = 2479 px, so 300 * 3000 / 2479
// = 363. 200 x 300 pt: 1250 px would ask for 720, hence the cap. 2384 x 3370: 300 * 8000 / 14041 =
// 170.9, cut to 170. For 3000 x 4000 the two limits multiply: 278 * 8000 / 16667 = 133, where
// measuring the long side again at 278 dpi would give 144.
TEST(RenderDpi, CasesOfTheResolutionRule) {
    struct Case {
        double w, h;
        int dpi;
    } cases[] = {
        {595, 842, 300},    // A4
        {420, 595, 363},    // A5: towards a 3000-px long side
        {200, 300, 600},    // small: capped at 600
        {2384, 3370, 170},  // about A0: long side 14041 px at 300 dpi
        {3000, 4000, 133},  // byte limit (278 dpi) and then the long side of the 300-dpi estimate
        {842, 595, 300},    // landscape A4
        {0.1, 0.1, 600},    // under a pixel at 300 dpi
    };
    for (const auto& c : cases) EXPECT_EQ(render_dpi(c.w, c.h), c.dpi) << c.w << "x" << c.h;
}

// The two pages differ in both size and colour, so a swapped order or a resolution carried over
// from the first page shows up.
TEST(RenderPdfPages, RendersEachPageInOrderAtTheRuleResolution) {
    TempDir dir;
    const std::string path = file(dir, "two.pdf");
    tovi::test::write_test_pdf(path,
                               {{595, 842, "1 0 0 rg 0 0 595 842 re f"}, {420, 595, "0 0 1 rg 0 0 420 595 re f"}});
    const auto pages = render_all(path);
    ASSERT_EQ(pages.size(), 2u);
    // 595 * 300 / 72 = 2479.17 and 842 * 300 / 72 = 3508.33; both go up to the next whole pixel.
    EXPECT_EQ(pages[0].size(), cv::Size(2480, 3509));  // MuPDF rounds the page's pixel box outwards
    EXPECT_EQ(pages[0].type(), CV_8UC3);
    EXPECT_EQ(pages[0].at<cv::Vec3b>(100, 100), cv::Vec3b(0, 0, 255)) << "red in blue-green-red order";
    EXPECT_EQ(pages[1].at<cv::Vec3b>(100, 100), cv::Vec3b(255, 0, 0));
    // 420 * 363 / 72 = 2117.5, rounded outwards. At 300 dpi the width would be 1750, so this also
    // shows that the rule is applied per page.
    EXPECT_EQ(pages[1].cols, 2118);  // 420 pt at 363 dpi

    PdfRenderOptions preview;
    // A fixed resolution takes the place of the rule: 595 * 150 / 72 = 1239.6 gives 1240 and 842 *
    // 150 / 72 = 1754.2 gives 1755.
    preview.fixed_dpi = 150;
    const auto small = render_all(path, preview);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small[0].size(), cv::Size(1240, 1755));
}

TEST(RenderPdfPages, LongSideIsShrunkTo8000) {
    TempDir dir;
    const std::string path = file(dir, "strip.pdf");
    // 200 x 3000 pt: 600 dpi would not apply (long side 12500 px at 300 dpi), the rule gives 192 dpi.
    tovi::test::write_test_pdf(path, {{200, 3000, "0 g 0 0 200 3000 re f"}});
    const auto pages = render_all(path);
    ASSERT_EQ(pages.size(), 1u);
    // 3000 * 192 / 72 is exactly 8000, so this page sits right on the limit and one extra pixel
    // from rounding would fail the test.
    EXPECT_LE(std::max(pages[0].cols, pages[0].rows), 8000);
}

// The long-side limit also holds when the caller sets the resolution. Fitting 14400 pt into 8000
// px means 40 dpi, and 100 * 40 / 72 = 55.6 gives the 56 px height.
TEST(RenderPdfPages, AFixedResolutionIsLoweredForAPageLongerThanTheCap) {
    TempDir dir;
    const std::string path = file(dir, "strip.pdf");
    tovi::test::write_test_pdf(path, {{14400, 100, "0 g 0 0 14400 100 re f"}});  // 30000 px long at 150 dpi
    PdfRenderOptions preview;
    preview.fixed_dpi = 150;
    const auto pages = render_all(path, preview);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), cv::Size(8000, 56));
}

TEST(RenderPdfPages, DegeneratePageBoxesNeverFail) {
    TempDir dir;
    const std::string path = file(dir, "boxes.pdf");
    // MuPDF gives a page without area its default box; a box under a pixel renders at 600 dpi.
    tovi::test::write_test_pdf(path, {{0, 842}, {0.01, 0.01}, {595, 842}});
    std::vector<int> reported;
    PdfRenderOptions options;
    // The callback receives the number of a page whose box is empty. Such a page is reported
    // instead of ending the whole run with an exception.
    options.on_empty_box = [&](int page) { reported.push_back(page); };
    const auto pages = render_all(path, options);
    // A page must be either rendered or reported. One lost silently would make the sum 2, and one
    // both rendered and reported would make it 4.
    ASSERT_EQ(pages.size() + reported.size(), 3u);
    for (const auto& page : pages) EXPECT_GT(page.cols * page.rows, 0);
}

TEST(RenderPdfPages, BadFilesFailWithAReason) {
    TempDir dir;
    const std::string good = file(dir, "good.pdf");
    tovi::test::write_test_pdf(good, {{595, 842}});
    std::string bytes;
    {
        // Reads the valid PDF whole, so that the truncated case below is a real file cut after 40
        // bytes: its start is genuine, but the cross-reference table at the end is gone.
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    write_bytes(file(dir, "random.pdf"), "\x13\x99 not a pdf at all \xff\xfe");
    write_bytes(file(dir, "truncated.pdf"), bytes.substr(0, 40));
    // The third argument encrypts the file, so it is well formed but cannot be read without the
    // password.
    tovi::test::write_test_pdf(file(dir, "locked.pdf"), {{595, 842}}, "secret");
    // missing.pdf is not written above; it covers a path that does not exist.
    for (const char* name : {"random.pdf", "truncated.pdf", "locked.pdf", "missing.pdf"}) {
        SCOPED_TRACE(name);
        try {
            render_all(file(dir, name));
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const PageSourceError& e) {
            EXPECT_NE(std::string(e.what()).find("PDF"), std::string::npos) << e.what();
        }
    }
    // A PDF without pages is not an error: the callback is simply not called.
    tovi::test::write_test_pdf(file(dir, "empty.pdf"), {});
    EXPECT_EQ(render_all(file(dir, "empty.pdf")).size(), 0u);
}

TEST(LoadPicture, ModesComeOutAsBlueGreenRedOverWhite) {
    TempDir dir;
    // A half-transparent red pixel and a fully transparent one, in several stored modes.
    QImage argb(4, 2, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before single pixels are set. The
    // pixels left untouched serve as the fully transparent ones.
    argb.fill(Qt::transparent);
    argb.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    argb.setPixelColor(1, 0, QColor(0, 0, 0, 128));
    struct Case {
        const char* name;
        QImage image;
        cv::Vec3b first, transparent;
    };
    // An indexed PNG keeps its transparency in the colour table, not in an alpha channel, so it
    // tests a different route to the white background.
    QImage palette = argb.convertToFormat(QImage::Format_Indexed8);
    QImage deep = QImage(4, 2, QImage::Format_RGBA64);
    // Opaque blue at 16 bits per channel: it must come down to 8 bits, and its last pixel is blue
    // because nothing is transparent.
    deep.fill(QColor(0, 0, 255));
    QImage grey16(4, 2, QImage::Format_Grayscale16);
    grey16.fill(QColor(128, 128, 128));
    const Case cases[] = {
        {"rgba.png", argb, {0, 0, 255}, {255, 255, 255}},
        {"palette.png", palette, {0, 0, 255}, {255, 255, 255}},
        {"deep.png", deep, {255, 0, 0}, {255, 0, 0}},
        {"grey16.png", grey16, {128, 128, 128}, {128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(dir, c.name);
        ASSERT_TRUE(c.image.save(QString::fromStdString(path)));
        const cv::Mat page = load_picture(path);
        ASSERT_EQ(page.type(), CV_8UC3);
        EXPECT_EQ(page.size(), cv::Size(4, 2));
        EXPECT_EQ(page.at<cv::Vec3b>(0, 0), c.first);
        // OpenCV takes row before column: (1, 3) is the bottom right pixel, which setPixelColor
        // did not touch.
        EXPECT_EQ(page.at<cv::Vec3b>(1, 3), c.transparent);
    }
    // Half-transparent black over white is mid grey.
    const cv::Mat page = load_picture(file(dir, "rgba.png"));
    // Uses rgba.png as saved by the loop above. Black at alpha 128 over white gives 255 * (1 - 128
    // / 255) = 127; the tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(page.at<cv::Vec3b>(0, 1)[0], 127, 2);

    // A grey picture with an alpha channel (PNG colour type 4).
    const cv::Mat la_page = load_picture(TOVI_TEST_DATA "/cleanup/grey_alpha.png");
    ASSERT_EQ(la_page.type(), CV_8UC3);
    EXPECT_EQ(la_page.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
    EXPECT_LT(la_page.at<cv::Vec3b>(0, 0)[0], 200);
}

TEST(LoadPicture, AnimatedGifGivesItsFirstFrameAndCmykJpegLoads) {
    const std::string data = TOVI_TEST_DATA "/cleanup/";
    const cv::Mat gif = load_picture(data + "two_frames.gif");
    ASSERT_FALSE(gif.empty());
    EXPECT_EQ(gif.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 255)) << "first frame is red";
    const cv::Mat cmyk = load_picture(data + "cmyk.jpg");
    ASSERT_EQ(cmyk.type(), CV_8UC3);
    ASSERT_EQ(cmyk.size(), cv::Size(8, 8));
    // #336699 in blue-green-red order, give or take the CMYK round trip.
    EXPECT_NEAR(cmyk.at<cv::Vec3b>(4, 4)[0], 0x99, 12);
    // Index 2 is red, 0x33 = 51, so 39 to 63 passes. With red and blue swapped, 153 would stand
    // here.
    EXPECT_NEAR(cmyk.at<cv::Vec3b>(4, 4)[2], 0x33, 12);
}

TEST(LoadPicture, RefusesBadBytesAndHugeHeaders) {
    TempDir dir;
    // The PNG signature is correct and the rest is not, so recognising the format by its first
    // bytes is not enough to pass.
    write_bytes(file(dir, "noise.png"), "\x89PNG\r\n\x1a\n garbage garbage");
    write_bytes(file(dir, "noise.jpg"), "definitely not a jpeg");
    // A PNG header that claims 100,000 x 100,000 pixels.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0", 29);
    // The explicit length is needed because the literal starts with a zero byte and would
    // otherwise append nothing. The header above gives 29 for the same reason: 8 bytes of
    // signature, 4 of length, 4 of type and 13 of data.
    png += std::string("\0\0\0\0", 4);  // CRC, wrong on purpose; the size is read first
    write_bytes(file(dir, "huge.png"), png);
    for (const char* name : {"noise.png", "noise.jpg", "huge.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(load_picture(file(dir, name)), PageSourceError);
    }
}

// The decision rests on the name alone; none of these files exist.
TEST(FileKind, ByLowerCasedExtension) {
    EXPECT_EQ(file_kind("a.PDF"), FileKind::pdf);
    for (const char* name : {"a.png", "b.JPG", "c.jpeg", "d.gif", "e.bmp", "f.TIFF"})
        EXPECT_EQ(file_kind(name), FileKind::picture) << name;
    // The match is exact: .tif is refused although .tiff is a picture, and "pdf" without a dot has
    // no extension.
    for (const char* name : {"a.tif", "b.webp", "noext", "pdf"}) EXPECT_EQ(file_kind(name), FileKind::other) << name;
}

TEST(LoadPreviewPages, NumbersAcrossFilesAndSkipsFailures) {
    TempDir dir;
    tovi::test::write_test_pdf(file(dir, "a.pdf"), {{595, 842}, {595, 842}});
    // cv::Mat takes rows first, so this picture is 20 wide and 30 high, as the size check below
    // expects.
    cv::imwrite(file(dir, "b.png"), cv::Mat(30, 20, CV_8UC3, cv::Scalar(1, 2, 3)));
    write_bytes(file(dir, "c.png"), "broken");
    write_bytes(file(dir, "d.txt"), "text");
    // Must exist before the call, since it collects the lines logged while it is alive.
    tovi::log::Capture log;
    const auto pages =
        load_preview_pages({file(dir, "a.pdf"), file(dir, "c.png"), file(dir, "d.txt"), file(dir, "b.png")});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].first.size(), cv::Size(1240, 1755));
    EXPECT_EQ(pages[2].first.size(), cv::Size(20, 30));
    // The numbers run on from the PDF's two pages to b.png without a gap: the broken picture and
    // the text file between them use up no number.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pages[k].second, k);
    EXPECT_TRUE(log.contains("이미지 로드 오류 (" + file(dir, "c.png") + "): ")) << log.text();
}
