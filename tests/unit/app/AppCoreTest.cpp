#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/NoIPClient.h"
#include "support/Ports.h"
#include "support/TempFolder.h"

namespace tolvex::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string CoreText(const char* utf8) { return utf8; }  // the core speaks UTF-8

// Records the core's events, in order, in one log shared with the No-IP fake.
class RecordingEvents final : public CoreEvents {
public:
    explicit RecordingEvents(std::vector<std::string>& log) : log_(log) {}

    void ServerStateChanged(ServerState) override {}
    void TrayIconChanged(TrayIconChange change) override {
        static const char* const names[] = {"tray add", "tray modify", "tray delete"};
        log_.push_back(names[static_cast<int>(change)]);
    }
    void MessageRaised(const CoreMessage& message) override {
        static const char* const kinds[] = {"error", "information"};
        Boxes.push_back(message.Title + " | " + message.Text + " | " + kinds[static_cast<int>(message.Kind)]);
        log_.push_back("box");
    }
    void Announced(const std::string& text) override {
        Notifications.push_back(text);
        log_.push_back("notification");
    }
    void FirstRunWizardNeeded() override { log_.push_back("wizard"); }

    std::vector<std::string> Boxes;
    std::vector<std::string> Notifications;

private:
    std::vector<std::string>& log_;
};

class RecordingNoIPClient final : public NoIPClient {
public:
    explicit RecordingNoIPClient(std::vector<std::string>& log) : log_(log) {}
    void Launch() override { log_.push_back("launch no-ip"); }
    bool Find() override { return false; }
    void Kill() override { log_.push_back("kill no-ip"); }

private:
    std::vector<std::string>& log_;
};

using testing::Accepts;
using testing::PortBlocker;

// An application folder with conf/config.conf and conf/httpd.addr.conf, and a runtime
// folder of its own for the single-instance lock.
class AppCoreTest : public ::testing::Test {
protected:
    AppCoreTest() {
        std::filesystem::create_directories(app_ / "conf");
        std::filesystem::create_directories(runtime_ / "run");
        app_.Write("conf/httpd.addr.conf", "");
    }

    void WriteConfig(int port, int message, int noIP = 0, int start = 1) {
        app_.Write("conf/config.conf", "[Tolvex]\r\nStart=" + std::to_string(start) +
                                           "\r\nPort=" + std::to_string(port) +
                                           "\r\nMessage=" + std::to_string(message) +
                                           "\r\nNoIP=" + std::to_string(noIP) + "\r\n");
    }

    AppCore::Setup Setup(bool hasWizard = false) const { return {app_.Path(), runtime_ / "run", hasWizard}; }

    testing::TempFolder app_;
    testing::TempFolder runtime_;
    std::vector<std::string> log_;
    RecordingEvents events_{log_};
    RecordingNoIPClient noIP_{log_};
};

TEST_F(AppCoreTest, StartAnnouncesOnlyWhenMessageIsExactlyOne) {
    for (const int message : {1, 0, 2}) {
        SCOPED_TRACE(message);
        RecordingEvents events(log_);
        WriteConfig(0, message);
        AppCore core(Setup(), events, noIP_);

        EXPECT_EQ(core.Start(), AppCore::StartResult::Started);
        EXPECT_EQ(core.State(), ServerState::Running);
        EXPECT_STREQ(StartStopCaption(core.State()), "&Stop");
        EXPECT_TRUE(core.RestartEnabled());
        EXPECT_TRUE(Accepts(core.ListeningPort()));
        EXPECT_THAT(events.Boxes, IsEmpty());
        if (message == 1) {
            EXPECT_THAT(events.Notifications, ElementsAre(CoreText("Serwer WWW został uruchomiony!")));
        } else {
            EXPECT_THAT(events.Notifications, IsEmpty());
        }
    }
}

TEST_F(AppCoreTest, PortInUseShowsTheServersTextAndStopsUntilStartedAgain) {
    for (const int message : {1, 0}) {
        SCOPED_TRACE(message);
        RecordingEvents events(log_);
        PortBlocker blocker;
        WriteConfig(blocker.Port(), message);
        AppCore core(Setup(), events, noIP_);

        core.Start();
        EXPECT_THAT(events.Boxes,
                    ElementsAre("Tolvex Mirrowind | Could not bind socket. Address and port are already in use. | error"));
        EXPECT_EQ(core.State(), ServerState::Stopped);
        EXPECT_STREQ(StartStopCaption(core.State()), "&Start");
        EXPECT_FALSE(core.RestartEnabled());
        if (message == 1) {
            EXPECT_THAT(events.Notifications, ElementsAre(CoreText("Serwer został zatrzymany!")));
        } else {
            EXPECT_THAT(events.Notifications, IsEmpty());
        }

        // Once the port is free, "&Start" binds the configured port.
        blocker.Release();
        core.ToggleServer();
        EXPECT_EQ(core.State(), ServerState::Running);
        EXPECT_EQ(core.ListeningPort(), blocker.Port());
        EXPECT_TRUE(Accepts(blocker.Port()));
    }
}

TEST_F(AppCoreTest, MissingFolderFileLeavesTheServerNotStarted) {
    std::filesystem::remove(app_ / "conf/httpd.addr.conf");
    WriteConfig(0, 1, /*noIP=*/1);
    AppCore core(Setup(), events_, noIP_);

    core.Start();
    EXPECT_THAT(events_.Boxes,
                ElementsAre("Tolvex Mirrowind | Cannot open file " + app_.Path() + "/conf/httpd.addr.conf. | error"));
    EXPECT_EQ(core.State(), ServerState::NotStarted);
    EXPECT_STREQ(StartStopCaption(core.State()), "&Stop");
    EXPECT_FALSE(core.RestartEnabled());
    EXPECT_EQ(core.ListeningPort(), 0);
    // The keys stay unread: no No-IP client, and no announcement on the way to "stopped".
    EXPECT_EQ(core.Message, 0);
    core.ToggleServer();
    EXPECT_EQ(core.State(), ServerState::Stopped);
    EXPECT_THAT(events_.Notifications, IsEmpty());
    EXPECT_THAT(log_, ElementsAre("tray add", "tray modify", "box", "tray modify"));
}

TEST_F(AppCoreTest, RestartKeepsThePortAndAnnouncesIt) {
    WriteConfig(0, 1);
    AppCore core(Setup(), events_, noIP_);
    core.Start();
    const int port = core.ListeningPort();

    core.RestartServer();
    EXPECT_EQ(core.State(), ServerState::Running);
    EXPECT_EQ(core.ListeningPort(), port);
    EXPECT_TRUE(Accepts(port));
    EXPECT_THAT(events_.Notifications, ElementsAre(CoreText("Serwer WWW został uruchomiony!"),
                                                      CoreText("Serwer został zrestartowany!")));
}

TEST_F(AppCoreTest, CloseWhileRunningStopsSilentlyEndsNoIPThenRemovesTheTray) {
    WriteConfig(0, 1, /*noIP=*/1);
    AppCore core(Setup(), events_, noIP_);
    core.Start();
    const int port = core.ListeningPort();
    ASSERT_TRUE(Accepts(port));

    core.ShutDown();
    EXPECT_EQ(core.State(), ServerState::Stopped);
    EXPECT_FALSE(Accepts(port));
    EXPECT_THAT(log_, ElementsAre("tray add", "tray modify", "launch no-ip", "tray modify", "notification",
                                  "tray modify", "kill no-ip", "tray delete"));
    EXPECT_EQ(core.FolderListSnapshot()->RecordCount(), 0u);
}

TEST_F(AppCoreTest, SecondInstanceGetsTheThreeLineMessage) {
    WriteConfig(0, 0);
    AppCore first(Setup(), events_, noIP_);
    ASSERT_EQ(first.Start(), AppCore::StartResult::Started);

    RecordingEvents secondEvents(log_);
    AppCore second(Setup(), secondEvents, noIP_);
    EXPECT_EQ(second.Start(), AppCore::StartResult::SecondInstance);
    EXPECT_THAT(secondEvents.Boxes,
                ElementsAre(CoreText("Tolvex Mirrowind | Program jest już uruchomiony!\n"
                                   "Jeżeli brakuje ikonki programu przy zegarze wciśnij CTRL + ALT + DELETE i\n"
                                   "usuń proces o nazwie Tolvex Mirrowind, a następnie uruchom program ponownie."
                                   " | information")));
    EXPECT_EQ(second.ListeningPort(), 0);
}

TEST_F(AppCoreTest, FirstRunWaitsForTheWizardWhereThereIsOne) {
    WriteConfig(0, 0, 0, /*start=*/0);
    AppCore core(Setup(/*hasWizard=*/true), events_, noIP_);

    EXPECT_EQ(core.Start(), AppCore::StartResult::WaitingForWizard);
    EXPECT_EQ(core.State(), ServerState::FirstRun);
    EXPECT_EQ(core.ListeningPort(), 0);
    EXPECT_THAT(log_, ElementsAre("wizard"));

    core.StartNormally();
    EXPECT_EQ(core.State(), ServerState::Running);
    EXPECT_THAT(log_, ElementsAre("wizard", "tray add", "tray modify", "tray modify"));
}

TEST_F(AppCoreTest, FirstRunWithoutWizardStartsAtOnce) {
    WriteConfig(0, 0, 0, /*start=*/0);
    AppCore core(Setup(), events_, noIP_);

    EXPECT_EQ(core.Start(), AppCore::StartResult::Started);
    EXPECT_EQ(core.State(), ServerState::Running);
}

}  // namespace
}  // namespace tolvex::app
