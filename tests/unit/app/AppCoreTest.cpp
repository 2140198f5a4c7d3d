#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/NoIPClient.h"
#include "platform/FileError.h"
#include "support/CoreFixture.h"
#include "support/Ports.h"

namespace tolvex::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string CoreText(const char* utf8) { return utf8; }  // the core speaks UTF-8

using testing::Accepts;
using testing::CoreEventRecorder;
using testing::PortBlocker;

// Several cores may share one application folder (a second instance); their events and
// No-IP client's steps go to one log.
class AppCoreTest : public ::testing::Test, public testing::CoreFolders {
protected:
    void WriteConfig(int port, int message, int noIP = 0, int start = 1) {
        CoreFolders::WriteConfig({{"Start", start}, {"Port", port}, {"Message", message}, {"NoIP", noIP}});
    }

    CoreEventRecorder events_;
    testing::FakeNoIPClient noIP_{&events_.Steps};
    std::vector<std::string>& log_ = events_.Steps;
};

TEST_F(AppCoreTest, StartAnnouncesOnlyWhenMessageIsExactlyOne) {
    for (const int message : {1, 0, 2}) {
        SCOPED_TRACE(message);
        CoreEventRecorder events;
        WriteConfig(0, message);
        AppCore core(CoreSetup(), events, noIP_);

        EXPECT_EQ(core.Start(), AppCore::StartResult::Started);
        EXPECT_EQ(core.State(), ServerState::Running);
        EXPECT_STREQ(StartStopCaption(core.State()), "&Stop");
        EXPECT_TRUE(core.RestartEnabled());
        EXPECT_TRUE(Accepts(core.ListeningPort()));
        EXPECT_THAT(events.Boxes, IsEmpty());
        if (message == 1) {
            EXPECT_THAT(events.Announcements, ElementsAre(CoreText("Serwer WWW został uruchomiony!")));
        } else {
            EXPECT_THAT(events.Announcements, IsEmpty());
        }
    }
}

// A port another program holds: a Polish box naming it and where to choose another, the
// server stopped without a popup saying so (it never started), and "&Start" tries again.
TEST_F(AppCoreTest, PortInUseNamesThePortAndStopsUntilStartedAgain) {
    for (const int message : {1, 0}) {
        SCOPED_TRACE(message);
        CoreEventRecorder events;
        PortBlocker blocker;
        WriteConfig(blocker.Port(), message);
        AppCore core(CoreSetup(), events, noIP_);

        core.Start();
        EXPECT_THAT(events.Boxes, ElementsAre("Tolvex Mirrowind | Nie można uruchomić serwera: port " +
                                              std::to_string(blocker.Port()) +
                                              " jest już zajęty przez inny program. Wybierz inny port w oknie "
                                              "„Ustawienia”. | error"));
        EXPECT_EQ(core.State(), ServerState::Stopped);
        EXPECT_STREQ(StartStopCaption(core.State()), "&Start");
        EXPECT_FALSE(core.RestartEnabled());
        EXPECT_THAT(events.Announcements, IsEmpty());

        // Once the port is free, "&Start" binds the configured port.
        blocker.Release();
        core.ToggleServer();
        EXPECT_EQ(core.State(), ServerState::Running);
        EXPECT_EQ(core.ListeningPort(), blocker.Port());
        EXPECT_TRUE(Accepts(blocker.Port()));
    }
}

TEST_F(AppCoreTest, MissingFolderFileLeavesTheServerNotStarted) {
    std::filesystem::remove(App / "conf/httpd.addr.conf");
    WriteConfig(0, 1, /*noIP=*/1);
    AppCore core(CoreSetup(), events_, noIP_);

    core.Start();
    EXPECT_THAT(events_.Boxes,
                ElementsAre("Tolvex Mirrowind | Cannot open file " + App.Path() + "/conf/httpd.addr.conf. | error"));
    EXPECT_EQ(core.State(), ServerState::NotStarted);
    EXPECT_STREQ(StartStopCaption(core.State()), "&Stop");
    EXPECT_FALSE(core.RestartEnabled());
    EXPECT_EQ(core.ListeningPort(), 0);
    // The keys stay unread: no No-IP client, and no announcement on the way to "stopped".
    EXPECT_FALSE(core.CurrentSettings().ShowMessages);
    core.ToggleServer();
    EXPECT_EQ(core.State(), ServerState::Stopped);
    EXPECT_THAT(events_.Announcements, IsEmpty());
    EXPECT_THAT(log_, ElementsAre("tray add", "tray modify", "box", "tray modify"));
}

// The passwords' file laid out or copied readable by all is made the owner's alone at start.
TEST_F(AppCoreTest, StartMakesTheFolderFileOwnerOnly) {
    const auto file = App / "conf/httpd.addr.conf";
    App.Write("conf/httpd.addr.conf", "/\r\nsrv\r\nsrv\r\njan\r\ntajne\r\n");
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    WriteConfig(0, 0);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
    EXPECT_EQ(core.FolderListSnapshot()->Login(0), "jan");
    EXPECT_THAT(events_.Boxes, IsEmpty());
}

TEST_F(AppCoreTest, RestartKeepsThePortAndAnnouncesIt) {
    WriteConfig(0, 1);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    const int port = core.ListeningPort();

    core.RestartServer();
    EXPECT_EQ(core.State(), ServerState::Running);
    EXPECT_EQ(core.ListeningPort(), port);
    EXPECT_TRUE(Accepts(port));
    EXPECT_THAT(events_.Announcements,
                ElementsAre(CoreText("Serwer WWW został uruchomiony!"), CoreText("Serwer został zrestartowany!")));
}

// A port saved while the server runs is the one the next start or restart binds.
TEST_F(AppCoreTest, StartAndRestartBindTheSavedPort) {
    WriteConfig(0, 0);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        const int before = core.ListeningPort();
        int saved = 0;
        {
            PortBlocker blocker;
            saved = blocker.Port();
        }
        SettingsValues values = core.SettingsForEditing();
        values.Options.Port = saved;
        core.ApplySettings(values);
        EXPECT_EQ(core.ListeningPort(), before) << "saving alone binds nothing";
        if (restart) {
            core.RestartServer();
        } else {
            core.ToggleServer();
            core.ToggleServer();
        }
        EXPECT_EQ(core.State(), ServerState::Running);
        EXPECT_EQ(core.ListeningPort(), saved);
        EXPECT_TRUE(Accepts(saved));
    }
}

// Every announcement says what it is about; the desktop picks its picture from that.
TEST_F(AppCoreTest, AnnouncementsCarryTheirKind) {
    WriteConfig(0, 1);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    core.RestartServer();
    core.ToggleServer();
    EXPECT_THAT(events_.AnnouncementKinds,
                ElementsAre(AnnouncementKind::ServerStarted, AnnouncementKind::ServerRestarted,
                            AnnouncementKind::ServerStopped));
}

// "Wyczyść": the log emptied between a silent stop and a silent start; a log that cannot be
// emptied leaves the server stopped and says why.
TEST_F(AppCoreTest, ClearingTheLogRestartsTheServerSilently) {
    std::filesystem::create_directories(App / "logs");
    App.Write("logs/access.log", "1.1.1.1|t|/a|\r\n");
    WriteConfig(0, 1);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    events_.Clear();

    core.ClearAccessLog();
    EXPECT_EQ(testing::TempFolder::Read(App / "logs/access.log"), "");
    EXPECT_EQ(core.State(), ServerState::Running);
    EXPECT_TRUE(Accepts(core.ListeningPort()));
    EXPECT_THAT(events_.Announcements, IsEmpty());

    std::filesystem::remove(App / "logs/access.log");
    std::filesystem::create_directories(App / "logs/access.log");
    EXPECT_THROW(core.ClearAccessLog(), platform::FileError);
    EXPECT_EQ(core.State(), ServerState::Stopped);
}

TEST_F(AppCoreTest, CloseWhileRunningStopsSilentlyEndsNoIPThenRemovesTheTray) {
    WriteConfig(0, 1, /*noIP=*/1);
    AppCore core(CoreSetup(), events_, noIP_);
    core.Start();
    const int port = core.ListeningPort();
    ASSERT_TRUE(Accepts(port));

    core.ShutDown();
    EXPECT_EQ(core.State(), ServerState::Stopped);
    EXPECT_FALSE(Accepts(port));
    EXPECT_THAT(log_, ElementsAre("tray add", "tray modify", "launch no-ip", "tray modify", "announce", "tray modify",
                                  "kill no-ip", "tray delete"));
    EXPECT_EQ(core.FolderListSnapshot()->RecordCount(), 0u);
}

// A second instance holds nothing and says nothing itself: its runner asks the running one
// to come forward.
TEST_F(AppCoreTest, SecondInstanceStartsNothing) {
    WriteConfig(0, 0);
    AppCore first(CoreSetup(), events_, noIP_);
    ASSERT_EQ(first.Start(), AppCore::StartResult::Started);

    CoreEventRecorder secondEvents;
    AppCore second(CoreSetup(), secondEvents, noIP_);
    EXPECT_EQ(second.Start(), AppCore::StartResult::SecondInstance);
    EXPECT_THAT(secondEvents.Steps, IsEmpty());
    EXPECT_EQ(second.ListeningPort(), 0);
}

// "Domeny No-IP" without the client's file says where the file is expected, and starts nothing.
TEST_F(AppCoreTest, NoIPWithoutItsFileSaysWhereItBelongs) {
    WriteConfig(0, 0);
    testing::FakeNoIPClient missing;
    missing.Missing = "/srv/tolvex/no-ip/No-IP DUC20.exe";
    AppCore core(CoreSetup(), events_, missing);
    core.Start();
    core.OpenNoIPClient();
    EXPECT_THAT(events_.Boxes, ElementsAre("Tolvex Mirrowind | Nie znaleziono programu No-IP. Umieść go w pliku "
                                           "„/srv/tolvex/no-ip/No-IP DUC20.exe” i wybierz „Domeny No-IP” "
                                           "ponownie. | error"));
    EXPECT_EQ(missing.Launches, 0);
    EXPECT_FALSE(core.NoIPClientEndsWithProgram());
}

TEST_F(AppCoreTest, FirstRunWaitsForTheWizardWhereThereIsOne) {
    WriteConfig(0, 0, 0, /*start=*/0);
    AppCore core(CoreSetup(/*hasWizard=*/true), events_, noIP_);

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
    AppCore core(CoreSetup(), events_, noIP_);

    EXPECT_EQ(core.Start(), AppCore::StartResult::Started);
    EXPECT_EQ(core.State(), ServerState::Running);
}

}  // namespace
}  // namespace tolvex::app
