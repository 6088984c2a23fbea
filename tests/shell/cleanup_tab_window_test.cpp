// Tab 1 in the main window against the stand-in gateway: the member's
// clean-up counter, the settings buttons, the boxes through the window's seam
// and a run written into the member's utility folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

#include "app/cleanup_gui/cleanup_tab.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "engine/core/json.h"
#include "engine/services/image_host.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

using tovi::app::session;
using tovi::app::WindowClass;

namespace {

// Member order matters: home_ must stand before registry_, whose initialiser builds its path from
// it. The registry variable points into a temporary folder for the whole test, so nothing stored
// by a window reaches the user's own settings.
class CleanupTabWindow : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but gtest still calls TearDown, which
    // therefore has to cope with clients that were never set up.
    void SetUp() override {
        s_ = tovi::test::use_standins();
        if (!s_) GTEST_SKIP() << "stand-ins are not running";
        session().reset_member();
        session().id = "demo";
        session().고유번호 = 1001;
        session().토비토비유틸 = QString::fromStdString(utility_.path().string());
    }
    void TearDown() override {
        session().reset_member();
        tovi::test::leave_standins(s_);
    }
    // Reads the count back through the gateway rather than from the window, so it proves what was
    // stored. No value comes back for a failed query, a missing row and a null column alike. The
    // column may arrive as a number or as text, so "2" and 2 both give 2.
    std::optional<long long> counter() const {
        const auto rows = tovi::app::query(s_.clients, "SELECT 유틸 FROM 태그토비토비노트회원 WHERE id = ?",
                                           tovi::Json::array({"demo"}));
        if (!rows || rows->empty() || (*rows)[0]["유틸"].is_null()) return std::nullopt;
        const auto& v = (*rows)[0]["유틸"];
        return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<long long>();
    }
    tovi::test::StandinClients s_;
    tovi::test::FakeSeams seams_;
    tovi::test::TempDir home_;
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (home_.path() / "registry.json").string()};
    tovi::test::TempDir utility_;
};

}  // namespace

// The count goes up before the list is looked at: two presses with no files give counts 1 and 2 as
// well as two warnings. Moving the empty-list check ahead of the counter would break this.
TEST_F(CleanupTabWindow, EveryStartCountsAndAnEmptyListWarns) {
    WindowClass window(nullptr, nullptr, s_.clients, seams_.window());
    window.lazy_initialize();
    EXPECT_EQ(counter(), std::nullopt);
    window.w<QPushButton>("pushButton_5")->click();
    EXPECT_EQ(counter(), 1);  // a first run of a member whose counter is null
    window.w<QPushButton>("pushButton_5")->click();
    EXPECT_EQ(counter(), 2);
    ASSERT_EQ(seams_.boxes->shown.size(), 2u);
    EXPECT_EQ(seams_.boxes->shown[0].icon, tovi::app::BoxIcon::warning);
    EXPECT_EQ(seams_.boxes->shown[0].title, "경고");
    EXPECT_EQ(seams_.boxes->shown[0].text, "처리할 파일이 없습니다.");

    // The button starts disabled and follows checkBox_25. Its style text is compared whole, so a
    // change of colour or spacing in the window has to be repeated here.
    auto* red = window.w<QPushButton>("pushButton_18");
    EXPECT_FALSE(red->isEnabled());
    window.w<QCheckBox>("checkBox_25")->setChecked(true);
    EXPECT_TRUE(red->isEnabled());
    EXPECT_EQ(red->styleSheet(), "background-color: #4CAF50; color: white; font-weight: bold;");
}

TEST_F(CleanupTabWindow, VisionRequestsVerifyAgainstTheWindowsCaBundle) {
    WindowClass window(nullptr, nullptr, s_.clients, seams_.window());
    window.lazy_initialize();
    ASSERT_NE(window.cleanup_tab, nullptr);
    const std::string ca = s_.clients.images->settings().ca_bundle;
    // Two empty strings would compare equal below, so the bundle has to be known to be set before
    // the comparison means anything.
    ASSERT_FALSE(ca.empty());
    // An empty bundle would fall back to the system store instead of the shipped one.
    EXPECT_EQ(window.cleanup_tab->seams().worker_context().vision.ca_bundle, ca);
}

TEST_F(CleanupTabWindow, ARunWritesIntoTheUtilityFolderAndEndsWithItsBox) {
    WindowClass window(nullptr, nullptr, s_.clients, seams_.window());
    window.lazy_initialize();
    tovi::test::TempDir scans;
    QStandardItemModel model;  // the upload page makes it at the first addition
    model.setHorizontalHeaderLabels({"파일명", "경로"});
    for (const char* name : {"a.png", "b.png"}) {
        QImage page(300, 200, QImage::Format_RGB888);
        page.fill(QColor(230, 230, 230));
        const QString path = QString::fromStdString((scans.path() / name).string());
        ASSERT_TRUE(page.save(path));
        model.appendRow({new QStandardItem(name), new QStandardItem(path)});
    }
    window.w<QTableView>("tableutil")->setModel(&model);
    window.w<QCheckBox>("checkBox_24")->setChecked(true);
    window.w<QPushButton>("pushButton_5")->click();
    // click() runs its slots before it returns, and no event has been handled since. The worker
    // and the busy text must therefore already be in place when the slot ends, which is what bars
    // a late change of state.
    EXPECT_TRUE(window.file_process_worker);
    EXPECT_EQ(window.w<QPushButton>("pushButton_5")->text(), "처리 중...");

    // Waits for the first box instead of the worker, for at most 60 seconds. By the time the spin
    // that brought the box returns, the worker must be gone too, as checked below.
    QElapsedTimer clock;
    clock.start();
    while (seams_.boxes->shown.empty() && clock.elapsed() < 60000) tovi::test::spin(50);
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].icon, tovi::app::BoxIcon::information);
    EXPECT_EQ(seams_.boxes->shown[0].title, "완료");
    EXPECT_FALSE(window.file_process_worker);
    EXPECT_TRUE(window.w<QTextEdit>("textEdit_3")->toPlainText().contains("✅ 처리 완료"));
    // The run puts its results in a subfolder of the session's folder, not in that folder itself.
    // Two pictures are expected to give two PDF files, one for each; other file types there are
    // not counted.
    const QDir out(session().토비토비유틸 + "/토비토비유틸");
    EXPECT_EQ(out.entryList({"*.pdf"}).size(), 2);
    // The model dies before the window, being declared later, so the table lets go of it first.
    window.w<QTableView>("tableutil")->setModel(nullptr);
}
