// Page and tab navigation, the highlight blinks with their timings, and
// opening the output folders.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/mainwin/folders.h"
#include "app/mainwin/styles.h"
#include "app/mainwin/window.h"
#include "tests/support/clients.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/test_env.h"

using tovi::app::session;
using tovi::app::WindowClass;

namespace {

// Drives page and tab navigation on a real main window built with offline clients and fake seams,
// then reads back the current page of stackedWidget, the current tab of tabWidget or a widget's
// style sheet. The window is new for each test, but the session is shared state, so it is reset
// before and after. Blink tests let time run and sample the style at chosen moments. Folder tests
// look at what the fake file manager recorded, or catch the modal dialog that openfolder() raises
// instead.
class Navigation : public ::testing::Test {
protected:
    // The window is a member, so it is already built when this reset runs. A test that needs
    // session values sets them in its own body.
    void SetUp() override { session().reset_member(); }
    void TearDown() override { session().reset_member(); }
    int page() const { return window_.w<QStackedWidget>("stackedWidget")->currentIndex(); }
    int tab() const { return window_.w<QTabWidget>("tabWidget")->currentIndex(); }
    void go(int p) { window_.w<QStackedWidget>("stackedWidget")->setCurrentIndex(p); }

    // Must stay above window_: members are built in this order and window_ takes seams_.window().
    // Destruction runs the other way, so the fakes outlive the window.
    tovi::test::FakeSeams seams_;
    WindowClass window_{nullptr, nullptr, tovi::test::offline_clients(), seams_.window()};
};

TEST_F(Navigation, SmartNavigateShowsPageZeroUnlessOnHomeOrPasswordPage) {
    const struct {
        int from;
        // An empty page with a tab given means page 0, except on page 8, which stays. So {3, none,
        // 2} ends on page 0, tab 2, while {8, none, 2} changes the tab to 2 and keeps page 8.
        std::optional<int> page, tab;
        int want_page, want_tab;
    } cases[] = {
        {3, std::nullopt, 2, 0, 2},  // actionti from the working page
        {8, std::nullopt, 2, 8, 2},  // actionti from the password page keeps it
        {0, std::nullopt, 1, 0, 1},  // actiondf from home
        {3, 0, 0, 0, 0},             // home
        {3, 8, 0, 8, 0},             // the password page itself
        {5, 4, std::nullopt, 4, 0},  // a page alone leaves the tab
    };
    for (const auto& c : cases) {
        go(c.from);
        // The window is reused between rows. Without this the last row, which expects tab 0
        // because no tab is passed, could see a tab left by an earlier row.
        window_.w<QTabWidget>("tabWidget")->setCurrentIndex(0);
        window_.smart_navigate(c.page, c.tab);
        EXPECT_EQ(page(), c.want_page) << "from " << c.from;
        EXPECT_EQ(tab(), c.want_tab) << "from " << c.from;
    }
}

TEST_F(Navigation, CallbackDecidesTheFinalPageAndRunsEvenAfterAFailure) {
    go(3);
    // Menu action pdf: page 1, tab 0, then firstwo (which opens the upload page).
    window_.smart_navigate(1, 0, [this] { go(1); });
    EXPECT_EQ(page(), 1);

    WindowClass bare(nullptr, nullptr, tovi::test::offline_clients(),
                     seams_.window());  // a window whose form lost its stack
    // Deleting a child takes it out of its parent, so a lookup by name no longer finds the stack
    // and the page change cannot happen. The callback still has to run.
    delete bare.w<QStackedWidget>("stackedWidget");
    bool ran = false;
    bare.smart_navigate(2, std::nullopt, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

// The style of a widget sampled at given moments after a jump.
std::vector<QString> sample(QWidget* widget, std::initializer_list<int> at_ms) {
    std::vector<QString> seen;
    QElapsedTimer clock;
    clock.start();
    for (int t : at_ms) {
        // The moments count from the start of sampling, not from each other, so the time already
        // used is subtracted: for {250, 750} the second wait is about 500 ms and delays do not add
        // up. The lower bound of 0 covers a moment that has already passed. Moments must be in
        // rising order.
        tovi::test::spin(std::max<int>(0, t - static_cast<int>(clock.elapsed())));
        seen.push_back(widget->styleSheet());
    }
    return seen;
}

TEST_F(Navigation, CheckboxBlinksFromHalfASecondToOneSecond) {
    auto* box = window_.w<QCheckBox>("checkBox_20");
    // A recognisable style of its own lets the test tell a restored style from one that was merely
    // cleared.
    box->setStyleSheet("QCheckBox { color: #123456; }");
    go(4);
    window_.goto_pdf_and_highlight_checkbox();
    EXPECT_EQ(page(), 1);
    // The highlight lasts from 500 to 1,000 ms, so 250, 750 and 1,250 each lie 250 ms from an edge
    // and tolerate some jitter. The sample at 1,750 also carries the test past the timer's end at
    // 1,500 ms.
    const auto seen = sample(box, {250, 750, 1250, 1750});
    EXPECT_EQ(seen[0], "QCheckBox { color: #123456; }");
    EXPECT_EQ(seen[1], tovi::app::styles::checkbox_highlight());
    EXPECT_EQ(seen[2], "QCheckBox { color: #123456; }");
    EXPECT_EQ(seen[3], "QCheckBox { color: #123456; }");
    EXPECT_TRUE(window_.highlight_timer.isNull()) << "the timer is disposed of at 1,500 ms";
}

TEST_F(Navigation, SecondJumpDuringABlinkKeepsTheOriginalStyle) {
    auto* box = window_.w<QCheckBox>("checkBox_20");
    box->setStyleSheet("QCheckBox { color: #123456; }");
    window_.goto_pdf_and_highlight_checkbox();
    tovi::test::spin(700);  // highlighted now
    // At 700 ms the box wears the highlight. If this jump saved the current style as the one to
    // restore, the highlight would stay for good.
    window_.goto_pdf_and_highlight_checkbox();
    tovi::test::spin(1700);
    EXPECT_EQ(box->styleSheet(), "QCheckBox { color: #123456; }");
}

TEST_F(Navigation, HwpJumpsOpenTheirOptionTabAndBlinkItsPage) {
    const struct {
        void (WindowClass::*jump)();
        int tab;
    } cases[] = {{&WindowClass::goto_hwp_tab3_and_highlight, 0},
                 {&WindowClass::goto_hwp_tab4_and_highlight, 1},
                 {&WindowClass::goto_hwp_tab5_and_highlight, 2}};
    auto* options = window_.w<QTabWidget>("tabWidget_2");
    for (const auto& c : cases) {
        // Back to page 0 first, so that each jump has to open page 2 itself.
        go(0);
        (window_.*c.jump)();
        EXPECT_EQ(page(), 2);
        EXPECT_EQ(options->currentIndex(), c.tab);
    }
    // The last jump's page: highlighted from 600 ms to 1,200 ms, restored after.
    QWidget* shown = options->currentWidget();
    const auto seen = sample(shown, {300, 900, 1500, 2000});
    EXPECT_EQ(seen[0], "");
    EXPECT_EQ(seen[1], tovi::app::styles::tab_page_highlight());
    EXPECT_EQ(seen[2], "");
    EXPECT_EQ(seen[3], "");
}

TEST_F(Navigation, OpenFolderShowsAnExistingSubfolderOrAsksForTheFolders) {
    tovi::test::TempDir root;
    const QString base = QString::fromStdString(root.path().string());
    QDir(base).mkpath("토비토비완료");
    // Both roots are the same directory and only one subfolder exists in it, so the different
    // outcomes of "h" and "p" come from the missing subfolder alone.
    session().토비토비완료 = base;
    session().토비토비유틸 = base;  // its subfolder is missing
    window_.openfolder("h");
    EXPECT_EQ(seams_.file_manager->opened, QStringList({base + "/토비토비완료"}));

    bool asked = false;
    // Registered before openfolder(), because a modal dialog holds up the caller. The handler
    // closes it so that the call can return.
    tovi::test::when_modal([&](QWidget* modal) {
        asked = qobject_cast<tovi::app::ToviFolderDialog*>(modal) != nullptr;
        if (modal) modal->close();
    });
    window_.openfolder("p");
    EXPECT_TRUE(asked) << "a missing utility subfolder opens the folder dialog";
    // Still the single entry from "h": asking for folders opens nothing.
    EXPECT_EQ(seams_.file_manager->opened.size(), 1);
}

TEST_F(Navigation, OpenFolderWithNoDocumentsFolderAsks) {
    bool asked = false;
    tovi::test::when_modal([&](QWidget* modal) {
        asked = qobject_cast<tovi::app::ToviFolderDialog*>(modal) != nullptr;
        if (modal) modal->close();
    });
    window_.openfolder();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(seams_.file_manager->opened.isEmpty());
}

}  // namespace
