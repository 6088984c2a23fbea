// The clean-up worker headless: progress, page numbering, the four handwriting
// cases, output names, outcomes, stops and failures, with the written PDFs read
// back through MuPDF.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/log/process_log.h"
#include "tests/support/cleanup_worker.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/test_env.h"

using namespace tovi::cleanup;
using tovi::test::files_in;
using tovi::test::PdfPageInput;
using tovi::test::run_worker;
using tovi::test::TempDir;

namespace {

const QMap<int, bool> kNone{{24, false}, {25, false}, {26, false}, {27, false}};

QMap<int, bool> with(std::initializer_list<int> ticked) {
    QMap<int, bool> o = kNone;
    for (int k : ticked) o[k] = true;
    return o;
}

struct Folder {
    TempDir dir;
    std::string in(const std::string& name) const { return (dir.path() / "in" / name).string(); }
    QString util() const { return QString::fromStdString((dir.path() / "util").string()); }
    QString out() const { return util() + "/토비토비유틸"; }
    std::string out(const std::string& name) const {
        return (out() + "/" + QString::fromStdString(name)).toStdString();
    }
    Folder() { std::filesystem::create_directories(dir.path() / "in"); }
};

WorkerContext context(const Folder& f, std::function<Detection(const cv::Mat&)> detect = {}) {
    WorkerContext c;
    c.utility_folder = f.util();
    c.clock = [] { return QDateTime(QDate(2025, 3, 1), QTime(14, 25, 30)); };
    c.detect = detect ? std::move(detect) : [](const cv::Mat&) {
        ADD_FAILURE() << "no detection expected";
        return Detection{};
    };
    return c;
}

void picture(const std::string& path, int w, int h, cv::Scalar colour = {255, 255, 255}) {
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(h, w, CV_8UC3, colour)));
}

// A page with a black ink patch where a block at (100, 100) of 50 x 20 lies.
void inked(const std::string& path) {
    cv::Mat page(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    page(cv::Rect(105, 105, 40, 10)).setTo(cv::Scalar(0, 0, 0));
    ASSERT_TRUE(cv::imwrite(path, page));
}

// Mean grey value of the ink patch on the written page.
double patch_grey(const std::string& pdf) {
    const auto pages = tovi::test::read_test_pdf(pdf);
    if (pages.empty()) return -1;
    cv::Mat image = tovi::test::decoded_image(pages[0]), grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return cv::mean(grey(cv::Rect(107, 107, 36, 6)))[0];
}

}  // namespace

TEST(FileProcessWorker, ProgressBeforeEachFileAndSuccess) {
    Folder f;
    for (const char* name : {"a.png", "b.png", "c.png"}) picture(f.in(name), 40, 60);
    const auto run = run_worker({f.in("a.png"), f.in("b.png"), f.in("c.png")}, kNone, context(f));
    ASSERT_EQ(run.progress.size(), 3u);
    EXPECT_EQ(run.progress[0], (std::pair<int, std::string>{33, "a.png 처리 중..."}));
    EXPECT_EQ(run.progress[1].first, 66);
    EXPECT_EQ(run.progress[2].first, 100);
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(run.thread_ended);
    EXPECT_EQ(run.finished[0],
              (std::pair<bool, std::string>{true, "총 3개 파일 처리 완료\n저장 위치: " + f.out().toStdString()}));
    EXPECT_EQ(files_in(f.out()), (std::vector<std::string>{"처리완료_a.pdf", "처리완료_b.pdf", "처리완료_c.pdf"}));
}

TEST(FileProcessWorker, PageNumbersRunAcrossFilesForRotations) {
    Folder f;
    tovi::test::write_test_pdf(f.in("a.pdf"), {{200, 300}, {200, 300}, {200, 300}});
    tovi::test::write_test_pdf(f.in("b.pdf"), {{200, 300}, {200, 300}});
    const auto run = run_worker({f.in("a.pdf"), f.in("b.pdf")}, kNone, context(f), [](FileProcessWorker& w) {
        w.set_rotation_angles({{0, 90}, {3, 270}});
    });
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_TRUE(run.finished[0].first) << run.finished[0].second;
    const auto a = tovi::test::read_test_pdf(f.out("처리완료_a.pdf"));
    const auto b = tovi::test::read_test_pdf(f.out("처리완료_b.pdf"));
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    // 200 x 300 pt at 600 dpi is 1666 x 2500 px; turned pages lie on landscape A4.
    EXPECT_EQ(a[0].media_width, 842);
    EXPECT_EQ(a[0].image_width, 2500);
    EXPECT_EQ(a[1].media_width, 595);
    EXPECT_EQ(b[0].media_width, 842) << "the second file's first page is page 3";
    EXPECT_EQ(b[0].image_width, 2501) << "a 270-degree turn rounds up one pixel";
    EXPECT_EQ(b[1].media_width, 595);
}

TEST(FileProcessWorker, MergedFileNameAndPlacementOfPictures) {
    Folder f;
    picture(f.in("wide.png"), 3000, 2000);
    picture(f.in("square.jpg"), 500, 500);
    tovi::test::write_test_pdf(f.in("doc.pdf"), {{595, 842}});
    const auto run = run_worker({f.in("wide.png"), f.in("square.jpg"), f.in("doc.pdf")}, with({27}), context(f));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_TRUE(run.finished[0].first);
    const std::string name = "통합_3개_원본_20250301_142530.pdf";
    ASSERT_EQ(files_in(f.out()), std::vector<std::string>{name});
    const auto pages = tovi::test::read_test_pdf(f.out(name));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].media_width, 842);
    EXPECT_EQ(pages[0].media_height, 595);
    EXPECT_EQ(pages[0].image_width, 3000);
    EXPECT_EQ(pages[0].image_height, 2000);
    EXPECT_EQ(pages[0].image_filter, "DCTDecode");
    EXPECT_EQ(pages[0].images, 1);
    EXPECT_NEAR(pages[0].cm_width, 842, 0.01);
    EXPECT_NEAR(pages[0].cm_height, 561.33, 0.01);
    EXPECT_NEAR(pages[0].cm_x, 0, 0.01);
    EXPECT_NEAR(pages[0].cm_y, 16.83, 0.01);  // top 16.83 from the top is 16.83 from the bottom
    EXPECT_EQ(pages[1].media_height, 842);
    EXPECT_NEAR(pages[1].cm_width, 595, 0.01);
    EXPECT_NEAR(pages[1].cm_y, 123.5, 0.01);
    EXPECT_EQ(pages[2].image_width, 2480);
    EXPECT_EQ(pages[2].image_filter, "DCTDecode");
}

TEST(FileProcessWorker, MergedNameListsTheRemovalsInTheirOrder) {
    Folder f;
    const QList<QPair<QString, QString>> files = {{"a.png", "x"}, {"b.png", "y"}, {"c.png", "z"}};
    struct Case {
        QMap<int, bool> options;
        const char* name;
    } cases[] = {{with({25, 26, 27}), "통합_3개_빨강제거+손글씨제거_20250301_142530.pdf"},
                 {with({24, 25, 26}), "통합_3개_빨강제거+음영제거+손글씨제거_20250301_142530.pdf"},
                 {with({24}), "통합_3개_음영제거_20250301_142530.pdf"}};
    for (const auto& c : cases) {
        FileProcessWorker w(files, c.options, context(f));
        EXPECT_EQ(w.generate_merged_filename().toStdString(), c.name);
    }
}

TEST(FileProcessWorker, SameStemsAndExistingOutputsGetTheNextFreeName) {
    Folder f;
    picture(f.in("a.png"), 30, 40);
    tovi::test::write_test_pdf(f.in("a.pdf"), {{595, 842}});
    QDir().mkpath(f.out());
    std::ofstream(f.out("처리완료_a.pdf")) << "held by a viewer";
    const auto run = run_worker({f.in("a.pdf"), f.in("a.png")}, kNone, context(f));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_TRUE(run.finished[0].first);
    EXPECT_EQ(files_in(f.out()),
              (std::vector<std::string>{"처리완료_a (2).pdf", "처리완료_a (3).pdf", "처리완료_a.pdf"}));
    EXPECT_EQ(tovi::test::read_lines(f.out("처리완료_a.pdf")), std::vector<std::string>{"held by a viewer"});
    EXPECT_EQ(tovi::test::read_test_pdf(f.out("처리완료_a (2).pdf"))[0].image_width, 2480);
    EXPECT_EQ(tovi::test::read_test_pdf(f.out("처리완료_a (3).pdf"))[0].image_width, 30);

    // A merged file of the same second gets the next free name as well.
    for (int k = 0; k < 2; ++k) run_worker({f.in("a.png")}, with({27}), context(f));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(f.out("통합_1개_원본_20250301_142530.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(f.out("통합_1개_원본_20250301_142530 (2).pdf"))));
}

TEST(FileProcessWorker, OutcomeWithSomeFailures) {
    Folder f;
    std::vector<std::string> paths;
    for (int k = 0; k < 8; ++k) {
        const std::string name = "f" + std::to_string(k) + (k < 2 ? ".png" : ".txt");
        if (k < 2)
            picture(f.in(name), 20, 20);
        else
            std::ofstream(f.in(name)) << "text";
        paths.push_back(f.in(name));
    }
    tovi::log::Capture log;
    const auto run = run_worker(paths, kNone, context(f));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_FALSE(run.finished[0].first);
    EXPECT_EQ(run.finished[0].second,
              "총 8개 중 2개 파일 처리 완료\n실패: 6개\n저장 위치: " + f.out().toStdString() +
                  "\n\n실패한 파일:\n- f2.txt\n- f3.txt\n- f4.txt\n- f5.txt\n- f6.txt\n... 외 1개");
    EXPECT_TRUE(log.contains("지원하지 않는 파일 형식: f2.txt"));
    for (const auto& p : run.progress) EXPECT_EQ(p.second.find("❌"), std::string::npos) << p.second;
}

TEST(FileProcessWorker, OutcomeWhenEveryFileFails) {
    Folder f;
    std::ofstream(f.in("bad.png")) << "not a picture";
    std::ofstream(f.in("bad.pdf")) << "not a pdf";
    tovi::log::Capture log;
    const auto run = run_worker({f.in("bad.png"), f.in("bad.pdf")}, kNone, context(f));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_EQ(run.finished[0],
              (std::pair<bool, std::string>{false, "모든 파일 처리 실패 (2개)\n\n실패한 파일:\n- bad.png\n- bad.pdf"}));
    EXPECT_TRUE(log.contains("이미지 로드 실패 (" + f.in("bad.png") + "): ")) << log.text();
    EXPECT_TRUE(log.contains("파일 처리 오류 (bad.pdf): ")) << log.text();
    ASSERT_EQ(run.progress.size(), 3u);
    EXPECT_EQ(run.progress[2].second.rfind("❌ bad.pdf 처리 실패: ", 0), 0u) << run.progress[2].second;
    EXPECT_TRUE(files_in(f.out()).empty());
}

TEST(FileProcessWorker, StopBeforeTheLastFileWritesNothingDuringItWritesAll) {
    struct Case {
        std::string stop_at;
        bool writes;
        QMap<int, bool> options;
        size_t outputs;
    } cases[] = {{"a.png 처리 중...", false, with({27}), 0},
                 {"b.png 처리 중...", true, with({27}), 1},
                 {"a.png 처리 중...", false, kNone, 0},
                 {"b.png 처리 중...", true, kNone, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop_at + (c.options[27] ? " merged" : " separate"));
        Folder f;
        picture(f.in("a.png"), 20, 20);
        picture(f.in("b.png"), 20, 20);
        const auto run = run_worker({f.in("a.png"), f.in("b.png")}, c.options, context(f), {},
                                    [&](FileProcessWorker& w, int, const std::string& message) {
                                        if (message == c.stop_at) w.stop();
                                    });
        ASSERT_EQ(run.finished.size(), 1u);
        EXPECT_TRUE(run.errors.empty());
        if (c.writes) {
            EXPECT_TRUE(run.finished[0].first);
            EXPECT_EQ(files_in(f.out()).size(), c.outputs);
        } else {
            EXPECT_EQ(run.finished[0], (std::pair<bool, std::string>{false, "작업이 중단되었습니다."}));
            EXPECT_TRUE(files_in(f.out()).empty());
            EXPECT_EQ(run.progress.size(), 1u);
        }
    }
}

TEST(FileProcessWorker, OutputFolderProblemsStopTheRunBeforeTheFirstFile) {
    Folder f;
    picture(f.in("a.png"), 20, 20);
    std::ofstream((f.dir.path() / "plain_file").string()) << "x";
    struct Case {
        QString folder;
        std::string error;
    } cases[] = {
        {"", "파일 처리 중 오류 발생: 유틸 폴더가 설정되지 않았습니다"},
        {QString::fromStdString((f.dir.path() / "plain_file").string()),
         "파일 처리 중 오류 발생: 출력 폴더를 만들 수 없습니다: " + (f.dir.path() / "plain_file").string() +
             "/토비토비유틸"},
    };
    for (const auto& c : cases) {
        WorkerContext ctx = context(f);
        ctx.utility_folder = c.folder;
        const auto run = run_worker({f.in("a.png")}, kNone, ctx);
        EXPECT_EQ(run.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(run.finished.empty());
        EXPECT_TRUE(run.progress.empty());
    }
    // The folder is made when missing.
    const auto run = run_worker({f.in("a.png")}, kNone, context(f));
    EXPECT_TRUE(QFileInfo(f.out()).isDir());
    ASSERT_EQ(run.finished.size(), 1u);
}

TEST(FileProcessWorker, UnsavedPdfIsAnErrorNotASuccess) {
    Folder f;
    // The input name fits a file system entry; "처리완료_" + it does not.
    const std::string name = std::string(240, 'n') + ".png";
    picture(f.in(name), 20, 20);
    picture(f.in("ok.png"), 20, 20);
    tovi::log::Capture log;
    const auto run = run_worker({f.in(name), f.in("ok.png")}, kNone, context(f));
    EXPECT_TRUE(run.finished.empty());
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], "파일 처리 중 오류 발생: PDF 저장 실패: " + f.out().toStdString() + "/처리완료_" +
                                 std::string(240, 'n') + ".pdf");
    EXPECT_TRUE(log.contains("PDF 저장 오류: "));
    EXPECT_EQ(files_in(f.out()), std::vector<std::string>{"처리완료_ok.pdf"}) << "no temporary file is left";
}

TEST(FileProcessWorker, RedAndShadingStepsUseEachPagesSetting) {
    Folder f;
    // Grey 220 paper with a pure red patch: page 0 keeps it black, page 1 removes it; shading whitens page 1 only.
    for (const char* name : {"p0.png", "p1.png"}) {
        cv::Mat page(100, 100, CV_8UC3, cv::Scalar(220, 220, 220));
        page(cv::Rect(40, 40, 20, 20)).setTo(cv::Scalar(0, 0, 255));
        ASSERT_TRUE(cv::imwrite(f.in(name), page));
    }
    tovi::log::Capture log;
    const auto run = run_worker({f.in("p0.png"), f.in("p1.png")}, with({24, 25}), context(f), [](FileProcessWorker& w) {
        w.set_red_config(RedConfig{{{1, 70}}, 90});
        w.set_shading_config(ShadingConfig{{{0, 230}}, 210});
    });
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_TRUE(run.finished[0].first);
    EXPECT_TRUE(log.contains("빨강 제거 자동 처리 (페이지별 설정): 1개 페이지 설정"));
    EXPECT_TRUE(log.contains("음영 제거 자동 처리 (페이지별 설정): 1개 페이지 설정"));
    auto grey_at = [&](const std::string& pdf, int x, int y) {
        cv::Mat image = tovi::test::decoded_image(tovi::test::read_test_pdf(f.out(pdf))[0]), grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        return static_cast<int>(grey.at<uchar>(y, x));
    };
    EXPECT_LT(grey_at("처리완료_p0.pdf", 50, 50), 20);
    EXPECT_NEAR(grey_at("처리완료_p0.pdf", 10, 10), 220, 4) << "230 keeps grey 220 paper";
    EXPECT_GT(grey_at("처리완료_p1.pdf", 50, 50), 245);
    EXPECT_GT(grey_at("처리완료_p1.pdf", 10, 10), 245);
}

TEST(FileProcessWorker, HandwritingCasesAToD) {
    const TextBlock block{0, 100, 100, 50, 20, 0.5};
    struct Case {
        const char* name;
        std::function<void(HandwritingConfig&)> record;  // nullptr: no record at all
        std::optional<Detection> detection;              // what a fresh detection finds
        bool removed;
        bool warned;
    } cases[] = {
        {"A stored and chosen",
         [&](HandwritingConfig& c) {
             c.detected_blocks_cache[0] = {{0, 100, 100, 50, 20, 0.99}};
             c.removal_states[0] = {0};
         },
         std::nullopt, true, false},
        {"A scaled from a half-size preview",
         [&](HandwritingConfig& c) {
             c.detected_blocks_cache[0] = {{0, 50, 50, 25, 10, 0.99}};
             c.page_image_sizes[0] = {150, 200};
             c.removal_states[0] = {0};
         },
         std::nullopt, true, false},
        {"B chosen without stored blocks", [&](HandwritingConfig& c) { c.removal_states[0] = {0}; }, std::nullopt,
         false, true},
        {"C below the default threshold", [&](HandwritingConfig& c) { c.detected_blocks_cache[0] = {block}; },
         std::nullopt, true, false},
        {"C emptied selection goes by the rule",
         [&](HandwritingConfig& c) {
             c.detected_blocks_cache[0] = {block};
             c.removal_states[0] = {};
         },
         std::nullopt, true, false},
        {"C the page's own threshold",
         [&](HandwritingConfig& c) {
             c.detected_blocks_cache[0] = {block};
             c.page_confidence_thresholds[0] = 0.4;
         },
         std::nullopt, false, false},
        {"C record threshold",
         [&](HandwritingConfig& c) {
             c.detected_blocks_cache[0] = {block};
             c.default_confidence_threshold = 0.5;
         },
         std::nullopt, false, false},
        {"D fresh detection, no record", nullptr, Detection{{block}, DetectionStatus::found, ""}, true, false},
        {"D nothing found", nullptr, Detection{{}, DetectionStatus::none, ""}, false, false},
        {"D detection failed", nullptr, Detection{{}, DetectionStatus::failed, "HTTP 500"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        inked(f.in("page.png"));
        std::atomic<int> detections{0};
        auto detect = [&](const cv::Mat& page) {
            ++detections;
            EXPECT_EQ(page.size(), cv::Size(400, 300));
            return c.detection ? *c.detection : Detection{};
        };
        const auto run = run_worker({f.in("page.png")}, with({26}), context(f, detect), [&](FileProcessWorker& w) {
            if (c.record) {
                HandwritingConfig config;
                c.record(config);
                w.set_handwriting_config(config);
            }
        });
        ASSERT_EQ(run.finished.size(), 1u);
        EXPECT_EQ(detections.load(), c.detection ? 1 : 0);
        const double grey = patch_grey(f.out("처리완료_page.pdf"));
        if (c.removed)
            EXPECT_GT(grey, 240);
        else
            EXPECT_LT(grey, 30);
        const std::string done = "총 1개 파일 처리 완료\n저장 위치: " + f.out().toStdString();
        if (c.warned)
            EXPECT_EQ(run.finished[0], (std::pair<bool, std::string>{false, done + "\n경고: 손글씨 감지 실패 1쪽"}));
        else
            EXPECT_EQ(run.finished[0], (std::pair<bool, std::string>{true, done}));
    }
}

TEST(FileProcessWorker, ScalingIsLogged) {
    Folder f;
    inked(f.in("page.png"));
    tovi::log::Capture log;
    run_worker({f.in("page.png")}, with({26}), context(f), [](FileProcessWorker& w) {
        HandwritingConfig c;
        c.detected_blocks_cache[0] = {{0, 50, 50, 25, 10, 0.9}};
        c.page_image_sizes[0] = {150, 200};
        w.set_handwriting_config(c);
    });
    EXPECT_TRUE(log.contains("페이지 0: 좌표 스케일링 (150x200 → 300x400, scale: 2.00x2.00)")) << log.text();
}

TEST(FileProcessWorker, AFailedStepKeepsThePagesAndMakesTheOutcomeAWarning) {
    Folder f;
    inked(f.in("page.png"));
    picture(f.in("other.png"), 20, 20);
    tovi::log::Capture log;
    auto throwing = [](const cv::Mat&) -> Detection { throw std::runtime_error("감지기 고장"); };
    const auto run = run_worker({f.in("page.png"), f.in("other.png")}, with({26}), context(f, throwing));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_EQ(run.finished[0], (std::pair<bool, std::string>{
                                   false, "총 2개 파일 처리 완료\n저장 위치: " + f.out().toStdString() +
                                              "\n경고: page.png 손글씨 제거 실패\n경고: other.png 손글씨 제거 실패"}));
    EXPECT_TRUE(log.contains("손글씨 제거 처리 오류: 감지기 고장")) << log.text();
    EXPECT_LT(patch_grey(f.out("처리완료_page.pdf")), 30) << "the page goes on as it was";
}

TEST(FileProcessWorker, AStepFailingOnALaterPageUndoesItForTheWholeFile) {
    Folder f;
    inked(f.in("first.png"));
    // Three 200 x 300 pt pages, rendered at 600 dpi, each with a black patch at 416..749 x 666..832 px.
    tovi::test::write_test_pdf(f.in("doc.pdf"), std::vector<PdfPageInput>(3, {200, 300, "0 0 0 rg 50 200 40 20 re f"}));
    std::atomic<int> calls{0};
    auto detect = [&](const cv::Mat& page) -> Detection {
        ++calls;
        if (page.cols == 400) return Detection{{{0, 100, 100, 50, 20, 0.1}}, DetectionStatus::found, ""};
        if (calls == 3) throw std::runtime_error("감지기 고장");
        return Detection{{{0, 416, 666, 333, 166, 0.1}}, DetectionStatus::found, ""};
    };
    tovi::log::Capture log;
    const auto run = run_worker({f.in("first.png"), f.in("doc.pdf")}, with({26, 27}), context(f, detect));
    ASSERT_EQ(run.finished.size(), 1u);
    EXPECT_EQ(run.finished[0].second,
              "총 2개 파일 처리 완료\n저장 위치: " + f.out().toStdString() + "\n경고: doc.pdf 손글씨 제거 실패");
    EXPECT_EQ(calls.load(), 3) << "the file's second pass leaves the step out";
    EXPECT_TRUE(log.contains("손글씨 제거 처리 오류: 감지기 고장")) << log.text();

    const auto pages = tovi::test::read_test_pdf(f.out("통합_2개_손글씨제거_20250301_142530.pdf"));
    ASSERT_EQ(pages.size(), 4u);
    auto grey = [&](size_t k, cv::Rect r) {
        cv::Mat image = tovi::test::decoded_image(pages[k]), g;
        cv::cvtColor(image, g, cv::COLOR_BGR2GRAY);
        return cv::mean(g(r))[0];
    };
    EXPECT_GT(grey(0, cv::Rect(107, 107, 36, 6)), 240) << "the earlier file keeps its removal";
    for (size_t k = 1; k < 4; ++k) EXPECT_LT(grey(k, cv::Rect(430, 680, 300, 140)), 30) << "page " << k;
}
