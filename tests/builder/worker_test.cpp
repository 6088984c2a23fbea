// The worker's thread body without any peer: its log lines, the lite-mode
// stop mark and the outcome of a job whose result cannot be fetched.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "engine/builder/hwpwork.h"
#include "engine/services/core_state.h"
#include "platform/hwp/memory/memory_factory.h"
#include "platform/log/process_log.h"
#include "tests/support/core_state.h"
#include "tests/support/qt_app.h"

using namespace tovi;

namespace {

// Runs one hwpwork job that cannot be fetched and checks what comes out of it: the signals the
// worker emits and the lines it logs. run_to_end() starts the thread and collects its signals as
// strings, while worker_lines() reduces the captured log to the worker's own messages. Both tests
// reset the shared core state first, because the worker takes its mode from there when it is
// built.
const auto* const qt_environment = ::testing::AddGlobalTestEnvironment(new tovi::test::QtEnvironment);

using Events = std::vector<std::string>;

// The handlers are connected without a receiver object, so they run directly in the emitting
// thread; wait() comes before events is returned.
Events run_to_end(hwpwork& w) {
    Events events;
    QObject::connect(&w, &hwpwork::relu, [&](QString r, QString f, QString id, int row) {
        events.push_back("relu " + r.toStdString() + " " + f.toStdString() + " " + id.toStdString() + " " +
                         std::to_string(row));
    });
    QObject::connect(&w, &hwpwork::relu2,
                     [&](QString k, QString, QString, int) { events.push_back("relu2 " + k.toStdString()); });
    QEventLoop loop;
    // The loop lives in the calling thread, so quit arrives as a queued event. A run that finishes
    // before exec() starts therefore still ends the loop.
    QObject::connect(&w, &QThread::finished, &loop, &QEventLoop::quit);
    // A hung run ends the loop after 20 seconds, and the wait() below then fails the test.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    w.start();
    loop.exec();
    EXPECT_TRUE(w.wait(5000));
    QCoreApplication::processEvents();
    return events;
}

HwpJobOptions job() {
    HwpJobOptions o;
    o.행수 = 3;
    o.pdfid = "job-offline";
    o.단 = "2";
    o.시작페이지 = "1";
    o.끝페이지 = "2";
    o.용지크기 = "a4";
    o.용지방향 = "세로";
    o.h단 = "2";
    o.파일명 = "오프라인.pdf";
    return o;
}

// The messages of the worker's own lines, in order.
Events worker_lines(const log::Capture& logged) {
    Events out;
    std::string text = logged.text();
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline gives npos, which min() turns into the end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        // Cuts at the first ": " only, so the colon inside a "json 변환 오류: " message survives.
        line = line.substr(line.find(": ") + 2);  // after "LEVEL: "
        if (line.rfind("hwpwork", 0) == 0 || line.rfind("json 변환 오류", 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

TEST(Worker, UnfetchableResultFailsTheJobWithTheRunLines) {
    tovi::test::reset_core_state();
    hwp::MemoryHwpFactory factory;
    hwpwork w(nullptr, job(), Clients::offline(), factory);
    log::Capture logged;
    const Events events = run_to_end(w);
    EXPECT_EQ(events, Events{"relu 실패 오프라인.pdf job-offline 3"});
    const Events lines = worker_lines(logged);
    ASSERT_EQ(lines.size(), 4u) << logged.text();
    EXPECT_EQ(lines[0], "hwpwork.run() 시작 - 파일명: 오프라인.pdf, pdfid: job-offline");
    EXPECT_EQ(lines[1], "hwpwork: 일반 모드 실행");
    // Only the prefix is compared, since the rest is the error's own text.
    EXPECT_EQ(lines[2].rfind("json 변환 오류: ", 0), 0u);
    EXPECT_EQ(lines[3], "hwpwork.run() 완료");
}

TEST(Worker, LiteWorkerRunsItsJobOnce) {
    tovi::test::reset_core_state();
    core::set_lite_mode(true);
    hwp::MemoryHwpFactory factory;
    hwpwork w(nullptr, job(), Clients::offline(), factory);
    core::set_lite_mode(false);  // the worker keeps the mode it was built in
    EXPECT_EQ(run_to_end(w), Events{"relu 실패 오프라인.pdf job-offline 3"});
    // Capturing starts after the first run, so the list below holds the second run alone: it
    // starts and completes, with no error line because the job is not tried again.
    log::Capture logged;
    EXPECT_TRUE(run_to_end(w).empty());
    EXPECT_EQ(worker_lines(logged), (Events{"hwpwork.run() 시작 - 파일명: 오프라인.pdf, pdfid: job-offline",
                                            "hwpwork: Lite 모드 실행", "hwpwork.run() 완료"}));
    tovi::test::reset_core_state();
}

}  // namespace
