/*
 * Checks picture reading, writing and JPEG encoding, with OpenCV as a second codec to compare
 * against. Pixels leave through write_picture or encode_jpeg and return through read_picture or
 * cv::imread. The two sides differ in conventions: OpenCV holds blue, green, red and its at()
 * takes the row first, while px() takes x first and samples are red, green, blue unless another
 * order is asked for.
 */
#include "engine/pdf/picture_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "engine/pdf/pdf_error.h"
#include "tests/support/test_env.h"

namespace tovi::pdf {
namespace {

// 40 x 20: the left half red, the right half blue.
Pixels two_colours() {
    Pixels p;
    p.width = 40;
    p.height = 20;
    // resize() fills with zeros, so the green channel, which the loop does not write, is 0.
    p.samples.resize(p.stride() * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            unsigned char* s = p.samples.data() + p.stride() * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
            s[0] = x < 20 ? 255 : 0;
            s[2] = x < 20 ? 0 : 255;
        }
    return p;
}

// The pointer leads into p.samples, so it is good only while p lives and keeps its size. Channels
// come in p's own order, and x and y are not checked.
const unsigned char* px(const Pixels& p, int x, int y) {
    return p.samples.data() + p.stride() * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
}

TEST(PictureIo, WritesWhatTheExtensionNamesAndReadsItBack) {
    test::TempDir dir;
    const Pixels colours = two_colours();
    // The second name also covers an extension in capitals.
    for (const char* name : {"a.jpg", "b.JPEG", "c.png"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir.path() / name).string();
        write_picture(path, view_of(colours));
        const cv::Mat seen = cv::imread(path, cv::IMREAD_COLOR);  // an independent reader
        ASSERT_EQ(seen.size(), cv::Size(40, 20));
        // Row 10, column 5 lies in the red half. The limit is 200 and not 255 because JPEG does
        // not keep samples exactly.
        EXPECT_GT(seen.at<cv::Vec3b>(10, 5)[2], 200);   // red, as blue-green-red
        EXPECT_GT(seen.at<cv::Vec3b>(10, 35)[0], 200);  // blue
        const Pixels back = read_picture(path, Order::bgr);
        EXPECT_EQ(back.width, 40);
        // Read as bgr, red must be the third sample and the first one low.
        EXPECT_GT(px(back, 5, 10)[2], 200);
        EXPECT_LT(px(back, 5, 10)[0], 60);
    }
    const Pixels png = read_picture((dir.path() / "c.png").string());
    EXPECT_EQ(png.samples, colours.samples);  // PNG keeps every sample
    try {
        write_picture((dir.path() / "d.gif").string(), view_of(colours));
        ADD_FAILURE() << "written";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::outside_input);
    }
}

TEST(PictureIo, JpegAsTheOldEncoderWroteIt) {
    // Same libjpeg settings as the encoder it replaces: byte for byte.
    const Pixels colours = two_colours();
    cv::Mat bgr(20, 40, CV_8UC3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            bgr.at<cv::Vec3b>(y, x) = {px(colours, x, y)[2], px(colours, x, y)[1], px(colours, x, y)[0]};
    std::vector<unsigned char> theirs;
    ASSERT_TRUE(cv::imencode(".jpg", bgr, theirs, {cv::IMWRITE_JPEG_QUALITY, 75}));
    EXPECT_EQ(encode_jpeg(view_of(colours), 75), theirs);
    // The same picture handed over in blue-green-red must give the same bytes, so the encoder has
    // to heed the order and row step of the view.
    EXPECT_EQ(encode_jpeg({bgr.data, 40, 20, bgr.step[0], Order::bgr}, 75), theirs);
}

TEST(PictureIo, TransparencyLiesOverWhite) {
    test::TempDir dir;
    // Scalars here are blue, green, red, alpha. The next line makes columns 0 to 4 opaque and
    // leaves 5 to 9 clear.
    cv::Mat rgba(10, 10, CV_8UC4, cv::Scalar(0, 0, 255, 0));  // red, wholly transparent
    rgba(cv::Rect(0, 0, 5, 10)).setTo(cv::Scalar(0, 0, 255, 255));
    const std::string path = (dir.path() / "clear.png").string();
    ASSERT_TRUE(cv::imwrite(path, rgba));
    const Pixels p = read_picture(path);
    EXPECT_EQ(px(p, 2, 2)[0], 255);
    EXPECT_EQ(px(p, 2, 2)[1], 0);
    // The stored colour has no green, so a reader that merely dropped alpha would give 0 here;
    // laid over white it is 255.
    EXPECT_EQ(px(p, 8, 2)[1], 255);  // white where nothing covers
    EXPECT_EQ(px(p, 8, 2)[2], 255);
}

TEST(PictureIo, ExifOrientationTurnsThePicture) {
    // A JPEG whose Exif orientation 6 says: turn a quarter clockwise to show it.
    std::vector<unsigned char> jpeg = encode_jpeg(view_of(two_colours()), 90);
    // The length 0x0022 is 34: the 36 bytes listed less the two of the marker. Adding or removing
    // bytes means changing it too.
    const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                  0,    1,    0x01, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,    0, 0, 0, 0};
    // A JPEG opens with a two-byte start marker, and the segment goes right behind it.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    test::TempDir dir;
    const std::string path = (dir.path() / "turned.jpg").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    const Pixels p = read_picture(path);
    // The quarter turn makes 20 x 40 out of 40 x 20. This is asserted because px() at y = 35 would
    // lie outside an unturned picture.
    ASSERT_EQ(p.width, 20);
    ASSERT_EQ(p.height, 40);
    EXPECT_GT(px(p, 10, 5)[0], 200);   // the red left half is on top now
    EXPECT_GT(px(p, 10, 35)[2], 200);  // the blue right half below
}

TEST(PictureIo, ReadingFailuresSayWhichKind) {
    test::TempDir dir;
    const std::string junk = (dir.path() / "junk.jpg").string();
    std::ofstream(junk) << "no picture";
    struct Case {
        std::string path;
        ErrorKind kind;
    };
    // A file that is not there counts as file_system; one that opens but holds no picture counts
    // as outside_input.
    for (const Case& c :
         {Case{(dir.path() / "missing.jpg").string(), ErrorKind::file_system}, Case{junk, ErrorKind::outside_input}}) {
        SCOPED_TRACE(c.path);
        try {
            read_picture(c.path);
            ADD_FAILURE() << "read";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_TRUE(std::string(e.what()).starts_with("그림을 읽을 수 없습니다: " + c.path)) << e.what();
        }
    }
}

}  // namespace
}  // namespace tovi::pdf
