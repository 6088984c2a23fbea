// Pictures: the link values, the crop arithmetic, the sources and their
// failures, asserted on the inserted picture of the saved document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "engine/render/picture_link.h"
#include "engine/services/image_host.h"
#include "platform/log/process_log.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

namespace fs = std::filesystem;

// The area is left, top, right, bottom: 20 + 200 = 220 and 50 + 100 = 150. `ur` keeps the query
// for the host's own cut, while `url` drops it to name the whole page. The given prefix replaces
// RaroDirur, and http becomes https.
TEST(PictureLink, Values) {
    const auto p = render::read_picture_link(
        u32("![](http://RaroDirur/pdf/job-3.jpg?height=100&width=200&top_left_y=50&top_left_x=20)"), "img.example");
    EXPECT_EQ(p.ur, "https://img.example/pdf/job-3.jpg?height=100&width=200&top_left_y=50&top_left_x=20");
    EXPECT_EQ(p.url, "https://img.example/pdf/job-3.jpg");
    EXPECT_EQ(p.area, (render::CropBox{20, 50, 220, 150}));
    EXPECT_EQ(p.page, "3");
    EXPECT_EQ(p.file_name, "job-3.jpg");

    // Missing values count as 0, so the box runs from 5 to 5 + 10 = 15 with no height. The page is
    // the piece after the first dash, here "b" and not "2", and reading the link does not reject
    // it.
    const auto q = render::read_picture_link(u32("![](http://h.example/a-b-2.jpg?top_left_x=5&width=10)"), "");
    EXPECT_EQ(q.area, (render::CropBox{5, 0, 15, 0}));
    EXPECT_EQ(q.page, "b");  // not a number: only the local cut fails on it
}

// In order: no opening parenthesis, no query, a size that is not a whole number, and a file name
// without the dash that precedes the page.
TEST(PictureLink, Failures) {
    for (const char* link : {"![]http://h.example/p-1.jpg?width=1", "![](http://h.example/p-1.jpg)",
                             "![](http://h.example/p-1.jpg?height=12.5)", "![](http://h.example/p1.jpg?width=3)"}) {
        EXPECT_THROW(render::read_picture_link(u32(link), ""), std::runtime_error) << link;
    }
}

// Boxes are measured at 250 dpi, so 500 dpi doubles them. At 350 dpi the factor is 1.4, and 45 *
// 1.4 falls just short of 63 in binary floating point; it is cut to 62, where rounding would give
// 63.
TEST(PictureLink, CropScaleTruncates) {
    EXPECT_EQ(render::scale_box({20, 50, 220, 150}, 500), (render::CropBox{40, 100, 440, 300}));
    EXPECT_EQ(render::scale_box({45, 0, 0, 0}, 350).left, 62);
}

// With a page width before the tilde, the size is the picture's share of it: 827 * 2100 / 1654 /
// 10 = 105 mm. When that number is absent, not whole or zero, each pixel counts as 0.1 mm, so 827
// gives 82.7; the zero case also keeps the width from being a divisor of 0.
TEST(PictureLink, PaperSize) {
    EXPECT_DOUBLE_EQ(render::paper_size(U"1654~", 827, 0, 2100).width_mm, 105.0);
    EXPECT_DOUBLE_EQ(render::paper_size(U"", 827, 300, 2100).width_mm, 82.7);
    EXPECT_DOUBLE_EQ(render::paper_size(U"1654.5~", 827, 300, 2100).height_mm, 30.0);
    EXPECT_DOUBLE_EQ(render::paper_size(U"0~", 827, 300, 2100).width_mm, 82.7);
}

// Serves local files by address; an address without a file fails the download.
class LocalHost : public ImageHost {
public:
    // Maps a full address, query included, to the local file that answers it.
    std::map<std::string, std::string> files;
    // Mutable because download() is const in the base class. Addresses are noted before the
    // lookup, so failed requests are listed too.
    mutable std::vector<std::string> asked;
    void download(const std::string& url, const std::string& path) const override {
        asked.push_back(url);
        const auto it = files.find(url);
        if (it == files.end()) throw DownloadError("HTTP 404: " + url);
        std::ofstream(path, std::ios::binary) << test::read_file(it->second);
    }
};

// The process log's error records, in order.
class LogCapture {
public:
    LogCapture() {
        // The sink holds `this`, so the object must stay where it is until the destructor has
        // removed the sink.
        id_ = log::add_sink([this](log::Level, const std::string& text) { lines.push_back(text); }, log::Level::error);
    }
    ~LogCapture() { log::remove_sink(id_); }
    std::vector<std::string> lines;

private:
    int id_;
};

// White, 400 x 300, with the top-left 200 x 150 in red (colours are in blue, green, red order). It
// is saved as PNG so that a test can tell a re-encoded JPEG from the file as received.
std::string write_page_picture(const fs::path& dir) {
    cv::Mat m(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    m(cv::Rect(0, 0, 200, 150)).setTo(cv::Scalar(0, 0, 255));
    const std::string path = (dir / "page.png").string();
    cv::imwrite(path, m);
    return path;
}

// A one-page PDF of `w` x `h` points turned by `rotate`, drawing `content`.
std::string write_one_page(const fs::path& dir, const std::string& name, int w, int h, int rotate,
                           const std::string& content) {
    // The order is fixed: entry i becomes object i + 1, and the references such as "3 0 R" count
    // on that.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "] /Rotate " +
            std::to_string(rotate) + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::ostringstream out;
    out << "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        // The offset is taken before the object is written, because the cross-reference table
        // lists where each object begins.
        offsets.push_back(static_cast<std::size_t>(out.tellp()));
        out << i + 1 << " 0 obj\n" << objs[i] << "\nendobj\n";
    }
    const auto xref = out.tellp();
    // One more than the number of objects, since the table also counts entry 0, the head of the
    // free list.
    out << "xref\n0 " << objs.size() + 1 << "\n0000000000 65535 f \n";
    for (auto o : offsets) {
        char line[32];
        // PDF readers expect each entry to be exactly 20 bytes: ten digits, five digits, the
        // letter, the blanks and the line end. Dropping the blank before the line break would
        // shift all later entries.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out << line;
    }
    out << "trailer\n<< /Size " << objs.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    const std::string path = (dir / name).string();
    // Binary mode keeps line ends as they are; translating them would make the recorded offsets
    // wrong.
    std::ofstream(path, std::ios::binary) << out.str();
    return path;
}

// A one-page PDF of 200 x 200 points, its top-left quarter filled red.
std::string write_pdf(const fs::path& dir) {
    // PDF coordinates start at the bottom left, so the square from (0, 100) to (100, 200) is the
    // top-left quarter.
    return write_one_page(dir, "source.pdf", 200, 200, 0, "1 0 0 rg 0 100 100 100 re f");
}

// The three addresses belong together: kLink is what is typed, kCrop the address asked first, and
// kPage the same without its query, asked when the crop fails. The 400 before the tilde is the
// page width that picture sizes are measured against.
const char* kLink = "![](http:400~//img.example/job-1.jpg?height=100&width=150&top_left_y=20&top_left_x=10)";
const char* kCrop = "https://img.example/job-1.jpg?height=100&width=150&top_left_y=20&top_left_x=10";
const char* kPage = "https://img.example/job-1.jpg";

// Serves pictures from local files instead of a network. No address is registered at the start, so
// each test adds just the answers it wants and all other downloads fail.
class Pictures : public TypesetFixture {
protected:
    Pictures() {
        // At 250 dpi a box keeps its numbers; tests of the local cut set another value on the
        // worker.
        options.이해d = 250;
        host = std::make_shared<LocalHost>();
        page = write_page_picture(dir.path());
        clients.images = host;
    }
    // The inserted picture decoded from the saved document.
    cv::Mat inserted(const hwp::mem::Document& doc, int n = 0) {
        const auto& pic = test::nth<hwp::mem::Picture>(doc, n);
        std::vector<unsigned char> bytes(pic.bytes.begin(), pic.bytes.end());
        return cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    std::shared_ptr<LocalHost> host;
    TempDir dir;
    std::string page;
    LogCapture logs;
};

// The host answers the crop address with the whole 400 x 300 picture, which is inserted uncut. The
// size on paper still comes from the link's box: 150 * 2100 / 400 / 10 = 78.75 mm wide and 52.5 mm
// high.
TEST_F(Pictures, CropAddressIsInsertedAtItsShareOfThePage) {
    host->files[kCrop] = page;
    type(std::string(kLink) + "뒤");
    const auto& doc = saved();
    EXPECT_EQ(test::dump(doc), "[pic:" + test::nth<hwp::mem::Picture>(doc).file_name + "] ¶ 뒤");
    const auto& pic = test::nth<hwp::mem::Picture>(doc);
    EXPECT_NEAR(pic.width_mm, 150 * 2100.0 / 400 / 10, 0.01);   // the file keeps HWP units
    EXPECT_NEAR(pic.height_mm, 100 * 2100.0 / 400 / 10, 0.01);  // the file keeps HWP units
    EXPECT_TRUE(pic.file_name.ends_with("job-1.jpg"));
    // Encoded anew (JPEG), not the received PNG bytes.
    EXPECT_EQ(pic.bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(inserted(doc).size(), cv::Size(400, 300));
    EXPECT_TRUE(logs.lines.empty());
}

// The crop address has no file and fails, so the page picture is fetched and cut here to the box's
// 150 x 100. Only the first failure is logged.
TEST_F(Pictures, PageAddressIsCutWhenTheCropFails) {
    host->files[kPage] = page;
    type(kLink);
    const cv::Mat m = inserted(saved());
    EXPECT_EQ(m.size(), cv::Size(150, 100));
    EXPECT_EQ(host->asked, (std::vector<std::string>{kCrop, kPage}));
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_TRUE(logs.lines[0].starts_with("이미지 다운로드 오류 (libcurl, ur): ")) << logs.lines[0];
}

// The log order is crop failure, page failure, final failure. The text after the link must survive
// the missing picture.
TEST_F(Pictures, NothingIsInsertedWhenBothAddressesFail) {
    type(std::string(kLink) + "뒤");
    EXPECT_EQ(body(), " ¶ 뒤");
    ASSERT_GE(logs.lines.size(), 3u);
    EXPECT_TRUE(logs.lines[1].starts_with("이미지 다운로드 오류 (libcurl, url fallback): "));
    EXPECT_EQ(logs.lines[2], "이미지 다운로드 최종 실패");
    EXPECT_EQ(worker().skipped_pieces(), 1);
}

// The download itself succeeds, so the failure shows only when the bytes are read as a picture.
TEST_F(Pictures, GarbageFromTheHostIsSkipped) {
    const std::string junk = (dir.path() / "junk.html").string();
    std::ofstream(junk) << "<html>error</html>";
    host->files[kCrop] = junk;
    type(kLink);
    EXPECT_EQ(body(), " ¶ ");
    ASSERT_FALSE(logs.lines.empty());
    EXPECT_TRUE(logs.lines[0].starts_with("이미지 처리 중 오류 발생1: ")) << logs.lines[0];
    EXPECT_EQ(worker().skipped_pieces(), 1);
}

// The box starts at x = 300 and reaches far beyond the 400 x 300 page. Clamping leaves 400 - 300 =
// 100 columns and, with the top at 0, all 300 rows.
TEST_F(Pictures, HugeBoxIsClampedToThePicture) {
    const char* link = "![](http:400~//img.example/job-1.jpg?height=99999999&width=99999999&top_left_x=300)";
    host->files[kPage] = page;
    type(link);
    EXPECT_EQ(inserted(saved()).size(), cv::Size(100, 300));
}

// Each link fails while it is being read, before any address is asked, yet each still leaves its
// paragraph break, hence three in the body.
TEST_F(Pictures, LinkFailuresInsertNothing) {
    for (const char* link : {"![](http:400~//img.example/job-1.jpg)", "![](http:400~//img.example/job1.jpg?width=5)",
                             "![](http:400~//img.example/job-1.jpg?height=12.5)"}) {
        logs.lines.clear();
        type(link);
        ASSERT_FALSE(logs.lines.empty()) << link;
        EXPECT_TRUE(logs.lines.back().starts_with("이미지 입력 중 오류 발생3: ")) << logs.lines.back();
    }
    EXPECT_TRUE(host->asked.empty());
    EXPECT_EQ(body(), " ¶  ¶  ¶ ");
}

// There is no page width before a tilde here, so 40 x 30 pixels become 4 x 3 mm.
TEST_F(Pictures, LinkWithoutWidthKeepsTheTextAfterIt) {
    host->files["https://img.example/job-1.jpg?width=40&height=30"] = page;
    type("앞![](http://img.example/job-1.jpg?width=40&height=30)뒤");
    const auto& doc = saved();
    const auto& pic = test::nth<hwp::mem::Picture>(doc);
    EXPECT_NEAR(pic.width_mm, 4.0, 0.01);   // the file keeps HWP units
    EXPECT_NEAR(pic.height_mm, 3.0, 0.01);  // the file keeps HWP units
    EXPECT_TRUE(test::dump(doc).ends_with("] ¶ 뒤"));
}

// The 200 point page is about 1389 pixels wide at 500 dpi and its red quarter about 694, so the
// whole cut lies in red. The loop at the end checks that no rendered PNG stays in the worker's
// temporary folder.
TEST_F(Pictures, LocalCutFromTheMembersPdf) {
    hwpwork& w = worker();
    w.이해 = true;
    w.이해d = 500;
    w.경로 = write_pdf(dir.path());
    // At 500 dpi the box (10, 20, 160, 120) becomes (20, 40, 320, 240).
    type(kLink);
    const cv::Mat m = inserted(saved());
    EXPECT_EQ(m.size(), cv::Size(300, 200));
    const cv::Vec3b red = m.at<cv::Vec3b>(10, 10);
    EXPECT_GT(red[2], 200);
    EXPECT_LT(red[1], 60);
    EXPECT_TRUE(host->asked.empty());
    for (const auto& e : fs::directory_iterator(w.temp_dir)) EXPECT_NE(e.path().extension(), ".png");
}

// A PDF with a page larger than 1.1 times B4, or turned so that it shows so,
// went to the OCR service redrawn onto A4: its boxes are on the A4 sheet, so
// the local cut is taken where the figure lies on that sheet.
TEST_F(Pictures, LocalCutOfARedrawnPdfIsTakenFromItsA4Sheet) {
    struct Case {
        const char* name;
        int w, h, rotate;
        const char* figure;  // a red square, in the page's own space
        const char* link;    // its box in pixels of the A4 sheet at 250 dpi
    };
    // Each box lies wholly inside its square on the sheet, so red at both corners and the centre
    // proves the place. For A3, a cut without the sheet's scaling would start at 1300 * 72 / 250 =
    // 374 points and end at 461, left of the square's 500, and come out white.
    const Case cases[] = {
        // A3: the square's sides are 500..700 and 700..900 points from the top left;
        // on the sheet at 0.7067 they are 1227..1718 and 1718..2209 pixels.
        {"A3", 842, 1191, 0, "1 0 0 rg 500 291 200 200 re f",
         "![](http:2067~//img.example/job-1.jpg?height=300&width=300&top_left_y=1800&top_left_x=1300)"},
        // An A4 page turned a quarter shows as 842 x 595; the square, 42..142 points from its
        // top and 100..200 from its left, shows at 700..800 and 100..200, and on the sheet at
        // 1718..1963 and 977..1223 pixels.
        {"turned A4", 595, 842, 90, "1 0 0 rg 100 700 100 100 re f",
         "![](http:2067~//img.example/job-1.jpg?height=180&width=180&top_left_y=1000&top_left_x=1750)"},
    };
    hwpwork& w = worker();
    w.이해 = true;
    // Differs from the 250 dpi of the boxes, so the cut must also scale by 0.4: the 300 pixel box
    // yields about 120 pixels.
    w.이해d = 100;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.경로 = write_one_page(dir.path(), std::string(c.name) + ".pdf", c.w, c.h, c.rotate, c.figure);
        type(c.link);
        // The document keeps the pictures of earlier rounds, so each round reads the next one.
        const cv::Mat m = inserted(saved(), n++);
        ASSERT_FALSE(m.empty());
        for (const cv::Point at :
             {cv::Point(2, 2), cv::Point(m.cols / 2, m.rows / 2), cv::Point(m.cols - 3, m.rows - 3)}) {
            const cv::Vec3b px = m.at<cv::Vec3b>(at);
            EXPECT_GT(px[2], 200) << at;
            EXPECT_LT(px[1], 60) << at;
        }
        EXPECT_TRUE(host->asked.empty());
        // The streamed front() is evaluated only when the check fails, that is, when there is a
        // line to show.
        EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
    }
}

// The local cut is tried first and logs its error; the picture then comes from the crop address,
// inserted whole at 400 x 300.
TEST_F(Pictures, MissingPdfFallsBackToTheDownload) {
    hwpwork& w = worker();
    w.이해 = true;
    w.경로 = (dir.path() / "gone.pdf").string();
    host->files[kCrop] = page;
    type(kLink);
    EXPECT_EQ(inserted(saved()).size(), cv::Size(400, 300));
    ASSERT_FALSE(logs.lines.empty());
    EXPECT_TRUE(logs.lines[0].starts_with("이미지 처리 중 오류 발생2: ")) << logs.lines[0];
}

// An unset path and an empty one both count as no PDF: the download is used at once and, unlike
// with a missing file, no error is logged.
TEST_F(Pictures, LocalChoiceWithoutAPathDownloads) {
    hwpwork& w = worker();
    w.이해 = true;
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>("")}) {
        w.경로 = path;
        host->files[kCrop] = page;
        type(kLink);
    }
    EXPECT_EQ(host->asked, (std::vector<std::string>{kCrop, kCrop}));
    EXPECT_TRUE(logs.lines.empty());
}

// The link names page 7 of a one-page PDF, so the file opens but the page cannot be cut from it.
TEST_F(Pictures, PageBeyondTheDocumentFallsBackToTheDownload) {
    hwpwork& w = worker();
    w.이해 = true;
    w.경로 = write_pdf(dir.path());
    host->files["https://img.example/job-7.jpg?width=10&height=10"] = page;
    type("![](http:400~//img.example/job-7.jpg?width=10&height=10)");
    EXPECT_EQ(inserted(saved()).size(), cv::Size(400, 300));
    ASSERT_FALSE(logs.lines.empty());
    EXPECT_TRUE(logs.lines[0].starts_with("이미지 처리 중 오류 발생2: ")) << logs.lines[0];
}

// The path leads to no file, so opening it would log an error as in
// MissingPdfFallsBackToTheDownload; the empty log shows that it was not tried.
TEST_F(Pictures, WithoutLocalChoiceThePdfIsNeverOpened) {
    hwpwork& w = worker();
    w.경로 = (dir.path() / "gone.pdf").string();
    host->files[kCrop] = page;
    type(kLink);
    EXPECT_EQ(inserted(saved()).size(), cv::Size(400, 300));
    EXPECT_TRUE(logs.lines.empty());
}

}  // namespace
}  // namespace tovi::test
