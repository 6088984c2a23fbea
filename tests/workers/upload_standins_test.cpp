// The upload worker against the OCR, gateway and web stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/services/core_state.h"
#include "engine/workers/upClass.h"
#include "platform/log/process_log.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/worker_support.h"

namespace tovi {
namespace {

using nlohmann::json;

// Fixture that holds one upload batch as five parallel lists, where index i in each list describes
// the same file. A test fills them with batch(), may alter single entries to force a case, then
// calls run(), which hands the lists to a worker and returns its upii signals in the order they
// came. The lists outlive a run, so a second run() in the same test uploads the same files again.
class Upload : public test::WorkerStandins {
protected:
    // A batch of `n` small PDFs named a0.pdf, a1.pdf, ...
    void batch(int n, std::vector<test::PageBox> pages = {{595, 842}}) {
        // Entries are appended but numbering restarts at a0.pdf, so a second call without clearing
        // the lists would rewrite the same files and list them twice.
        for (int i = 0; i < n; ++i) {
            const auto path = dir_.path() / ("a" + std::to_string(i) + ".pdf");
            test::write_pdf(path.string(), pages);
            files_ << QString::fromStdString(path.string());
            pages_ << "";
            names_ << QString::fromStdString(path.filename().string());
            counts_ << "1";
            columns_ << "2";
        }
    }
    // Runs an upload worker over the batch (rowi = last index unless given).
    std::vector<test::Signal> run(std::optional<int> rowi = std::nullopt, std::optional<Clients> c = {}) {
        // rowi is an index, not a count: three files give 2, and an empty batch gives -1.
        upClass w(files_, pages_, names_, counts_, columns_, rowi.value_or(files_.size() - 1), c ? *c : clients(),
                  fake_.clock());
        test::Signals got;
        // With no context object the lambda runs directly in the thread that emits, so no event
        // loop is needed here. The wait below lets the worker finish before got is read.
        QObject::connect(&w, &upClass::upii, [&](QString t, int ok, int row) {
            got.add("upii", {t.toStdString(), ok, row});
        });
        w.start();
        EXPECT_TRUE(w.wait(60000));
        return got.all();
    }
    // Drops the signal names and keeps the arguments, so each entry reads as [text, ok, row].
    std::vector<json> reports(const std::vector<test::Signal>& s) const {
        std::vector<json> out;
        for (const auto& x : s) out.push_back(x.args);
        return out;
    }
    // Takes the body by value, so adding the service key leaves the caller's object unchanged.
    void ocr_mode(json body) const {
        body["service"] = "ocr";
        s_->mode(body);
    }
    // Counts regular files directly inside tmp, without descending; each comparison adds 0 or 1.
    // The directory must exist, because the iterator throws otherwise.
    int temp_files() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir_.path() / "tmp")) n += e.is_regular_file();
        return n;
    }
    QStringList files_, pages_, names_, counts_, columns_;
};

TEST_F(Upload, ThreeAcceptedFilesGiveFourReportsAndThreeRows) {
    batch(3);
    // Just the middle file gets a page range, so one run covers options both with and without
    // page_ranges.
    pages_[1] = "1-3,5";
    const auto got = reports(run());
    // One report per file plus the closing one, whose row is rowi + 1: here 2 + 1 = 3.
    ASSERT_EQ(got.size(), 4u);
    const auto uploads = ocr_requests("upload");
    ASSERT_EQ(uploads.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i], json::array({uploads[i]["pdf_id"], 1, i}));
        EXPECT_EQ(uploads[i]["parts"], json::array({"options_json", "file"}));
        EXPECT_TRUE(uploads[i]["app_id_ok"]);
        EXPECT_TRUE(uploads[i]["app_key_ok"]);
        EXPECT_EQ(uploads[i]["filename"], "a" + std::to_string(i) + ".pdf");
        EXPECT_EQ(uploads[i]["options_json"], upClass::options_json(pages_[i]));
    }
    // The comparison above uses the worker's own helper for the expected text, so the content is
    // checked here separately. An empty range must leave the key out, not send it empty.
    EXPECT_EQ(json::parse(uploads[1]["options_json"].get<std::string>())["page_ranges"], "1-3,5");
    EXPECT_FALSE(json::parse(uploads[0]["options_json"].get<std::string>()).contains("page_ranges"));
    EXPECT_EQ(got[3], json::array({"pdfid", 1, 3}));

    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i]["pdfid"], uploads[i]["pdf_id"]);
        EXPECT_EQ(r[i]["작업종류"], "해독중");
        EXPECT_EQ(r[i]["id"], kMember);
        EXPECT_EQ(r[i]["회원고유번호"], kNumber);
        EXPECT_EQ(r[i]["단"], "2");
        EXPECT_EQ(r[i]["파일명"], names_[i].toStdString());
        // The count was given as the text "1" but is expected as a number, while the column value
        // above stays text.
        EXPECT_EQ(r[i]["페이지"], 1);
        EXPECT_EQ(r[i]["경로"], files_[i].toStdString());
        EXPECT_EQ(r[i]["버전"], "26-12-26-1");
        EXPECT_EQ(r[i]["작업일"], "2026-12-26");
        EXPECT_TRUE(r[i]["수식제외"].is_null());
    }
    // Each accepted file waits 1 s after its row.
    EXPECT_EQ(*fake_.sleeps, std::vector<double>(3, 1.0));
}

TEST_F(Upload, BatchSizesFollowRowi) {
    batch(1);
    const auto whole = reports(run(0));
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.back(), json::array({"pdfid", 1, 1}));
    // With rowi -1 no file is taken, yet the closing report still comes, with row -1 + 1 = 0. The
    // single upload counted below is from the first run.
    EXPECT_EQ(reports(run(-1)), std::vector<json>{json::array({"pdfid", 1, 0})});
    EXPECT_EQ(ocr_requests("upload").size(), 1u);
}

TEST_F(Upload, LiteModeMarksTheRow) {
    core::set_lite_mode(true);
    batch(1);
    run();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]["수식제외"], "제외");
}

TEST_F(Upload, OversizePdfIsSentAsA4CopyAndTheCopyIsDeleted) {
    // The first page is larger than A4 (595 x 842) and the second is exactly A4, so one oversize
    // page is enough to have the whole document copied.
    batch(1, {{842, 1191}, {595, 842}});
    const auto got = reports(run());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][1], 1);
    const auto up = ocr_requests("upload");
    ASSERT_EQ(up.size(), 1u);
    const std::string sent = up[0]["filename"];
    EXPECT_TRUE(sent.ends_with("_.pdf")) << sent;
    EXPECT_NE(sent, "a0.pdf");
    // The service got two A4 pages.
    const auto stored =
        std::filesystem::path(s_->var("TOVI_OCR_UPLOADS")) / (up[0]["pdf_id"].get<std::string>() + ".pdf");
    const auto pages = test::read_pdf(stored.string());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].w, 595);
    EXPECT_EQ(pages[0].h, 842);
    // The row names the member's own file.
    EXPECT_EQ(rows()[0]["경로"], files_[0].toStdString());
    EXPECT_EQ(rows()[0]["파일명"], "a0.pdf");
    EXPECT_EQ(temp_files(), 0);
}

TEST_F(Upload, FailedFilesAreReportedAndTheBatchGoesOn) {
    // An empty pdf_id has its own report and log text; the other bad answers share the general
    // upload error.
    struct Case {
        const char* name;
        json mode;
        std::string report;
        const char* log;
    };
    const Case cases[] = {
        {"error object without pdf_id",
         {{"mode", "body"}, {"body", R"({"error": "bad app"})"}},
         "실패:API 업로드 오류",
         "Math API 업로드 오류: "},
        {"HTML error page", {{"mode", "garbage"}}, "실패:API 업로드 오류", "Math API 업로드 오류: "},
        {"empty pdf_id",
         {{"mode", "body"}, {"body", R"({"pdf_id": ""})"}},
         "실패:API 업로드 실패",
         "Math API 업로드 실패3: "},
        {"pdf_id null",
         {{"mode", "body"}, {"body", R"({"pdf_id": null})"}},
         "실패:API 업로드 오류",
         "Math API 업로드 오류: "},
        {"pdf_id outside the service's characters",
         {{"mode", "body"}, {"body", R"({"pdf_id": "../x'; --"})"}},
         "실패:API 업로드 오류",
         "Math API 업로드 오류: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // batch() appends, so without this the second case would run with four files instead of
        // two.
        files_.clear(), pages_.clear(), names_.clear(), counts_.clear(), columns_.clear();
        s_->reset();
        batch(2);
        json m = c.mode;
        // The bad answer is used up by the first upload, so the second file gets a normal one.
        m["times"] = 1;
        ocr_mode(m);
        // Created anew for each case, so a message logged by an earlier case cannot satisfy the
        // check.
        log::Capture logs;
        const auto got = reports(run());
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], json::array({c.report, 0, 0}));
        EXPECT_EQ(got[1][1], 1);
        EXPECT_EQ(got[2], json::array({"pdfid", 1, 2}));
        EXPECT_TRUE(logs.contains(c.log)) << logs.text();
        // Two files and two requests: a failed upload is not sent again.
        EXPECT_EQ(ocr_requests("upload").size(), 2u);
    }
    // Only the second file of each case made a row.
    EXPECT_EQ(rows().size(), 5u);
}

TEST_F(Upload, UnreadablePdfIsSentAsItIsAndItsRefusalReported) {
    batch(1);
    // Overwrites the PDF that batch() wrote. The temporary stream closes at the end of the
    // statement, so the content is on disk before the worker starts.
    std::ofstream(files_[0].toStdString(), std::ios::binary) << "<html>not a PDF</html>";
    log::Capture logs;
    const auto got = reports(run());
    EXPECT_EQ(got[0], json::array({"실패:API 업로드 오류", 0, 0}));
    EXPECT_TRUE(logs.contains("PDF A4 축소 처리 실패(" + files_[0].toStdString() + "): ")) << logs.text();
    EXPECT_EQ(ocr_requests("upload").at(0)["filename"], "a0.pdf");
    EXPECT_TRUE(rows().empty());
}

TEST_F(Upload, ErrorStatusWithAnIdIsAccepted) {
    batch(1);
    // The worker goes by the pdf_id in the body, not by the HTTP status.
    ocr_mode({{"mode", "status"}, {"status", 500}, {"body", R"({"pdf_id": "2026_12_26_abc"})"}});
    const auto got = reports(run());
    EXPECT_EQ(got[0], json::array({"2026_12_26_abc", 1, 0}));
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(Upload, MissingFileStalledServiceAndNoAddressAreUploadErrors) {
    batch(2);
    files_[0] = QString::fromStdString((dir_.path() / "gone.pdf").string());
    Clients c = clients();
    OcrSettings s = c.ocr->settings();
    // Shorter than the 4 s stall below, so the request times out before the service answers.
    s.upload_timeout_ms = 1500;
    c.ocr = std::make_shared<OcrService>(s);
    ocr_mode({{"mode", "stall"}, {"seconds", 4}, {"times", 1}});
    auto got = reports(run(std::nullopt, c));
    // The stall hits the first request that goes out: file 1.
    EXPECT_EQ(got[0], json::array({"실패:API 업로드 오류", 0, 0}));
    EXPECT_EQ(got[1], json::array({"실패:API 업로드 오류", 0, 1}));
    EXPECT_EQ(got[2], json::array({"pdfid", 1, 2}));

    s.url = "";
    c.ocr = std::make_shared<OcrService>(s);
    // Points the first entry at an existing file, so both failures now come from the empty address
    // alone.
    files_[0] = files_[1];
    got = reports(run(std::nullopt, c));
    EXPECT_EQ(got, (std::vector<json>{json::array({"실패:API 업로드 오류", 0, 0}),
                                      json::array({"실패:API 업로드 오류", 0, 1}), json::array({"pdfid", 1, 2})}));
    EXPECT_TRUE(rows().empty());
}

TEST_F(Upload, UnrecordedJobIsTriedAgainThenReportedFailed) {
    batch(2);
    Clients c = clients();
    int inserts = 0;
    // The gateway refuses both inserts of the first file, then works.
    c.gateway = std::make_shared<test::HookedGateway>(
        *c.gateway, [&](const std::string& sql, const Json&) -> std::optional<std::optional<Json>> {
            // The outer optional tells whether the hook answers at all: an empty inner value is a
            // failed reply, while nullopt lets the statement through. Statements other than INSERT
            // are not counted.
            if (sql.starts_with("INSERT") && ++inserts <= 2) return std::optional<Json>();
            return std::nullopt;
        });
    log::Capture logs;
    const auto got = reports(run(std::nullopt, c));
    EXPECT_EQ(got[0], json::array({"실패:작업 등록 오류", 0, 0}));
    EXPECT_EQ(got[1][1], 1);
    const std::string first_id = ocr_requests("upload")[0]["pdf_id"];
    EXPECT_TRUE(logs.contains("작업 등록 실패: pdfid=" + first_id)) << logs.text();
    // Two refused tries for the first file plus one success for the second.
    EXPECT_EQ(inserts, 3);
    EXPECT_EQ(rows().size(), 1u);

    // A second try that works records the file.
    inserts = 1;
    EXPECT_EQ(reports(run(0, c))[0][1], 1);
}

TEST_F(Upload, ShortListsEndTheBatchWithoutTheEndReport) {
    batch(3);
    // Index 2 now has a file but no name. The first two files are still reported, then the batch
    // ends without ["pdfid", 1, 3].
    names_.removeLast();
    log::Capture logs;
    const auto got = reports(run());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1][2], 1);
    EXPECT_TRUE(logs.contains("Math API 업로드 오류2: ")) << logs.text();
}

TEST_F(Upload, StopDoesNotShortenTheBatch) {
    batch(3);
    // Built here instead of through run() because the handler needs the worker itself to call
    // stop() on it.
    upClass w(files_, pages_, names_, counts_, columns_, 2, clients(), fake_.clock());
    test::Signals got;
    QObject::connect(&w, &upClass::upii, [&](QString t, int ok, int row) {
        got.add("upii", {t.toStdString(), ok, row});
        if (row == 0) w.stop();
    });
    w.start();
    ASSERT_TRUE(w.wait(60000));
    // Three file reports and the closing one, although stop() was called during the first.
    EXPECT_EQ(got.all().size(), 4u);
}

}  // namespace
}  // namespace tovi
