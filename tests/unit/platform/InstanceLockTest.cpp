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
    std::optional<InstanceLock> first(std::in_place, runtime.Path());
    EXPECT_EQ(first->GetState(), InstanceLock::State::Acquired);
    EXPECT_TRUE(std::filesystem::exists(runtime / "TolvexMirrowind"));

    InstanceLock second(runtime.Path());
    EXPECT_EQ(second.GetState(), InstanceLock::State::HeldByOther);

    first.reset();
    InstanceLock third(runtime.Path());
    EXPECT_TRUE(third.IsAcquired());
}

TEST(InstanceLock, AnotherProcessSeesTheLock) {
    TempFolder runtime;
    InstanceLock lock(runtime.Path());
    ASSERT_TRUE(lock.IsAcquired());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock other(runtime.Path());
        ::_exit(other.GetState() == InstanceLock::State::HeldByOther ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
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
    InstanceLock lock(runtime / "brak");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Unavailable);
}

TEST(InstanceLock, RuntimeFolderFromEnvironmentElseAFolderOfTheUser) {
    TempFolder tmp;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(InstanceLock::DefaultRuntimeFolder(), "/run/user/4242");
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    const std::string folder = InstanceLock::DefaultRuntimeFolder();
    EXPECT_EQ(folder, tmp / ("tolvex-" + std::to_string(::getuid())));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace tolvex::platform
