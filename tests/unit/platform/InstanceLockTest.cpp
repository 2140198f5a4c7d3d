/*
 * Checks InstanceLock, which takes a lock file named TolvexMirrowind in a runtime folder and
 * reports Acquired, HeldByOther or Unavailable. The lock lasts as long as the object and is seen
 * both by other InstanceLock objects in this process and by a forked child. DefaultRuntimeFolder
 * prefers XDG_RUNTIME_DIR; without it, it makes an owner-only folder named after the user id under
 * TMPDIR. It throws RuntimeFolderRefused when that folder already exists open to others or as a
 * link. A lock file that is a link leaves the lock Unavailable.
 */
#include "platform/InstanceLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tolvex::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(InstanceLock, SecondLockOnTheSameNameFails) {
    TempFolder runtime;
    // optional lets the test end the first lock's lifetime partway through with reset.
    std::optional<InstanceLock> first(std::in_place, runtime.Path());
    EXPECT_EQ(first->GetState(), InstanceLock::State::Acquired);
    EXPECT_TRUE(std::filesystem::exists(runtime / "TolvexMirrowind"));

    InstanceLock second(runtime.Path());
    // Even inside one process, a second lock on the same folder is refused.
    EXPECT_EQ(second.GetState(), InstanceLock::State::HeldByOther);

    first.reset();
    // Once the first lock is destroyed, the name can be taken again.
    InstanceLock third(runtime.Path());
    EXPECT_TRUE(third.IsAcquired());
}

TEST(InstanceLock, AnotherProcessSeesTheLock) {
    TempFolder runtime;
    InstanceLock lock(runtime.Path());
    ASSERT_TRUE(lock.IsAcquired());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, since a gtest failure there would not reach the
    // parent; _exit skips the parent's atexit handlers and test teardown.
    if (child == 0) {
        InstanceLock other(runtime.Path());
        ::_exit(other.GetState() == InstanceLock::State::HeldByOther ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 means the child saw HeldByOther.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(InstanceLock, LockInAnotherRuntimeFolderSucceeds) {
    TempFolder one;
    TempFolder two;
    InstanceLock first(one.Path());
    InstanceLock second(two.Path());
    EXPECT_TRUE(first.IsAcquired());
    EXPECT_TRUE(second.IsAcquired());
}

// Without a usable lock file the program runs as a single instance.
TEST(InstanceLock, MissingFolderLeavesItUnavailable) {
    TempFolder runtime;
    // The folder does not exist, so no lock file can be made there.
    InstanceLock lock(runtime / "brak");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Unavailable);
}

TEST(InstanceLock, RuntimeFolderFromEnvironmentElseAFolderOfTheUser) {
    TempFolder tmp;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(InstanceLock::DefaultRuntimeFolder(), "/run/user/4242");
    }
    // With XDG_RUNTIME_DIR unset, TMPDIR decides where the folder goes.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    const std::string folder = InstanceLock::DefaultRuntimeFolder();
    // e.g. uid 1000 gives <tmp>/tolvex-1000.
    EXPECT_EQ(folder, tmp / ("tolvex-" + std::to_string(::getuid())));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // owner_all is 0700, leaving nothing for group or others.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
}

// In the temp folder anyone may make "tolvex-<uid>" first: a folder open to others, or a link
// to one, is refused with its name and never used; a lock file that is a link is not opened.
TEST(InstanceLock, AForeignOrOpenFolderInTheTempFolderIsRefused) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string name = "tolvex-" + std::to_string(::getuid());
    struct Case {
        const char* What;
        void (*Plant)(const TempFolder& tmp, const std::string& folder);
    };
    const Case cases[] = {
        {"open to everybody",
         [](const TempFolder&, const std::string& folder) {
             std::filesystem::create_directory(folder);
             // perms::all is 0777, open to everybody.
             std::filesystem::permissions(folder, std::filesystem::perms::all);
         }},
        {"a link to another folder",
         [](const TempFolder& tmp, const std::string& folder) {
             std::filesystem::create_directory(tmp / "elsewhere");
             std::filesystem::permissions(tmp / "elsewhere", std::filesystem::perms::owner_all);
             // The target is itself owner-only, so the refusal can only come from the name being a
             // link.
             std::filesystem::create_directory_symlink(tmp / "elsewhere", folder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder tmp;
        ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
        c.Plant(tmp, tmp / name);
        try {
            InstanceLock::DefaultRuntimeFolder();
            ADD_FAILURE() << "the folder was taken";
        } catch (const RuntimeFolderRefused& refusal) {
            // The message must name the refused path.
            EXPECT_NE(std::string(refusal.what()).find(tmp / name), std::string::npos) << refusal.what();
        }
    }

    TempFolder own;
    // own/elsewhere does not exist; a lock that followed the link would create it.
    std::filesystem::create_directory_symlink(own / "elsewhere", own / "TolvexMirrowind");
    InstanceLock lock(own.Path());
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(own / "elsewhere")) << "nothing made through the link";
}

}  // namespace
}  // namespace tolvex::platform
