// Calls that wait off the GUI thread, and the replies that come in meanwhile.
#include "app/mainwin/off_gui.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovi::app::held;
using tovi::app::off_gui;

TEST(OffGui, RepliesDuringAWaitRunAfterTheWaitingStepInTheirOrder) {
    std::vector<std::string> seen;
    QObject receiver;
    auto gone = std::make_unique<QObject>();
    const auto note = [&seen](const char* who) {
        return std::function<void(QString)>([&seen, who](QString s) { seen.push_back(who + s.toStdString()); });
    };
    const auto reply = held(&receiver, note(""));
    const auto lost = held(gone.get(), note("lost "));
    // The peer's replies arrive while the call waits, as a worker's queued signals do.
    const int answer = off_gui([&] {
        const auto send = [](QObject* to, const std::function<void(QString)>& callback, const char* text) {
            QMetaObject::invokeMethod(
                to, [&callback, text] { callback(QString::fromUtf8(text)); }, Qt::QueuedConnection);
        };
        send(&receiver, reply, "a");
        send(gone.get(), lost, "x");
        send(&receiver, reply, "b");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 42;
    });
    EXPECT_EQ(answer, 42);
    seen.push_back("step");
    gone.reset();
    off_gui([] {});  // a second wait of the same step: still held
    seen.push_back("step again");
    EXPECT_EQ(seen, (std::vector<std::string>{"step", "step again"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"step", "step again", "a", "b"})) << "a gone receiver's reply is dropped";
    reply(QStringLiteral("c"));
    EXPECT_EQ(seen.back(), "c") << "with no wait, a reply runs at once";
}

TEST(OffGui, AFailureOfTheCallComesOutOfTheWait) {
    EXPECT_THROW(off_gui([]() -> int { throw std::runtime_error("peer"); }), std::runtime_error);
    EXPECT_FALSE(tovi::app::off_gui_waiting());
}

}  // namespace
