// The streamed picture PDF: what readers find in it, its cross-reference
// table, cutting pages off again, and failures.

#include "app/cleanup/pdf_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;

namespace {

// One channel gives a grey JPEG. The same arguments give the same bytes, which lets a test encode
// again and compare with what the PDF holds.
EncodedPage jpeg(int w, int h, int channels = 3) {
    cv::Mat picture(h, w, CV_8UC(channels), cv::Scalar::all(90));
    EncodedPage page;
    cv::imencode(".jpg", picture, page.jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    page.width = w;
    page.height = h;
    return page;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every in-use entry of the cross-reference table points at its "N 0 obj",
// and startxref at the table.
void expect_exact_offsets(const std::string& pdf) {
    // Searches from the end, because a reader uses the last startxref. The marker is 10 characters
    // long, hence the + 10 below.
    const auto startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const long long xref = std::stoll(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(static_cast<size_t>(xref), 5, "xref\n"), 0);
    std::istringstream table(pdf.substr(static_cast<size_t>(xref) + 5));
    int first = -1, count = -1;
    table >> first >> count;
    // The table must start at object 0, since the loop uses k as the object number.
    ASSERT_EQ(first, 0);
    for (int k = 0; k < count; ++k) {
        std::string offset, generation, kind;
        table >> offset >> generation >> kind;
        // Free entries, marked "f", point at no object.
        if (kind != "n") continue;
        const std::string head = std::to_string(k) + " 0 obj";
        EXPECT_EQ(pdf.compare(std::stoull(offset), head.size(), head), 0) << "object " << k;
    }
}

// The members initialise in this order, and path needs dir. The destructor body closes the
// descriptor before dir is destroyed.
struct StreamFile {
    tovi::test::TempDir dir;
    std::string path = (dir.path() / "out.pdf").string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ~StreamFile() { ::close(fd); }
};

}  // namespace

TEST(JpegPdfStream, PagesAsReadersSeeThem) {
    StreamFile f;
    JpegPdfStream pdf(f.fd);
    pdf.add_page(jpeg(3000, 2000));
    pdf.add_page(jpeg(500, 500, 1));
    pdf.finish();
    const std::string bytes = contents(f.path);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(bytes.rfind("%PDF-1.4\n", 0), 0u);
    expect_exact_offsets(bytes);

    const auto pages = tovi::test::read_test_pdf(f.path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].media_width, 842);
    EXPECT_EQ(pages[0].media_height, 595);
    EXPECT_EQ(pages[0].image_width, 3000);
    EXPECT_EQ(pages[0].image_filter, "DCTDecode");
    EXPECT_EQ(pages[0].image_bytes, jpeg(3000, 2000).jpeg) << "the JPEG is kept as encoded";
    // The picture is fitted to the page width: 842 * 2000 / 3000 = 561.33. The remaining height is
    // split evenly, (595 - 561.33) / 2 = 16.83.
    EXPECT_NEAR(pages[0].cm_height, 561.33, 0.01);
    EXPECT_NEAR(pages[0].cm_y, 16.83, 0.01);
    EXPECT_EQ(pages[1].media_height, 842);
    // A square picture gets a portrait page: 595 wide and high, with (842 - 595) / 2 = 123.5 below
    // it.
    EXPECT_NEAR(pages[1].cm_y, 123.5, 0.01);
    EXPECT_NE(bytes.find("/ColorSpace /DeviceGray"), std::string::npos) << "a grey JPEG stays grey";
    EXPECT_EQ(tovi::test::decoded_image(pages[1]).cols, 500);
}

TEST(JpegPdfStream, RewindCutsThePagesAddedSince) {
    StreamFile f;
    JpegPdfStream pdf(f.fd);
    pdf.add_page(jpeg(100, 200));
    // Taken after the first page, so rewinding must keep that page and drop the two that follow.
    const JpegPdfStream::Mark mark = pdf.mark();
    pdf.add_page(jpeg(300, 100));
    pdf.add_page(jpeg(300, 100));
    pdf.rewind(mark);
    EXPECT_EQ(pdf.page_count(), 1);
    pdf.add_page(jpeg(120, 120));
    pdf.finish();
    // Offsets remembered from the dropped pages would now point into other data, which this check
    // would catch.
    expect_exact_offsets(contents(f.path));
    const auto pages = tovi::test::read_test_pdf(f.path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].image_width, 100);
    EXPECT_EQ(pages[1].image_width, 120);
}

TEST(JpegPdfStream, FailuresThrow) {
    StreamFile f;
    JpegPdfStream pdf(f.fd);
    // The bytes are a valid picture but not a JPEG, and the stream embeds its input without
    // encoding it again.
    EncodedPage png;
    cv::imencode(".png", cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(0)), png.jpeg);
    EXPECT_THROW(pdf.add_page(png), PdfWriteError);
    EXPECT_THROW(pdf.add_page(EncodedPage{}), PdfWriteError);

    // A full disk.
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens normally and refuses writes. Creating the stream must succeed; the error has
    // to come from add_page, not wait for finish.
    JpegPdfStream on_full(full);
    EXPECT_THROW(on_full.add_page(jpeg(40, 40)), PdfWriteError);
    ::close(full);
}
