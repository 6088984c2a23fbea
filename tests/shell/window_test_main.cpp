// The widget tests run on Qt's offscreen platform with the form and the
// data files of the build folder.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "engine/services/files.h"

// Qt's offscreen platform never frees its screen; those allocations are Qt's own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    tovi::app::set_form_description(
        tovi::app::read_form(QString::fromStdString(tovi::resource_path("ui_img/토비토비노트.ui"))));
    return RUN_ALL_TESTS();
}
