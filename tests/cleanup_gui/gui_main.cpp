// gtest main on a QApplication with the offscreen platform: the widgets are
// built, painted and grabbed without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Qt 5's offscreen platform never frees its screen; full stacks let the leak
// check tell those allocations by the plugin that made them. Unused without
// the sanitizers.
extern "C" const char* __asan_default_options();
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
