// Clean-up outputs never go through a link planted in the output folder,
// and partial outputs that a killed run left there go at the next run.

#include "app/cleanup/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "app/cleanup/pdf_stream.h"
#include "tests/support/cleanup_worker.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace tovi::cleanup;
using tovi::test::entry_names;
using tovi::test::read_file;
using tovi::test::run_worker;
using tovi::test::TempDir;

namespace {

// Runs the clean-up worker on a small PNG and checks what is left in the output folder afterwards.
// Folders builds a fresh input, an output folder and a separate outside folder for each case. One
// test occupies the first output names with a file and a symbolic link; the other leaves partial
// files from killed child processes beside one that is still being written. Both judge the result
// by the exact list of folder entries.
const QMap<int, bool> kSeparate{{24, false}, {25, false}, {26, false}, {27, false}};

struct Folders {
    TempDir dir, outside;
    fs::path in() const { return dir.path() / "in.png"; }
    fs::path out() const { return dir.path() / "util" / "토비토비유틸"; }
    QString out_q() const { return QString::fromStdString(out().string()); }
    Folders() {
        // The output folder has to exist before the run, because the tests place files and links
        // in it first.
        fs::create_directories(out());
        // cv::Mat takes rows first, so the picture is 30 pixels wide and 40 high; the width of 30
        // later identifies the PDF made from it.
        cv::imwrite(in().string(), cv::Mat(40, 30, CV_8UC3, cv::Scalar(255, 255, 255)));
    }
    WorkerContext context() const {
        WorkerContext c;
        c.utility_folder = QString::fromStdString((dir.path() / "util").string());
        // A fixed clock gives every run the same time.
        c.clock = [] { return QDateTime(QDate(2025, 3, 1), QTime(14, 25, 30)); };
        return c;
    }
};

}  // namespace

TEST(CleanupOutput, APlantedLinkIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool target_exists;
    };
    // A dangling link is the harder case: fs::exists() follows links and reports false, so its
    // name looks free although an entry is there.
    for (const Case c : {Case{"dangling link", false}, Case{"link to a file", true}}) {
        SCOPED_TRACE(c.what);
        Folders f;
        const fs::path target = f.outside.path() / "target.pdf";
        if (c.target_exists) std::ofstream(target) << "not yours";
        // The earlier file takes the plain name and the link takes "(2)", which leaves "(3)" as
        // the first free name for the new output.
        std::ofstream(f.out() / "처리완료_in.pdf") << "earlier";
        fs::create_symlink(target, f.out() / "처리완료_in (2).pdf");

        const auto run = run_worker({f.in().string()}, kSeparate, f.context());
        ASSERT_EQ(run.finished.size(), 1u);
        EXPECT_TRUE(run.finished[0].first) << run.finished[0].second;
        EXPECT_EQ(entry_names(f.out()),
                  (std::vector<std::string>{"처리완료_in (2).pdf", "처리완료_in (3).pdf", "처리완료_in.pdf"}));
        EXPECT_TRUE(fs::is_symlink(f.out() / "처리완료_in (2).pdf"));
        // For the dangling link this shows that no file was created at its target.
        EXPECT_EQ(fs::exists(target), c.target_exists);
        if (c.target_exists) {
            EXPECT_EQ(read_file(target), "not yours");
        }
        EXPECT_EQ(read_file(f.out() / "처리완료_in.pdf"), "earlier");
        EXPECT_EQ(tovi::test::read_test_pdf((f.out() / "처리완료_in (3).pdf").string())[0].image_width, 30);
    }
}

TEST(CleanupOutput, PartialOutputsOfKilledRunsGoAtTheNextRun) {
    Folders f;
    // Encoded once before forking, so the children spend their time writing pages.
    const EncodedPage page = encode_page(cv::Mat(2000, 1500, CV_8UC3, cv::Scalar(40, 90, 200)));
    // Runs killed while they write their PDF.
    for (int i = 0; i < 5; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Created before the byte is sent, so once the parent's read() returns, the partial
            // output is there to be left behind.
            OutputFile out(f.out_q());
            (void)!::write(ready[1], "x", 1);
            JpegPdfStream pdf(out.fd());
            // Never returns, so the child cannot run on into the rest of the test; SIGKILL ends it
            // without running destructors, and the partial file stays.
            for (;;) pdf.add_page(page);
        }
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::usleep(static_cast<useconds_t>(5000 * i));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // One partial file per killed child, which proves there is something to clear before the
    // worker runs.
    ASSERT_EQ(entry_names(f.out()).size(), 5u);
    // A run of another window, still writing.
    std::optional<OutputFile> live(std::in_place, f.out_q());

    const auto run = run_worker({f.in().string()}, kSeparate, f.context());
    ASSERT_EQ(run.finished.size(), 1u);
    const auto left = entry_names(f.out());
    // Five partial files are gone; the live one and the new result remain.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1], "처리완료_in.pdf");
    EXPECT_TRUE(fs::exists(f.out() / left[0])) << "the live run's file stays";
    // Publishing still works after the other run's clearing, and the temporary entry is replaced
    // by the final name.
    live->publish(QStringLiteral("live.pdf"));
    EXPECT_EQ(entry_names(f.out()), (std::vector<std::string>{"live.pdf", "처리완료_in.pdf"}));
}
