// The shading and red-ink previews driven through their slots, with the
// records read back from the owner.
#include "app/cleanup_gui/threshold_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "app/cleanup/page_sources.h"
#include "app/cleanup_gui/interactive_canvas.h"
#include "platform/log/process_log.h"
#include "tests/support/dialog_support.h"
#include "tests/support/gui_support.h"

using namespace tovi::cleanup;
using tovi::test::grey_pages;

namespace {

using Pages = QList<int>;
// QDialog has a finished(int) of its own; the overload has to be named to spy on the one that
// carries the page list.
auto kFinished = qOverload<const Pages&>(&PreviewDialog::finished);

}  // namespace

TEST(ThresholdDialogs, FirstOpeningShowsTheStartValueAndWritesItUnchanged) {
    struct Case {
        bool red;
        int start;
    };
    // Both dialogs go through the same steps by way of the shared base class; only the start value
    // and the record they write differ.
    for (const Case c : {Case{true, 90}, Case{false, 210}}) {
        CleanupOwner owner;
        owner.rotation_angles.emplace();
        std::unique_ptr<ThresholdDialog> dlg;
        if (c.red)
            dlg = std::make_unique<RedRemovalDialog>(grey_pages(2), "빨강색 제거 설정", &owner);
        else
            dlg = std::make_unique<ShadingRemovalDialog>(grey_pages(2), "음영 제거 설정", &owner);
        EXPECT_EQ(dlg->slider()->value(), c.start);
        EXPECT_EQ(dlg->value_label()->text(), QString::number(c.start));
        // Showing a page makes no entry for it: the start value counts as the default until the
        // slider is moved.
        EXPECT_TRUE(dlg->page_thresholds().empty());
        EXPECT_EQ(dlg->progress_label()->text(), "1 / 2");
        EXPECT_FALSE(dlg->previous_button()->isEnabled());
        EXPECT_TRUE(dlg->next_button()->isEnabled());
        QSignalSpy spy(dlg.get(), kFinished);
        dlg->complete_removal();
        ASSERT_EQ(spy.count(), 1);
        // Completing reports every page in the list, including page 1, which was never shown.
        EXPECT_EQ(spy.at(0).at(0).value<Pages>(), (Pages{0, 1}));
        if (c.red) {
            // The fatal check comes first because the lines after it dereference the optional.
            ASSERT_TRUE(owner.red_config);
            EXPECT_TRUE(owner.red_config->page_black_threshes.empty());
            EXPECT_EQ(owner.red_config->default_black_thresh, 90);
            // Each dialog writes its own record and leaves the other one unset.
            EXPECT_FALSE(owner.shading_config);
        } else {
            ASSERT_TRUE(owner.shading_config);
            EXPECT_TRUE(owner.shading_config->page_intensities.empty());
            EXPECT_EQ(owner.shading_config->default_intensity, 210);
            EXPECT_FALSE(owner.red_config);
        }
    }
}

TEST(ThresholdDialogs, TitlesAndLooksDifferAsDesigned) {
    CleanupOwner owner;
    ShadingRemovalDialog shading(grey_pages(1), "음영 제거 설정", &owner);
    RedRemovalDialog red(grey_pages(1), "빨강색 제거 설정", &owner);
    // The title joins the dialog's own fixed name and the caption passed in, which is why the red
    // one shows two spellings of the colour.
    EXPECT_EQ(shading.windowTitle(), "음영 제거 - 음영 제거 설정");
    EXPECT_EQ(red.windowTitle(), "빨간색 제거 - 빨강색 제거 설정");
    EXPECT_EQ(shading.geometry(), QRect(100, 100, 1000, 700));
    EXPECT_EQ(red.geometry(), QRect(120, 120, 1000, 700));
    // The ranges differ as well as the looks: 100 to 250 for shading, 0 to 120 for red.
    EXPECT_EQ(shading.slider()->minimum(), 100);
    EXPECT_EQ(shading.slider()->maximum(), 250);
    EXPECT_EQ(red.slider()->minimum(), 0);
    EXPECT_EQ(red.slider()->maximum(), 120);
    EXPECT_EQ(shading.value_label()->minimumWidth(), 50);
    EXPECT_EQ(red.value_label()->minimumWidth(), 40);
    EXPECT_EQ(shading.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shading.done_button()->styleSheet(), "background-color: #4CAF50; color: white; font-weight: bold;");
}

TEST(ShadingRemovalDialog, ValueCarriesToPagesWithoutEntryAndPerPageValuesComeBack) {
    CleanupOwner owner;
    owner.rotation_angles.emplace();
    {
        ShadingRemovalDialog dlg(grey_pages(3), "음영 제거 설정", &owner);
        // Calls the slot directly, which makes an entry for page 0 and sets the value that is
        // carried forward.
        dlg.on_intensity_changed(150);
        dlg.show_next_image();
        // Page 1 has no entry, so it takes over the 150 last set on page 0.
        EXPECT_EQ(dlg.shading_intensity(), 150);
        EXPECT_EQ(dlg.slider()->value(), 150);
        // Grey 180 lies above 150: the band is whitened on page 1 too.
        EXPECT_EQ(dlg.canvas()->image().pixelColor(5, 5), QColor(Qt::white));
        dlg.complete_removal();
    }
    // Page 1 was shown at 150 but not changed, so only page 0 has an entry.
    EXPECT_EQ(owner.shading_config->page_intensities, (std::map<int, int>{{0, 150}}));
    EXPECT_EQ(owner.shading_config->default_intensity, 150);

    {
        ShadingRemovalDialog dlg(grey_pages(3), "음영 제거 설정", &owner);
        // Reopening reads the record back; this replaces page 0's stored 150 and makes 200 the
        // value carried to page 1.
        dlg.on_intensity_changed(200);
        dlg.show_next_image();
        // The slider stands at the carried 200 here. That matters, because setValue signals only a
        // real change: had it already been at 150, page 1 would get no entry.
        dlg.slider()->setValue(150);  // through the slider's own signal
        dlg.complete_removal();
    }
    EXPECT_EQ(owner.shading_config->page_intensities, (std::map<int, int>{{0, 200}, {1, 150}}));
    // The default is the value in force at completion, 150 from page 1, not the 200 set earlier on
    // page 0.
    EXPECT_EQ(owner.shading_config->default_intensity, 150);

    ShadingRemovalDialog dlg(grey_pages(3), "음영 제거 설정", &owner);
    EXPECT_EQ(dlg.slider()->value(), 200);
    // At 200 the grey 180 band stays.
    EXPECT_EQ(dlg.canvas()->image().pixelColor(5, 5), QColor(180, 180, 180));
    dlg.show_next_image();
    // Page 1 has its own entry, which wins over the 200 just shown on page 0.
    EXPECT_EQ(dlg.slider()->value(), 150);
    dlg.show_next_image();
    // Page 2 has no entry and shows 150, carried on from page 1, while the map still gains nothing
    // for it.
    EXPECT_EQ(dlg.slider()->value(), 150);
    EXPECT_EQ(dlg.value_label()->text(), "150");
    EXPECT_EQ(dlg.page_intensities().count(2), 0u);
    EXPECT_EQ(dlg.progress_label()->text(), "3 / 3");
    EXPECT_FALSE(dlg.next_button()->isEnabled());
    dlg.show_next_image();  // at the end nothing happens
    EXPECT_EQ(dlg.current_index(), 2);
}

TEST(ThresholdDialogs, TurnsRunZeroTwoSeventyOneEightyNinetyAndSwapTheSides) {
    CleanupOwner owner;
    owner.rotation_angles.emplace();
    // A page 60 wide and 40 high, so that a quarter turn shows in the sides.
    RedRemovalDialog dlg(grey_pages(1, 60, 40), "빨강색 제거 설정", &owner);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        dlg.rotate_cw();
        // The stored angle counts counter-clockwise: each clockwise turn takes 90 off, modulo 360,
        // so the first goes from 0 to 270.
        seen.push_back(owner.rotation_angles->at(0));
        if (i == 0) {
            // One pixel of slack for the rounding of the turned image's size.
            EXPECT_NEAR(dlg.canvas()->image().width(), 40, 1);
            EXPECT_NEAR(dlg.canvas()->image().height(), 60, 1);
            // A quarter turn clockwise brings the grey top band to the right side.
            EXPECT_EQ(dlg.canvas()->image().pixelColor(dlg.canvas()->image().width() - 3, 30).red(), 180);
            EXPECT_EQ(dlg.canvas()->image().pixelColor(3, 30), QColor(Qt::white));
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{270, 180, 90, 0}));
    // The four turns above ended at 0, so one turn the other way has to give 90.
    dlg.rotate_ccw();
    EXPECT_EQ(owner.rotation_angles->at(0), 90);
}

TEST(ThresholdDialogs, CancelAndEscapeKeepTurnsAndTheEarlierRecord) {
    for (const bool escape : {false, true}) {
        CleanupOwner owner;
        owner.rotation_angles.emplace();
        // An earlier record with page 0 at 120 and default 130; neither the 240 set below nor the
        // closing may change it.
        owner.shading_config = ShadingConfig{{{0, 120}}, 130};
        ShadingRemovalDialog dlg(grey_pages(2), "음영 제거 설정", &owner);
        QSignalSpy spy(&dlg, kFinished);
        dlg.show_next_image();
        dlg.rotate_cw();
        dlg.on_intensity_changed(240);
        if (escape) {
            // Escape closes the dialog without the page-list signal, while cancel_removal sends
            // that signal once with an empty list. A receiver that waits for it hears nothing
            // after Escape.
            QTest::keyClick(&dlg, Qt::Key_Escape);
            EXPECT_EQ(spy.count(), 0);
        } else {
            dlg.cancel_removal();
            ASSERT_EQ(spy.count(), 1);
            EXPECT_TRUE(spy.at(0).at(0).value<Pages>().isEmpty());
        }
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        // Turns are written to the owner as they are made, so they outlive a rejected dialog;
        // thresholds are written only on completion.
        EXPECT_EQ(owner.rotation_angles->at(1), 270);
        EXPECT_EQ(owner.shading_config->page_intensities, (std::map<int, int>{{0, 120}}));
        EXPECT_EQ(owner.shading_config->default_intensity, 130);
    }
}

TEST(ThresholdDialogs, SliderKeepsTheViewAndANewPageResetsIt) {
    CleanupOwner owner;
    ShadingRemovalDialog dlg(grey_pages(2), "음영 제거 설정", &owner);
    // 120 is one notch of a standard wheel and zooms in by a factor of 1.1.
    tovi::test::wheel(dlg.canvas(), 120);
    dlg.on_intensity_changed(160);
    EXPECT_NEAR(dlg.canvas()->zoom_level(), 1.1, 1e-9);
    // A turn redraws the same page, so it keeps the zoom just as the slider does.
    dlg.rotate_ccw();
    EXPECT_NEAR(dlg.canvas()->zoom_level(), 1.1, 1e-9);
    dlg.show_next_image();
    // Moving to another page sets the zoom back to exactly 1, so no tolerance is needed.
    EXPECT_EQ(dlg.canvas()->zoom_level(), 1.0);
}

TEST(ThresholdDialogs, WithoutRotationRecordTurnsStayInTheDialog) {
    // The rotation map is left unset here, unlike in most tests above.
    CleanupOwner owner;
    ShadingRemovalDialog dlg(grey_pages(1), "음영 제거 설정", &owner);
    dlg.rotate_cw();
    dlg.complete_removal();
    EXPECT_EQ(dlg.rotation_angles().at(0), 270);
    // Completing must not create the map either; the angle can be read only from the dialog.
    EXPECT_FALSE(owner.rotation_angles);
}

TEST(ThresholdDialogs, APageThatCannotBeRenderedShowsNoPictureAndIsLogged) {
    tovi::log::Capture log;
    CleanupOwner owner;
    PreviewPages pages = grey_pages(1);
    // The size is given up front, so the page is listed normally and fails only when it is shown.
    pages.add(1, cv::Size(60, 40), []() -> cv::Mat { throw PageSourceError("PDF 2쪽 렌더링 실패"); });
    RedRemovalDialog dlg(std::move(pages), "빨강색 제거 설정", &owner);
    // Page 0 has a picture first, so the null image below proves that the old one is cleared and
    // not left standing.
    EXPECT_FALSE(dlg.canvas()->image().isNull());
    dlg.show_next_image();
    EXPECT_TRUE(dlg.canvas()->image().isNull());
    EXPECT_TRUE(log.contains("PDF 2쪽 렌더링 실패")) << log.text();
    dlg.on_bt_changed(50);  // still works on the broken page
    dlg.complete_removal();
    // The value is filed under page 1 although it has no picture; page 0 was not changed and gets
    // no entry.
    EXPECT_EQ(owner.red_config->page_black_threshes, (std::map<int, int>{{1, 50}}));
}

TEST(ThresholdDialogs, AnEmptyListShowsNothingAndCompletesWithAnEmptyList) {
    CleanupOwner owner;
    ShadingRemovalDialog dlg(PreviewPages{}, "음영 제거 설정", &owner);
    QSignalSpy spy(&dlg, kFinished);
    // With no current page there is nothing to file the value under, so it ends up only in the
    // default.
    dlg.on_intensity_changed(180);
    // A turn has no page to act on and must pass without effect.
    dlg.rotate_cw();
    dlg.complete_removal();
    ASSERT_EQ(spy.count(), 1);
    // Cancelling sends an empty list too, but here the dialog is completed, so the record below is
    // written.
    EXPECT_TRUE(spy.at(0).at(0).value<Pages>().isEmpty());
    EXPECT_TRUE(owner.shading_config->page_intensities.empty());
    EXPECT_EQ(owner.shading_config->default_intensity, 180);
}
