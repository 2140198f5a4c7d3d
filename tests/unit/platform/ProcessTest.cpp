#include "platform/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/FakeProgram.h"
#include "support/TempFolder.h"

namespace tolvex::platform {
namespace {

using testing::TempFolder;
using testing::WaitUntil;

std::optional<ProcessEntry> FindPid(pid_t pid) {
    for (const auto& process : ListProcesses()) {
        if (process.Pid == pid) {
            return process;
        }
    }
    return std::nullopt;
}

pid_t ReadPid(const std::string& file) {
    std::ifstream in(file);
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

bool HasNoChildren() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// A started program runs on its own: its own session, nothing of ours open, stdio on
// /dev/null, not our child; and it can be found by its name and ended.
TEST(ProcessTest, LaunchedProgramRunsDetachedAndIsListedUntilKilled) {
    TempFolder folder;
    const std::string program = testing::WriteIdleProgram(folder / "name with blanks.sh");
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);

    LaunchDetached(program);
    ::close(leaked);
    EXPECT_TRUE(HasNoChildren());

    const std::string pidFile = program + ".pid";
    ASSERT_TRUE(WaitUntil([&] { return ReadPid(pidFile) > 0; }));
    const pid_t pid = ReadPid(pidFile);

    const auto process = FindPid(pid);
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ("name with blank", process->CommandName);  // the system keeps 15 bytes
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_NE(::getsid(pid), ::getsid(0));

    std::vector<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        descriptors.push_back(entry.path().filename().string() + " " +
                              std::filesystem::read_symlink(entry.path()).string());
    }
    std::sort(descriptors.begin(), descriptors.end());
    // The shell may hold its script open; nothing else beyond the three standard ones.
    std::erase_if(descriptors, [&](const std::string& d) { return d.ends_with(program); });
    EXPECT_EQ((std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}), descriptors);

    EXPECT_TRUE(KillProcess(pid));
    EXPECT_TRUE(WaitUntil([&] { return !FindPid(pid).has_value(); }));
}

TEST(ProcessTest, MissingProgramStartsNothingAndLeavesNoChild) {
    LaunchDetached("/nonexistent/No-IP DUC20.exe");
    EXPECT_TRUE(HasNoChildren());
}

TEST(ProcessTest, ListNamesThisProcessAndSkipsZombies) {
    const pid_t zombie = ::fork();
    if (zombie == 0) {
        ::_exit(0);
    }
    ASSERT_GT(zombie, 0);
    // Once it has ended and is not yet reaped, it is a zombie.
    ASSERT_TRUE(WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(zombie) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return text.find(") Z") != std::string::npos;
    }));

    const auto self = FindPid(::getpid());
    EXPECT_FALSE(FindPid(zombie).has_value());
    int status = 0;
    ::waitpid(zombie, &status, 0);

    ASSERT_TRUE(self.has_value());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(exe, self->ExecutableName);
    EXPECT_EQ(exe.substr(0, 15), self->CommandName);
    EXPECT_EQ(exe, self->Argv0Name);
}

// A started program gets our environment as it is at the launch.
TEST(ProcessTest, EnvironmentOfALaunchedProgramIsRead) {
    TempFolder folder;
    const std::string program = testing::WriteIdleProgram(folder / "idle");
    ::setenv("TOLVEX_PROCESS_TEST", "wartość", 1);
    LaunchDetached(program);
    ::unsetenv("TOLVEX_PROCESS_TEST");
    ASSERT_TRUE(WaitUntil([&] { return ReadPid(program + ".pid") > 0; }));
    const pid_t pid = ReadPid(program + ".pid");

    const auto variables = ProcessEnvironment(pid);
    KillProcess(pid);
    EXPECT_NE(std::find(variables.begin(), variables.end(), "TOLVEX_PROCESS_TEST=wartość"), variables.end());
    EXPECT_TRUE(ProcessEnvironment(0).empty());
}

TEST(ProcessTest, KillingNoProcessFails) {
    EXPECT_FALSE(KillProcess(0));
    EXPECT_FALSE(KillProcess(-1));
}

}  // namespace
}  // namespace tolvex::platform
