#include "app/ProcessNoIPClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeProgram.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tolvex::app {
namespace {

using testing::TempFolder;
using testing::WaitUntil;

struct NameCase {
    const char* CommandName;
    const char* ExecutableName;
    const char* Argv0Name;
    bool IsClient;
};

class ClientNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClientNameTest, ClientIsKnownByAnyOfItsNamesInAnyCase) {
    const NameCase& c = GetParam();
    EXPECT_EQ(c.IsClient, ProcessNoIPClient::IsClient({1, c.CommandName, c.ExecutableName, c.Argv0Name}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClientNameTest,
    ::testing::Values(NameCase{"No-IP DUC20.exe", "", "", true}, NameCase{"no-ip duc20.exe", "", "", true},
                      NameCase{"NO-IP DUC20", "", "", true}, NameCase{"sh", "dash", "sh", false},
                      NameCase{"wine64-preload", "wine64-preload", "No-IP DUC20.exe", true},
                      NameCase{"Old No-IP DUC20 copy", "", "", true}, NameCase{"", "my no-ip duc20 build", "", true},
                      NameCase{"duc.exe", "duc.exe", "duc.exe", false}, NameCase{"No-IP DUC2.exe", "", "", false},
                      NameCase{"No-IP  DUC20.exe", "", "", false}, NameCase{"", "", "", false}));

TEST(ProcessNoIPClientTest, ClientPathIsInTheNoIPFolder) {
    EXPECT_EQ("/srv/tolvex/no-ip/No-IP DUC20.exe", ProcessNoIPClient::ClientPathIn("/srv/tolvex"));
}

// The operations with fake clients (idle scripts). Every process the test starts carries a
// mark in its environment and the client under test sees only marked processes, so tests
// running at the same time never find or end each other's client.
class ProcessNoIPClientRunTest : public ::testing::Test {
protected:
    ProcessNoIPClientRunTest()
        : mark_("TOLVEX_NOIP_TEST=" + folder_.Path()),
          scopedMark_("TOLVEX_NOIP_TEST", folder_.Path().c_str()),
          client_(ProcessNoIPClient::ClientPathIn(folder_.Path()),
                  [this](const platform::ProcessEntry& process) { return Marked(process.Pid); }) {
        ::mkdir((folder_ / "no-ip").c_str(), 0755);
        ::mkdir((folder_ / "elsewhere").c_str(), 0755);
    }

    ~ProcessNoIPClientRunTest() override {
        for (const auto& process : platform::ListProcesses()) {
            if (Marked(process.Pid)) {
                platform::KillProcess(process.Pid);
            }
        }
    }

    bool Marked(pid_t pid) const {
        const auto variables = platform::ProcessEnvironment(pid);
        return std::find(variables.begin(), variables.end(), mark_) != variables.end();
    }

    // Started as the user would: by path, not through the client under test.
    pid_t StartProgram(const std::string& path) {
        testing::WriteIdleProgram(path);
        const pid_t launched = platform::LaunchDetached(path);
        pid_t pid = 0;
        EXPECT_TRUE(WaitUntil([&] {
            pid = static_cast<pid_t>(std::atol(TempFolder::Read(path + ".pid").c_str()));
            return pid > 0;
        }));
        EXPECT_EQ(launched, pid) << "the number of the program itself, not of a step on the way";
        return pid;
    }

    bool Running(pid_t pid) const {
        const auto processes = platform::ListProcesses();
        return std::any_of(processes.begin(), processes.end(),
                           [pid](const platform::ProcessEntry& process) { return process.Pid == pid; });
    }

    TempFolder folder_;
    std::string mark_;
    testing::ScopedEnv scopedMark_;
    ProcessNoIPClient client_;
};

TEST_F(ProcessNoIPClientRunTest, LaunchedClientIsFoundAndKilled) {
    testing::WriteIdleProgram(client_.ClientPath());
    EXPECT_FALSE(client_.Find());

    client_.Launch();
    EXPECT_TRUE(WaitUntil([&] { return client_.Find(); }));

    client_.Kill();
    EXPECT_TRUE(WaitUntil([&] { return !client_.Find(); }));
}

TEST_F(ProcessNoIPClientRunTest, MissingClientFileLaunchesNothing) {
    client_.Launch();
    EXPECT_FALSE(WaitUntil([&] { return client_.Find(); }, std::chrono::milliseconds(300)));
}

// The user's own copy from another folder is found and ended by its name; a copy under
// another name is never found, and survives Kill.
TEST_F(ProcessNoIPClientRunTest, ClientIsKnownByNameWhereverItLies) {
    const pid_t otherName = StartProgram(folder_ / "elsewhere/duc.exe");
    EXPECT_FALSE(client_.Find());

    const pid_t first = StartProgram(folder_ / "elsewhere/No-IP DUC20.exe");
    const pid_t second = StartProgram(client_.ClientPath());
    EXPECT_TRUE(client_.Find());

    client_.Kill();
    EXPECT_TRUE(WaitUntil([&] { return !Running(first) && !Running(second); }));
    EXPECT_FALSE(client_.Find());
    EXPECT_TRUE(Running(otherName));
}

// Started by the program, the client is the one the program ends: a copy the user started
// by hand goes on.
TEST_F(ProcessNoIPClientRunTest, KillEndsOnlyTheClientItStarted) {
    testing::WriteIdleProgram(client_.ClientPath());
    const pid_t users = StartProgram(folder_ / "elsewhere/No-IP DUC20.exe");
    client_.Launch();
    pid_t ours = 0;
    ASSERT_TRUE(WaitUntil([&] {
        ours = static_cast<pid_t>(std::atol(TempFolder::Read(client_.ClientPath() + ".pid").c_str()));
        return ours > 0;
    }));
    ASSERT_NE(ours, users);

    client_.Kill();
    EXPECT_TRUE(WaitUntil([&] { return !Running(ours); }));
    EXPECT_TRUE(Running(users));

    // Having ended its own, it is back to ending every copy of this user.
    client_.Kill();
    EXPECT_TRUE(WaitUntil([&] { return !Running(users); }));
}

}  // namespace
}  // namespace tolvex::app
