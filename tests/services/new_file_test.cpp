// Files made new: a partial file is published only under a name nothing
// holds, never through a link, and the sweep takes only the partial files
// of writers that are gone.
#include "platform/files/new_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using tovi::platform::files::PartialFile;
using tovi::platform::files::remove_stale_partials;
using tovi::test::entry_names;
using tovi::test::read_file;
using tovi::test::TempDir;
using tovi::test::write_file;

// A refused publish must leave the partial file usable: the same object is published a second time
// under a free name and must still carry its content.
TEST(NewFile, PublishingNeverReplacesOrFollowsWhatHoldsTheName) {
    struct Case {
        const char* what;
        // `outside` is a second folder with the file the links point to, so a write that went
        // through a link would show up there.
        std::function<void(const fs::path& target, const fs::path& outside)> plant;
    };
    const Case cases[] = {
        {"a file", [](const fs::path& t, const fs::path&) { write_file(t.parent_path(), t.filename(), "earlier"); }},
        {"a folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }},
        {"a link to a file", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "victim", t); }},
        {"a dangling link", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "missing", t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, outside;
        write_file(outside.path(), "victim", "not yours");
        const fs::path target = dir.path() / "out.pdf";
        c.plant(target, outside.path());
        // symlink_status looks at the entry itself. Plain status would follow the link and report
        // a regular file for the first link and nothing for the dangling one.
        const auto before = fs::symlink_status(target).type();

        PartialFile file(dir.path());
        file.write("new content");
        file.sync();
        EXPECT_FALSE(file.publish(target));
        EXPECT_EQ(fs::symlink_status(target).type(), before);
        EXPECT_EQ(read_file(outside.path() / "victim"), "not yours");
        EXPECT_FALSE(fs::exists(outside.path() / "missing"));

        EXPECT_TRUE(file.publish(dir.path() / "out (2).pdf"));
        EXPECT_EQ(read_file(dir.path() / "out (2).pdf"), "new content");
        // Two names and no third: the partial name is gone once the file is published. The space
        // sorts before the dot, so "out (2).pdf" comes first.
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"out (2).pdf", "out.pdf"}));
    }
}

// The inner block ends the object's life without a publish, and its destructor has to remove the
// half-written file.
TEST(NewFile, AnUnpublishedFileLeavesNothing) {
    TempDir dir;
    {
        PartialFile file(dir.path());
        file.write("half");
        EXPECT_TRUE(tovi::platform::files::is_partial_name(file.path().filename().string()));
        EXPECT_EQ(file.path().parent_path(), dir.path());
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(NewFile, TheSweepTakesOnlyPartialFilesWhoseWriterIsGone) {
    TempDir dir;
    // A writer of another process that is killed while it writes, and one
    // that still runs.
    auto writer = [&](int ready) {
        // The byte goes out only after the partial file exists, so the parent's read doubles as
        // the signal that it is on disk. The loop never ends and SIGKILL runs no destructors, so
        // the file is left behind.
        PartialFile file(dir.path());
        file.write("half");
        (void)!::write(ready, "x", 1);
        for (;;) ::pause();
    };
    pid_t children[2];
    for (pid_t& child : children) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        child = ::fork();
        ASSERT_GE(child, 0);
        // writer() never returns, so the child does not run on into the parent's checks.
        if (child == 0) writer(pipe_fds[1]);
        char c;
        ASSERT_EQ(::read(pipe_fds[0], &c, 1), 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
    }
    ::kill(children[0], SIGKILL);
    ::waitpid(children[0], nullptr, 0);
    // One of this process, still being written, and files that only look alike.
    PartialFile mine(dir.path());
    write_file(dir.path(), "out.pdf", "finished");
    write_file(dir.path(), ".tovi_writing_.txt", "someone else's");

    // Two files from the children, one of this process and two lookalikes make five. The first
    // sweep takes only the killed child's file, which leaves four.
    EXPECT_EQ(entry_names(dir.path()).size(), 5u);
    EXPECT_EQ(remove_stale_partials(dir.path()), 1);
    EXPECT_EQ(entry_names(dir.path()).size(), 4u);
    EXPECT_TRUE(fs::exists(mine.path()));

    ::kill(children[1], SIGKILL);
    ::waitpid(children[1], nullptr, 0);
    // The second child's file was spared while its writer ran and is taken now that the writer has
    // been killed and waited for.
    EXPECT_EQ(remove_stale_partials(dir.path()), 1);
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(remove_stale_partials(dir.path() / "missing"), 0);
    EXPECT_TRUE(fs::exists(mine.path()));
    EXPECT_TRUE(fs::exists(dir.path() / "out.pdf"));
}
