// Every download and upload ends by its whole-call limit against a server
// that sends a byte now and then, which the no-progress limits never catch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/services/image_host.h"
#include "engine/services/ocr_service.h"
#include "engine/services/sftp_client.h"
#include "engine/services/web_download.h"
#include "engine/services/web_host.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace tovi;
using Clock = std::chrono::steady_clock;

namespace {

// One byte every 0.2 s for 60 bytes: twelve seconds, never idle for long.
nlohmann::json drip(const char* service, const char* path = nullptr) {
    nlohmann::json mode = {{"service", service}, {"mode", "drip"}, {"seconds", 0.2}, {"body", std::string(60, ' ')}};
    // The key is left out when no path is given, instead of being sent as null.
    if (path) mode["path"] = path;
    return mode;
}

class Deadlines : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = test::Standins::running();
        // GTEST_SKIP returns from SetUp, so the null pointer is not used below and the test body
        // does not run. TearDown still runs after a skip, which is why it checks s_ again.
        if (!s_) GTEST_SKIP() << "stand-ins are not running";
        s_->reset();
    }
    void TearDown() override {
        if (s_) s_->reset();
    }
    // The limits keep their defaults here. Each caller gets its own copy and changes just the
    // limits it measures.
    OcrSettings ocr() const {
        return {.url = s_->var("TOVI_OCR_URL"),
                .app_id = s_->var("TOVI_OCR_APP_ID"),
                .app_key = s_->var("TOVI_OCR_APP_KEY"),
                .ca_bundle = s_->var("TOVI_STANDIN_CA")};
    }
    fs::path pdf(std::size_t bytes) const {
        const fs::path p = dir_.path() / ("upload_" + std::to_string(bytes) + ".pdf");
        // The header adds 9 bytes, so pdf(1000) writes 1009 bytes. The temporary stream closes at
        // the end of this statement, so the file is complete when its path is returned.
        std::ofstream(p, std::ios::binary) << "%PDF-1.4\n" << std::string(bytes, 'x');
        return p;
    }

    const test::Standins* s_ = nullptr;
    test::TempDir dir_;
};

}  // namespace

TEST_F(Deadlines, EveryKindOfTransferEndsByItsWholeCallLimit) {
    struct Case {
        const char* what;
        nlohmann::json mode;
        std::function<std::string()> transfer;  // the failure's text, "" when it succeeded
        // A full drip takes about twelve seconds, so the upper bounds can be met only if the
        // transfer was cut short. The lower bounds catch a limit that fires too early.
        double at_least, at_most;               // seconds
        const char* says;
    };
    const std::string ca = s_->var("TOVI_STANDIN_CA");
    const std::string web = s_->var("TOVI_WEB_HOST");
    // 1.5 s, and a second more for every 200 kB.
    auto upload = [&](std::size_t bytes) {
        OcrSettings s = ocr();
        // For the small case 1009 bytes add about 5 ms to the 1.5 s floor. For the large one
        // 600009 bytes add 3 s, giving about 4.5 s, which lies inside its bounds of 4.3 and 7.5 s.
        s.upload_timeout_ms = 1500;
        s.upload_bytes_per_second = 200000;
        return OcrService(s).upload("{}", pdf(bytes).string()).kind;
    };
    const Case cases[] = {
        {"picture", drip("web", "/pages/"),
         [&] {
             ImageHost host({.ca_bundle = ca, .total_timeout_ms = 1500});
             // This client reports failure by throwing, while the others return a text, so the
             // exception is turned into text here.
             try {
                 host.download("https://" + web + "/pages/exam-1.jpg", (dir_.path() / "p.jpg").string());
             } catch (const DownloadError& e) {
                 return std::string(e.what());
             }
             return std::string();
         },
         1.3, 4.0, "다운로드 시간 초과"},
        {"result file", drip("web", "/json/"),
         [&] {
             WebHost host({.host = web, .ca_bundle = ca, .result_total_ms = 1500});
             return host.result_file("2026_01_15_job").kind;
         },
         1.3, 4.0, "응답 대기 시간 초과"},
        {"result file from the OCR service", drip("ocr"),
         [&] {
             OcrSettings s = ocr();
             s.result_timeout_ms = 1500;
             return OcrService(s).result("2026_01_15_job").kind;
         },
         1.3, 4.0, "응답 대기 시간 초과"},
        {"small upload: the floor", drip("ocr"), [&] { return upload(1000); }, 1.3, 4.0, "응답 대기 시간 초과"},
        {"large upload: the floor and time for its size", drip("ocr"), [&] { return upload(600000); }, 4.3, 7.5,
         "응답 대기 시간 초과"},
        {"installer over HTTPS", drip("web", "/ftp/"),
         [&] {
             web::DownloadRequest r;
             r.url = "https://" + web + "/ftp/install.exe";
             r.ca_bundle = ca;
             r.local_path = (dir_.path() / "install.tmp").string();
             r.total_timeout_ms = 1500;
             return web::download_to_file(r).error;
         },
         1.3, 4.0, "다운로드 시간 초과"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_->reset();
        s_->mode(c.mode);
        const auto start = Clock::now();
        const std::string error = c.transfer();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        // A transfer that succeeded gives "", in which the expected text is not found, so success
        // fails the case too.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_GE(took, c.at_least);
        EXPECT_LE(took, c.at_most);
    }
}

TEST_F(Deadlines, AStopFlagEndsTheInstallerDownloadAtOnce) {
    s_->mode(drip("web", "/ftp/"));
    std::atomic<bool> stop{false};
    web::DownloadRequest r;
    r.url = "https://" + s_->var("TOVI_WEB_HOST") + "/ftp/install.exe";
    r.ca_bundle = s_->var("TOVI_STANDIN_CA");
    r.local_path = (dir_.path() / "install.tmp").string();
    r.stop = &stop;
    std::uint64_t seen = 0;
    r.progress = [&](std::uint64_t done, std::uint64_t total) {
        seen = done;
        EXPECT_EQ(total, 60u);
        // At one byte every 0.2 s the third byte comes after about 0.6 s, long before the whole
        // body would be through.
        if (done >= 3) stop = true;
    };
    const auto start = Clock::now();
    const web::DownloadResult d = web::download_to_file(r);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(d.stopped);
    EXPECT_FALSE(d.ok);
    EXPECT_GE(seen, 3u);
}

TEST_F(Deadlines, SftpDownloadsStopAtTheirSizeCapAndAtTheStopFlag) {
    const fs::path remote = fs::path(s_->var("TOVI_SFTP_ROOT")) / "update" / "big.bin";
    fs::create_directories(remote.parent_path());
    // Written straight into the server's folder on disk, and at 200000 bytes it is twice the cap
    // used below.
    std::ofstream(remote, std::ios::binary) << std::string(200000, 'b');
    const sftp::Target target{s_->var("TOVI_SFTP_HOST"), std::stoi(s_->var("TOVI_SFTP_PORT")),
                              s_->var("TOVI_SFTP_USER"), s_->var("TOVI_SFTP_PASS"), s_->var("TOVI_SFTP_HOST_KEY")};
    {
        sftp::Session session(target);
        session.chdir("update");
        try {
            session.get("big.bin", (dir_.path() / "big.tmp").string(), 100000);
            ADD_FAILURE() << "more than the cap was taken";
        } catch (const sftp::Error& e) {
            EXPECT_NE(std::string(e.what()).find("너무 큽니다"), std::string::npos) << e.what();
        }
        // A part of the file may stay behind after the error, but no more than the cap. file_size
        // throws if the file does not exist.
        EXPECT_LE(fs::file_size(dir_.path() / "big.tmp"), 100000u);
    }
    // Reads of one byte every 0.2 s, stopped from another thread.
    s_->mode({{"service", "sftp"}, {"mode", "slow_reads"}, {"seconds", 0.2}});
    std::atomic<bool> stop{false};
    sftp::Limits limits;
    // The session is given the flag's address, so stop is declared before session and is destroyed
    // after it.
    limits.stop = &stop;
    sftp::Session session(target, limits);
    session.chdir("update");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        stop = true;
    });
    // At the slow pace the 200000 bytes would need about eleven hours, so the download cannot
    // finish by itself within the 3 s bound.
    const auto start = Clock::now();
    try {
        session.get("big.bin", (dir_.path() / "big.tmp").string());
        ADD_FAILURE() << "a stopped download succeeded";
    } catch (const sftp::Error& e) {
        EXPECT_NE(std::string(e.what()).find("취소됨"), std::string::npos) << e.what();
    }
    // ADD_FAILURE records the failure and goes on, so the join is reached even if the download
    // succeeds. Destroying a thread that is still joinable would end the program.
    stopper.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    fs::remove(remote);
}
