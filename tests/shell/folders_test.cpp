// The output-folder dialog, the writability test and the per-user values.
#include "app/mainwin/folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <fstream>

#include "app/mainwin/window.h"
#include "engine/services/core_state.h"
#include "platform/log/process_log.h"
#include "tests/support/clients.h"
#include "tests/support/core_state.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/test_env.h"

using tovi::app::session;
using tovi::app::ToviFolderDialog;
using tovi::app::WindowClass;
namespace fs = std::filesystem;

namespace {

// Declaration order carries the set-up: the temporary folder exists before the registry variable
// that points into it, and both exist before the window. Destruction runs the other way, so the
// window goes while its seams and its registry are still there.
class Folders : public ::testing::Test {
protected:
    // Runs after the members are built, so the window already exists when the session is reset.
    // The plain file stands in places where a folder is wanted; creating a folder beneath it fails
    // whatever the user's rights.
    void SetUp() override {
        session().reset_member();
        std::ofstream(root_.path() / "a_file") << "not a folder";
    }
    // The session and the core state belong to the process, not to the window, and choosing
    // folders changes both. Left alone, they would carry into the next test.
    void TearDown() override {
        session().reset_member();
        tovi::test::reset_core_state();
    }
    QString at(const std::string& rel) const { return QString::fromStdString((root_.path() / rel).string()); }

    tovi::test::FakeSeams seams_;
    tovi::test::TempDir root_;
    tovi::test::ScopedEnv registry_{"TOVI_REGISTRY_FILE", (root_.path() / "registry.json").string()};
    WindowClass window_{nullptr, nullptr, tovi::test::offline_clients(), seams_.window()};
};

TEST_F(Folders, DialogRefusesBlankRelativeAndUnusableFolders) {
    // Only the start of the text is compared, because the folder errors end with the system's own
    // message. Blank fields are caught before relative paths, and "." counts as relative although
    // it exists.
    const struct {
        QString done, util;
        const char* title;
        const char* text_start;
    } cases[] = {
        {"", at("w"), "경로 선택", "두 경로 모두 입력해야 합니다."},
        {"   ", at("w"), "경로 선택", "두 경로 모두 입력해야 합니다."},
        {"relative/dir", at("w"), "경로 오류", "해당 경로가 존재하지 않습니다."},
        {at("w"), ".", "경로 오류", "해당 경로가 존재하지 않습니다."},
        {at("a_file"), at("w"), "폴더 생성 오류",
         "토비토비완료 폴더를 만들 수 없습니다.\n경로 또는 권한 문제일 수 있습니다.\n\n에러: "},
        {at("w"), at("a_file/x"), "폴더 생성 오류",
         "토비토비유틸 폴더를 만들 수 없습니다.\n경로 또는 권한 문제일 수 있습니다.\n\n에러: "},
    };
    for (const auto& c : cases) {
        ToviFolderDialog dialog(&window_, c.done, c.util, seams_.ui());
        seams_.boxes->shown.clear();
        // accept() is called without opening the dialog. The result starts out as not accepted, so
        // the box is what proves the refusal, and clearing the list beforehand makes the count of
        // 1 belong to this case.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.done.toStdString();
        ASSERT_EQ(seams_.boxes->shown.size(), 1u) << c.done.toStdString();
        EXPECT_EQ(seams_.boxes->shown[0].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(seams_.boxes->shown[0].text.startsWith(QString::fromUtf8(c.text_start)))
            << seams_.boxes->shown[0].text.toStdString();
        EXPECT_EQ(dialog.done_edit->text(), c.done) << "the fields stay as typed";
    }
}

TEST_F(Folders, DialogCreatesBothSubfoldersAndAccepts) {
    // Spaces around a path are trimmed before use, so both fields mean the same folder. That is
    // allowed: the two subfolders have different names and lie side by side. The parent "work"
    // does not exist yet and is created along the way.
    ToviFolderDialog dialog(&window_, "  " + at("work") + "  ", at("work"), seams_.ui());
    EXPECT_EQ(dialog.windowTitle(), "토비토비 폴더 경로 설정");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(root_.path() / "work" / "토비토비완료"));
    EXPECT_TRUE(fs::is_directory(root_.path() / "work" / "토비토비유틸"));
    EXPECT_TRUE(seams_.boxes->shown.empty());
}

TEST_F(Folders, PickersTakeAnAbsoluteFolderAndCancelChangesNothing) {
    ToviFolderDialog dialog(&window_, "keep", "keep", seams_.ui());
    seams_.dialogs->next_folder = at("chosen");
    dialog.change_done();
    EXPECT_EQ(dialog.done_edit->text(), at("chosen"));
    // An empty answer from the folder picker stands for cancel. The field then keeps "keep", which
    // is no absolute path, because paths typed in are judged only on accept.
    seams_.dialogs->next_folder.clear();
    dialog.change_util();
    EXPECT_EQ(dialog.util_edit->text(), "keep");
    EXPECT_EQ(seams_.dialogs->titles, QStringList({"토비토비완료 폴더 경로 선택", "토비토비유틸 폴더 경로 선택"}));
}

// Runs select_and_save_tovi_folder with the two fields filled and 확인 pressed.
void choose(WindowClass& window, const QString& done, const QString& util) {
    // The handler must be in place before the call below, which opens the dialog and returns once
    // it is closed.
    tovi::test::when_modal([done, util](QWidget* modal) {
        auto* dialog = qobject_cast<ToviFolderDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->done_edit->setText(done);
        dialog->util_edit->setText(util);
        dialog->accept();
        // A refused accept() leaves the dialog open. Without the reject() the call below would
        // never return, and the test would hang instead of reporting the refusal.
        if (dialog->isVisible()) dialog->reject();
    });
    window.select_and_save_tovi_folder();
}

// One choice has to arrive in the session, in the core state and in the registry, and is read back
// from each. A name that was never written gives no value, which differs from an empty one.
TEST_F(Folders, ChosenFoldersAreStoredAndUsed) {
    choose(window_, at("work"), at("util"));
    EXPECT_EQ(session().토비토비완료, at("work"));
    EXPECT_EQ(session().토비토비유틸, at("util"));
    EXPECT_EQ(tovi::core::g_토비토비완료(), at("work").toStdString());
    EXPECT_EQ(window_.load_folder_from_registry("토비토비완료"), at("work"));
    EXPECT_EQ(window_.load_folder_from_registry("토비토비유틸"), at("util"));
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, "경로 저장");
    EXPECT_EQ(seams_.boxes->shown[0].text,
              "경로가 저장되었습니다:\n토비토비완료: " + at("work") + "\n토비토비유틸: " + at("util"));
    EXPECT_FALSE(window_.load_folder_from_registry("never_written").has_value());
}

TEST_F(Folders, UnwritableFolderIsRefusedAndNothingStored) {
    // The dialog passes (its subfolders exist), but nothing can be written there.
    std::ofstream(root_.path() / "a_file_dir") << "x";
    // The dialog cannot make its subfolder under a plain file, so it refuses and the helper closes
    // it. The last box is the one looked at, after making sure there is one.
    choose(window_, at("a_file_dir"), at("util"));
    ASSERT_GE(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown.back().title, "폴더 생성 오류") << "a file in the folder's place is refused first";
    seams_.boxes->shown.clear();

    // The subfolder exists, so the dialog passes; writing into a file fails (root
    // ignores permission bits, a file in the folder's place does not).
    session().토비토비완료 = "previous";
    // The capture has to begin before the call, since the failure is told through the log and a
    // false result.
    tovi::log::Capture log;
    EXPECT_FALSE(window_.check_folder_writable(at("a_file")));
    EXPECT_TRUE(log.contains("폴더 접근 오류 (" + at("a_file").toStdString() + "): ")) << log.text();
    // Missing parents are created as well: neither "fresh" nor "deeper" exists before. The test
    // must leave the folder empty, or users would find a stray file in it.
    EXPECT_TRUE(window_.check_folder_writable(at("fresh/deeper")));
    EXPECT_TRUE(fs::is_directory(root_.path() / "fresh" / "deeper"));
    EXPECT_TRUE(fs::is_empty(root_.path() / "fresh" / "deeper")) << "the probe file is removed";
    EXPECT_EQ(session().토비토비완료, "previous");
}

// A failed store must not cost the user the choice. The dialog still passes, the session takes the
// new folder, and the failure box comes first while the usual path box closes the row as the
// third.
TEST_F(Folders, RegistryFailuresShowTheirBoxesAndTheChoiceStillHolds) {
    const auto store = root_.path() / "registry.json";
    const struct {
        const char* content;
        const char* title;
    } cases[] = {
        {R"({"HKEY_CURRENT_USER": {"Software\\토비토비노트": {"denied": true}}})", "권한 오류"},
        {"{ broken", "오류"},
    };
    for (const auto& c : cases) {
        // Opening the stream cuts the old content away, and the temporary closes at the end of the
        // statement, so the window meets exactly this text.
        std::ofstream(store) << c.content;
        seams_.boxes->shown.clear();
        choose(window_, at("work"), at("util"));
        ASSERT_EQ(seams_.boxes->shown.size(), 3u) << c.title;
        EXPECT_EQ(seams_.boxes->shown[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(seams_.boxes->shown[2].title, "경로 저장");
        EXPECT_EQ(session().토비토비완료, at("work")) << "used for the rest of the run";
    }
    // The list is cleared at the start of a turn, not at its end, so it still holds the boxes of
    // the last case, the broken JSON. A case added after it would change what is checked here.
    EXPECT_TRUE(seams_.boxes->shown[0].text.startsWith("레지스트리 저장 중 오류 발생: registry store is not JSON"));
}

}  // namespace
