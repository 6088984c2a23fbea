// The whole road from a PDF on disk to a converted result: upload, job row,
// polling through a scripted status sequence, storing, charging, and the
// conversion reading the stored result.

#include <gtest/gtest.h>

#include "engine/workers/upClass.h"
#include "engine/workers/workingClass.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/result_support.h"
#include "tests/support/worker_support.h"

namespace tovi {
namespace {

using nlohmann::json;

class EndToEnd : public test::WorkerStandins {};

TEST_F(EndToEnd, UploadedPdfBecomesAChargedJobWhoseResultConverts) {
    const std::string pdf = (dir_.path() / "모의고사.pdf").string();
    test::write_pdf(pdf, {{595, 842}, {595, 842}});

    upClass up({QString::fromStdString(pdf)}, {""}, {"모의고사.pdf"}, {"2"}, {"2"}, 0, clients(), fake_.clock());
    test::Signals uploads;
    // The connection names no receiver object, so the lambda runs in whichever thread emits the
    // signal. No event loop is needed while this thread blocks in wait(), and the records are read
    // only after it returns.
    QObject::connect(&up, &upClass::upii, [&](QString t, int ok, int row) {
        uploads.add("upii", {t.toStdString(), ok, row});
    });
    up.start();
    ASSERT_TRUE(up.wait(60000));
    const auto reports = uploads.of("upii");
    // These are ASSERTs because the id in the first report drives everything that follows.
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(reports[0][1], 1) << reports[0];
    const std::string pdf_id = reports[0][0];
    EXPECT_EQ(ocr_requests("upload").at(0)["filename"], "모의고사.pdf");
    ASSERT_EQ(rows().size(), 1u);
    // The row's serial number ties the steps together: the poller's signals carry it as text, and
    // the finished row is looked up by it.
    const long long serial = rows()[0]["일련"];
    EXPECT_EQ(rows()[0]["작업종류"], "해독중");

    script(
        pdf_id,
        json::array(
            {{{"json", {{"status", "loaded"}, {"percent_done", 0}}}},
             {{"json", {{"status", "split"}, {"percent_done", 20}}}},
             {{"json", {{"status", "processing"}, {"percent_done", 65.5}}}},
             {{"json",
               {{"status", "completed"}, {"percent_done", 100}, {"num_pages", 2}, {"input_file", "모의고사.pdf"}}}}}));
    const std::string result = test::read_file(TOVI_TEST_DATA "/ocr/two_column_exam.json");
    // The result has to be in place before the poller starts, as it is stored once the status says
    // completed.
    put_result(pdf_id, result);

    workingClass poller(QString(), 0, 0.0, 5000, "2027-03-01", clients(), fake_.clock());
    // Set before start(), so the poller's thread does not meet a half-changed function.
    poller.vault_config = [this] { return vault(); };
    test::Signals got;
    QObject::connect(&poller, &workingClass::wor, [&](int po, int m, QString fi, QString er) {
        got.add("wor", {po, m, fi.toStdString(), er.toStdString()});
    });
    QObject::connect(&poller, &workingClass::pring, [&](QString s, int p) { got.add("pring", {s.toStdString(), p}); });
    poller.start();
    ASSERT_TRUE(poller.wait(60000));

    const long long bytes = static_cast<long long>(result.size());
    // 20 points for each of the 2 pages, plus 2 points per 1000 bytes rounded up. For 12345 bytes:
    // (24690 + 999) / 1000 = 25, so the charge is 65 and 4935 of the 5000 points remain.
    const long long charge = 20 * 2 + (2 * bytes + 999) / 1000;
    ASSERT_FALSE(got.of("pring").empty());
    EXPECT_EQ(got.of("pring").back(), json::array({std::to_string(serial), 100}));
    // The whole list is compared, so an extra or repeated signal fails too: first the remaining
    // points with the serial and the charge, then the closing message.
    EXPECT_EQ(got.of("wor"),
              (std::vector<json>{json::array({5000 - charge, 2, std::to_string(serial), std::to_string(charge)}),
                                 json::array({0, 9, "완료", "1"})}));
    const json job = row(serial);
    EXPECT_EQ(job["작업종류"], "pdf");
    EXPECT_EQ(job["포인트"], charge);
    EXPECT_EQ(job["작업용량"], bytes);

    // The conversion reads the result the server stored.
    auto worker = test::make_worker({.sp = 3, .손글 = true, .pdfid = pdf_id},
                                    test::with_picture_prefix(clients(), "images.ocr.example"));
    const auto [groups, 예측단] = worker->json변환(pdf_id, 0, 2, 1, "2", "a4", 10, 0, 0, 0);
    // Only the number of groups and the value of 예측단 are compared here, not the content of the
    // groups.
    const json want = json::parse(test::read_file(TOVI_TEST_DATA "/ocr/two_column_exam.groups.json"));
    EXPECT_EQ(groups.size(), want["groups"].size());
    EXPECT_EQ(예측단, want["예측단"]);
}

}  // namespace
}  // namespace tovi
