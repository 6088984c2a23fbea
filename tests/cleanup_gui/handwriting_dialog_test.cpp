// The handwriting preview driven through its slots and the canvas, with a
// scripted detection in place of the service, and the record read back.
#include "app/cleanup_gui/handwriting_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <opencv2/imgproc.hpp>

#include "app/cleanup_gui/interactive_canvas.h"
#include "app/cleanup_gui/local_blocks.h"
#include "platform/log/process_log.h"
#include "tests/support/dialog_support.h"
#include "tests/support/gui_support.h"

using namespace tovi::cleanup;
using tovi::test::grey_pages;

namespace {

// Three blocks on every page: confidences 0.9, 0.5 and exactly 0.7.
struct ScriptedVision {
    std::vector<std::pair<int, cv::Size>> calls;  // (page, picture size)
    // When set, the detector returns a default Detection without blocks, which the dialog treats
    // as a failed search.
    bool fail = false;
    // The returned function refers to this object, so the object must outlive the dialog using it.
    // Calls are recorded before the failure check and therefore count failed searches too.
    BlockDetector detector() {
        return [this](const cv::Mat& picture, int page) {
            calls.emplace_back(page, picture.size());
            Detection d;
            if (fail) return d;
            d.status = DetectionStatus::found;
            d.blocks = {{0, 2, 2, 10, 8, 0.9}, {1, 20, 2, 10, 8, 0.5}, {2, 40, 2, 10, 8, 0.7}};
            return d;
        };
    }
};

// These are the marks on screen. They can differ from the dialog's removal_states(), which hold
// only selections made by hand.
std::set<int> marks(const HandwritingRemovalDialog& dlg) { return dlg.canvas()->removals(); }

// Clicks the middle of block `id` on the shown canvas.
void click_block(HandwritingRemovalDialog& dlg, int id) {
    for (const TextBlock& b : dlg.canvas()->blocks())
        if (b.id == id) {
            // Both corners go through the canvas mapping and the click lands halfway between them,
            // so the helper works at whatever scale the dialog's layout gives.
            const QPoint a = dlg.canvas()->map_to_widget(b.x, b.y);
            const QPoint z = dlg.canvas()->map_to_widget(b.x + b.w, b.y + b.h);
            tovi::test::click(dlg.canvas(), (a + z) / 2);
            return;
        }
    FAIL() << "no block " << id;
}

}  // namespace

TEST(HandwritingRemovalDialog, ClassifiesStrictlyBelowTheThreshold) {
    struct Case {
        int slider;
        std::set<int> marked;
    };
    ScriptedVision vision;
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(grey_pages(1), "손글씨 제거 설정", &owner, vision.detector());
    EXPECT_EQ(dlg.slider()->value(), 70);
    EXPECT_EQ(dlg.value_label()->text(), "0.70");
    EXPECT_EQ(marks(dlg), std::set<int>{1});  // 0.7 equals the threshold and stays
    // The slider's value is the threshold times 100. At 71, both 0.5 and 0.7 are below 0.71; at
    // 50, the block with exactly 0.5 stays unmarked. The last case also leaves the label at the
    // 0.50 checked afterwards.
    for (const Case& c : {Case{0, {}}, Case{100, {0, 1, 2}}, Case{71, {1, 2}}, Case{50, {}}}) {
        dlg.on_confidence_changed(c.slider);
        EXPECT_EQ(marks(dlg), c.marked) << c.slider;
    }
    EXPECT_EQ(dlg.value_label()->text(), "0.50");
    EXPECT_EQ(dlg.windowTitle(), "손글씨 제거 - 손글씨 제거 설정");
    EXPECT_EQ(dlg.geometry(), QRect(100, 100, 1000, 800));
}

TEST(HandwritingRemovalDialog, StoredThresholdsComeBackWithoutNewEntries) {
    ScriptedVision vision;
    CleanupOwner owner;
    HandwritingConfig stored;
    // 0.29 * 100 is 28.999... in floating point, so the slider shows 29 only if the value is
    // rounded and not cut off.
    stored.page_confidence_thresholds = {{1, 0.29}};
    stored.default_confidence_threshold = 0.5;
    owner.handwriting_config = stored;
    HandwritingRemovalDialog dlg(grey_pages(2), "손글씨 제거 설정", &owner, vision.detector());
    EXPECT_EQ(dlg.slider()->value(), 50);
    EXPECT_EQ(dlg.value_label()->text(), "0.50");
    // Showing a page moves the slider to the default, but that must not be stored as the page's
    // own threshold. Only a change by the member creates an entry.
    EXPECT_EQ(dlg.page_confidence_thresholds().count(0), 0u);
    dlg.show_next_image();
    EXPECT_EQ(dlg.slider()->value(), 29);
    EXPECT_EQ(dlg.value_label()->text(), "0.29");
    // Going back and forth sets the slider from code twice; the stored 0.29 must come through this
    // unchanged.
    dlg.show_previous_image();
    dlg.show_next_image();
    EXPECT_DOUBLE_EQ(dlg.page_confidence_thresholds().at(1), 0.29);
    EXPECT_EQ(dlg.page_confidence_thresholds().count(0), 0u);
}

TEST(HandwritingRemovalDialog, HandFlipOutlivesSliderMoveAcrossNavigation) {
    tovi::log::Capture log;
    ScriptedVision vision;
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(grey_pages(2), "손글씨 제거 설정", &owner, vision.detector());
    dlg.show();
    click_block(dlg, 0);
    // The first flip by hand stores the whole set on screen: block 1, marked by the threshold,
    // together with the clicked block 0.
    EXPECT_EQ(dlg.removal_states().at(0), (std::set<int>{0, 1}));
    EXPECT_TRUE(log.contains("페이지 0 블록 선택 상태 저장"));
    // Once a page has a selection made by hand, moving the slider changes the marks on show and
    // the page's threshold but not that selection. On return the selection wins, while the slider
    // still stands at 100.
    dlg.on_confidence_changed(100);
    EXPECT_EQ(marks(dlg), (std::set<int>{0, 1, 2}));  // on screen only
    dlg.show_next_image();
    dlg.show_previous_image();
    EXPECT_EQ(marks(dlg), (std::set<int>{0, 1}));
    EXPECT_EQ(dlg.slider()->value(), 100);
    EXPECT_EQ(vision.calls.size(), 2u);  // one call per page and opening
}

TEST(HandwritingRemovalDialog, CompletionAfterSliderOnlyStoresThresholdNotSelection) {
    ScriptedVision vision;
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(grey_pages(3, 60, 40), "손글씨 제거 설정", &owner, vision.detector());
    dlg.on_confidence_changed(40);
    // The signal name is overloaded, since QDialog has a finished(int) of its own, so the version
    // carrying the page list must be picked explicitly.
    QSignalSpy spy(&dlg, qOverload<const QList<int>&>(&PreviewDialog::finished));
    dlg.complete_removal();
    ASSERT_TRUE(owner.handwriting_config);
    const HandwritingConfig& r = *owner.handwriting_config;
    // The last threshold used is stored twice, as the entry of page 0 and as the new default. The
    // marks it produced are not stored, because no block was flipped by hand.
    EXPECT_EQ(r.page_confidence_thresholds, (std::map<int, double>{{0, 0.4}}));
    EXPECT_TRUE(r.removal_states.empty());
    EXPECT_DOUBLE_EQ(r.default_confidence_threshold, 0.4);
    EXPECT_EQ(r.detected_blocks_cache.size(), 1u);  // only the page shown
    EXPECT_EQ(r.page_image_sizes.size(), 3u);       // every page of the list
    // Sizes are stored as (height, width): a page 60 wide and 40 high gives (40, 60).
    EXPECT_EQ(r.page_image_sizes.at(2), std::make_pair(40, 60));
    EXPECT_EQ(spy.count(), 1);
}

TEST(HandwritingRemovalDialog, PageTurnedBeforeFirstShowingIsSearchedTurned) {
    ScriptedVision vision;
    CleanupOwner owner;
    // The turn is known before the first search, so the detector must get the turned picture. Its
    // blocks are then already in the coordinates of the page as shown, and the recorded size has
    // to be that of the same picture.
    owner.rotation_angles = RotationAngles{{0, 90}};
    HandwritingRemovalDialog dlg(grey_pages(1, 60, 40), "손글씨 제거 설정", &owner, vision.detector());
    ASSERT_EQ(vision.calls.size(), 1u);
    const cv::Size searched = vision.calls[0].second;
    EXPECT_NEAR(searched.width, 40, 1);
    EXPECT_NEAR(searched.height, 60, 1);
    dlg.complete_removal();
    EXPECT_EQ(owner.handwriting_config->page_image_sizes.at(0), std::make_pair(searched.height, searched.width));
}

TEST(HandwritingRemovalDialog, FailingServiceFallsBackToLocalBlocksOnceAndMarksNone) {
    tovi::log::Capture log;
    // A page of printed lines: dark ink on white.
    cv::Mat page(400, 600, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int line = 0; line < 3; ++line)
        cv::putText(page, "f(x) = x + 3, find x", cv::Point(40, 80 + line * 100), cv::FONT_HERSHEY_SIMPLEX, 1.0,
                    cv::Scalar(20, 20, 20), 2);
    int calls = 0;
    const BlockDetector empty_key = vision_detector(vision_settings("", ""));
    // Wraps the real detector to count how often it is asked; its failure brings in the local
    // search.
    BlockDetector counted = [&](const cv::Mat& p, int n) {
        ++calls;
        return empty_key(p, n);
    };
    CleanupOwner owner;
    HandwritingRemovalDialog dlg(PreviewPages({{page, 0}, {page, 1}}), "손글씨 제거 설정", &owner, counted);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("[Vision API]")) << log.text();
    const auto& blocks = dlg.canvas()->blocks();
    // Boxes of the printed lines (words far apart may stay apart), not one around the sheet.
    ASSERT_FALSE(blocks.empty());
    std::set<int> rows;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].id, static_cast<int>(i));
        // Local blocks carry full confidence. The threshold goes no higher than 1.0 and only
        // values strictly below it are marked, so the slider never marks them; only a click can.
        EXPECT_EQ(blocks[i].confidence, 1.0);
        EXPECT_LT(blocks[i].h, 60);
        EXPECT_GT(blocks[i].w, 100);
        // The lines are written at baselines 80, 180 and 280, and their tops lie a little above,
        // so dividing y by 100 gives 0, 1 and 2. A box around the whole sheet or a lost line would
        // change this set.
        rows.insert(blocks[i].y / 100);
    }
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(marks(dlg).empty());
    dlg.show_next_image();
    dlg.show_previous_image();
    // The blocks found locally are cached like those of the service, so returning to a page does
    // not ask the failing service again.
    EXPECT_EQ(calls, 2);  // page 0 came from the cache
    EXPECT_TRUE(log.contains("[손글씨] 최종 블록 개수: " + std::to_string(blocks.size())));
}

TEST(HandwritingRemovalDialog, NoBlockSourceShowsThePageWithoutBlocks) {
    tovi::log::Capture log;
    ScriptedVision vision;
    vision.fail = true;
    CleanupOwner owner;
    // The page is blank, so the local search finds nothing either. The page is still shown, and
    // its threshold can still be set and stored.
    HandwritingRemovalDialog dlg(PreviewPages({{cv::Mat(30, 30, CV_8UC3, cv::Scalar(255, 255, 255)), 0}}),
                                 "손글씨 제거 설정", &owner, vision.detector());
    EXPECT_FALSE(dlg.canvas()->image().isNull());
    EXPECT_TRUE(dlg.canvas()->blocks().empty());
    dlg.on_confidence_changed(20);
    EXPECT_DOUBLE_EQ(dlg.page_confidence_thresholds().at(0), 0.2);
    EXPECT_TRUE(log.contains("[손글씨] 최종 블록 개수: 0"));
}

TEST(HandwritingRemovalDialog, SelectionsOfPagesNotShownAgainKeepTheirBlocks) {
    ScriptedVision vision;
    CleanupOwner owner;
    HandwritingConfig stored;
    stored.removal_states = {{1, {4}}};
    stored.detected_blocks_cache = {{1, {{4, 1, 1, 5, 5, 0.2}}}};
    // The stored size deliberately differs from the (40, 60) that page 1 really has, so finding
    // (61, 41) afterwards proves that the entry was carried over and not measured again.
    stored.page_image_sizes = {{1, {61, 41}}};
    owner.handwriting_config = stored;
    HandwritingRemovalDialog dlg(grey_pages(2, 60, 40), "손글씨 제거 설정", &owner, vision.detector());
    dlg.complete_removal();  // page 1 never shown in this opening
    const HandwritingConfig& r = *owner.handwriting_config;
    EXPECT_EQ(r.removal_states.at(1), std::set<int>{4});
    // A selection is only a set of block ids, which mean something only together with the block
    // list and picture size they came from. All three must therefore survive as one.
    ASSERT_EQ(r.detected_blocks_cache.count(1), 1u);
    EXPECT_EQ(r.detected_blocks_cache.at(1), stored.detected_blocks_cache.at(1));
    EXPECT_EQ(r.page_image_sizes.at(1), std::make_pair(61, 41));
}

TEST(HandwritingRemovalDialog, TurnAfterDetectionTurnsTheBlocksAndKeepsTheSelection) {
    ScriptedVision vision;
    CleanupOwner owner;
    owner.rotation_angles.emplace();
    HandwritingRemovalDialog dlg(grey_pages(1, 60, 40), "손글씨 제거 설정", &owner, vision.detector());
    dlg.show();
    click_block(dlg, 0);
    const std::set<int> chosen = dlg.removal_states().at(0);
    // The turn is applied to the cached blocks instead of searching again. Block ids stay the
    // same, so the selection made before the turn still names the same blocks.
    dlg.rotate_cw();
    const auto& cached = dlg.detected_blocks_cache().at(0);
    EXPECT_NEAR(cached.size.width, 40, 1);
    EXPECT_NEAR(cached.size.height, 60, 1);
    // Block 0 at (2, 2, 10, 8) of a 60 x 40 page: a quarter turn clockwise puts it at the top right.
    const TextBlock& b = cached.blocks.at(0);
    // For a clockwise quarter turn of a page of height 40, the new x is 40 - y - h = 30 and the
    // new y is the old x, 2. Width and height change places.
    EXPECT_NEAR(b.x, 40 - 2 - 8, 1);
    EXPECT_NEAR(b.y, 2, 1);
    EXPECT_EQ(b.w, 8);
    EXPECT_EQ(b.h, 10);
    EXPECT_EQ(vision.calls.size(), 1u);
    EXPECT_EQ(marks(dlg), chosen);
    dlg.complete_removal();
    // The recorded size must be that of the turned picture, since the cached blocks are now in its
    // coordinates.
    EXPECT_EQ(owner.handwriting_config->page_image_sizes.at(0), std::make_pair(cached.size.height, cached.size.width));
}

TEST(LocalTextBlocks, BlankPageHasNoBlocksAndSmallSpecksAreDropped) {
    cv::Mat page(200, 200, CV_8UC3, cv::Scalar(255, 255, 255));
    EXPECT_TRUE(local_text_blocks(page).empty());
    cv::rectangle(page, cv::Rect(10, 10, 15, 15), cv::Scalar(0, 0, 0), cv::FILLED);  // 15 px wide: too narrow
    cv::rectangle(page, cv::Rect(50, 100, 60, 12), cv::Scalar(0, 0, 0), cv::FILLED);
    // Only the 60 x 12 bar remains, and its box starts and ends with the ink: x = 50 and w = 60,
    // without a margin at the sides.
    const auto blocks = local_text_blocks(page);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].x, 50);
    EXPECT_EQ(blocks[0].w, 60);
}
