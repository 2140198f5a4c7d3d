#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/tray/TrayFixture.h"
#include "ui/StatusWindow.h"
#include "ui/TrayIcon.h"
#include "ui/WelcomeWizard.h"

namespace tolvex::testing {
namespace {

class DesktopEventsTest : public TrayFixture {};

// A second instance: the three-line box titled "Tolvex Mirrowind" with the information icon;
// the first one goes on undisturbed.
TEST_F(DesktopEventsTest, SecondInstanceGetsTheThreeLineBox) {
    WriteConfig(0);
    app::AppCore& first = Build();
    first.Start();
    ClosePopups();

    ui::DesktopEvents secondEvents;
    app::AppCore second(CoreSetup(/*hasWizard=*/true), secondEvents, noIP_);
    secondEvents.Attach(second, [] {});
    EXPECT_EQ(app::AppCore::StartResult::SecondInstance, second.Start());
    ASSERT_NE(nullptr, secondEvents.LatestBox());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), secondEvents.LatestBox()->windowTitle());
    EXPECT_EQ(QString::fromUtf8("Program jest już uruchomiony!\n"
                                "Jeżeli brakuje ikonki programu przy zegarze wciśnij CTRL + ALT + DELETE i\n"
                                "usuń proces o nazwie Tolvex Mirrowind, a następnie uruchom program ponownie."),
              secondEvents.LatestBox()->text());
    EXPECT_EQ(QMessageBox::Information, secondEvents.LatestBox()->icon());
    EXPECT_EQ(nullptr, secondEvents.Tray()->SystemTrayIcon());
    EXPECT_TRUE(AnswerBox().has_value());
    secondEvents.Detach();
    EXPECT_TRUE(Accepts(first.ListeningPort()));
}

// A first start: the welcome window, no icon, nothing listening; once it closes, the icon,
// the server and the announcement.
TEST_F(DesktopEventsTest, FirstStartWaitsForTheWelcomeWindow) {
    WriteConfig(0, /*start=*/0);
    app::AppCore& core = Build();
    EXPECT_EQ(app::AppCore::StartResult::WaitingForWizard, core.Start());
    ui::WelcomeWizard* wizard = events_->Wizard();
    ASSERT_NE(nullptr, wizard);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(nullptr, events_->Tray()->SystemTrayIcon());
    EXPECT_EQ(0, core.ListeningPort());

    wizard->FinishButton()->click();
    EXPECT_EQ(app::ServerState::Running, core.State());
    EXPECT_TRUE(Accepts(core.ListeningPort()));
    EXPECT_NE(nullptr, events_->Tray()->SystemTrayIcon());
    EXPECT_EQ(std::vector<QString>{QString::fromUtf8("Serwer WWW został uruchomiony!")}, PopupTexts());
    EXPECT_EQ("[Tolvex]\r\nStart=1\r\nPort=0\r\nMessage=1\r\nMessageTime=2\r\nMessageLayered=0\r\n",
              TempFolder::Read(app_ / "conf/config.conf"));
}

// The popups take the time and the transparency of the settings in memory.
TEST_F(DesktopEventsTest, AnnouncementsUseTheSettingsInMemory) {
    WriteConfig(0, 1, /*message=*/1, /*messageTime=*/5, /*layered=*/55);
    Build().Start();
    const auto popups = Popups();
    ASSERT_EQ(1u, popups.size());
    EXPECT_EQ(1260 + 5000, popups[0]->Slide().OutAt());
    EXPECT_EQ(QStringLiteral("started"), popups[0]->StatusName());
    EXPECT_NEAR(200 / 255.0, popups[0]->windowOpacity(), 0.002);
}

TEST_F(DesktopEventsTest, NoAnnouncementUnlessMessageIsOne) {
    WriteConfig(0, 1, /*message=*/2);
    Build().Start();
    EXPECT_TRUE(Popups().empty());
}

// Without a notification area (none offscreen), the status window stands in for the icon:
// titled "Tolvex Mirrowind", with the server's state and the same menu.
TEST_F(DesktopEventsTest, StatusWindowStandsInWithoutANotificationArea) {
    WriteConfig(0);
    app::AppCore& core = Build();
    core.Start();
    ui::TrayIcon* tray = events_->Tray();
    ASSERT_TRUE(SpinUntil([&] { return tray->FallbackWindow() != nullptr; }));
    ui::StatusWindow* window = tray->FallbackWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), window->windowTitle());
    EXPECT_EQ(QString::fromUtf8("Serwer WWW działa na porcie %1.").arg(core.ListeningPort()),
              window->StateLabel()->text());

    Item("startStopAction")->trigger();
    EXPECT_EQ(QString::fromUtf8("Serwer WWW jest zatrzymany."), window->StateLabel()->text());

    window->MenuButton()->click();
    EXPECT_TRUE(Menu()->isVisible());
    Menu()->hide();

    // Its close button only minimises it; "Zamknij" ends the program, and the window goes.
    window->close();
    EXPECT_EQ(window, tray->FallbackWindow());
    core.ShutDown();
    EXPECT_EQ(nullptr, tray->FallbackWindow());
    EXPECT_EQ(nullptr, tray->SystemTrayIcon());
}

}  // namespace
}  // namespace tolvex::testing
