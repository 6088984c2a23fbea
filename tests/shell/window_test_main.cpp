// The widget tests run on Qt's offscreen platform with the data files (the
// form among them) of the build folder; TOVI_TEST_PLATFORM names another
// platform (xcb, to see the window on an X server as members do).
#include <gtest/gtest.h>

#include <QApplication>

// Qt's offscreen platform never frees its screen; those allocations are Qt's own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("TOVI_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
