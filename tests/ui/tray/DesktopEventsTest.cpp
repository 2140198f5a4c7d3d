#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <future>

#include "ui/tray/TrayFixture.h"
#include "ui/InstanceBeacon.h"
#include "ui/StatusWindow.h"
#include "ui/TrayIcon.h"
#include "ui/WelcomeWizard.h"

namespace tolvex::testing {
namespace {

class DesktopEventsTest : public TrayFixture {};

// A second instance starts nothing and shows nothing by itself: the program asks the running
// one to come forward, and shows "Program jest już uruchomiony!" only when nobody answers.
TEST_F(DesktopEventsTest, SecondInstanceStartsNothing) {
    WriteConfig(0);
    app::AppCore& first = Build();
    first.Start();
    ClosePopups();

    ui::DesktopEvents secondEvents;
    app::AppCore second(CoreSetup(/*hasWizard=*/true), secondEvents, noIP_);
    secondEvents.Attach(second, [] {});
    EXPECT_EQ(app::AppCore::StartResult::SecondInstance, second.Start());
    EXPECT_EQ(nullptr, secondEvents.LatestBox());
    EXPECT_EQ(nullptr, secondEvents.Tray()->SystemTrayIcon());
    EXPECT_EQ(0, second.ListeningPort());
    secondEvents.Detach();
    EXPECT_TRUE(Accepts(first.ListeningPort()));
}

// The running one's beacon: asked by a second start, it brings the status window back from
// its minimised state (the only way back on a desktop without a tray or a taskbar) and says so.
TEST_F(DesktopEventsTest, ASecondStartBringsTheRunningOneForward) {
    WriteConfig(0);
    Build().Start();
    ClosePopups();
    const std::string runtime = Runtime / "run";
    EXPECT_FALSE(ui::AskRunningInstanceToShow(runtime, std::chrono::milliseconds(200))) << "nobody listens yet";

    ui::InstanceBeacon beacon(runtime, [this] { events_->BringForward(); });
    ASSERT_TRUE(beacon.Listening());
    ui::TrayIcon* tray = events_->Tray();
    ASSERT_TRUE(SpinUntil([&] { return tray->FallbackWindow() != nullptr; }));
    ui::StatusWindow* window = tray->FallbackWindow();
    window->close();
    EXPECT_TRUE(window->isMinimized());

    // The asking side blocks, as a second start does; the beacon answers from this event loop.
    auto asked =
        std::async(std::launch::async, [&] { return ui::AskRunningInstanceToShow(runtime, std::chrono::seconds(5)); });
    ASSERT_TRUE(SpinUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(asked.get());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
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
    // The router box is ticked in the welcome window.
    EXPECT_EQ("[Tolvex]\r\nStart=1\r\nPort=0\r\nMessage=1\r\nMessageTime=2\r\nMessageLayered=0\r\nRouterPorts=1\r\n",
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
    EXPECT_EQ(QString::fromUtf8("Serwer WWW działa na porcie %1.\n").arg(core.ListeningPort()) +
                  QString::fromStdString(core.VisitorAddress()),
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

// A tray that comes after the program (a panel autostarted at login after it): until then no
// icon is made (one made too early would never reach a StatusNotifierItem host) and the
// status window stands in; once the tray is there the icon comes and the window goes.
TEST_F(DesktopEventsTest, ATrayThatComesLaterGetsTheIconAndTheStatusWindowGoes) {
    WriteConfig(0);
    app::AppCore& core = Build();
    bool trayThere = false;
    ui::TrayIcon* tray = events_->Tray();
    tray->SetTrayProbe([&trayThere] { return trayThere; });
    core.Start();
    ASSERT_TRUE(SpinUntil([&] { return tray->FallbackWindow() != nullptr; }));
    EXPECT_EQ(nullptr, tray->SystemTrayIcon());

    trayThere = true;
    ASSERT_TRUE(SpinUntil([&] { return tray->FallbackWindow() == nullptr; }, 5000));
    ASSERT_NE(nullptr, tray->SystemTrayIcon());
    EXPECT_TRUE(tray->SystemTrayIcon()->isVisible());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind\n") + QString::fromStdString(core.VisitorAddress()),
              tray->SystemTrayIcon()->toolTip());
    core.ShutDown();
    EXPECT_EQ(nullptr, tray->SystemTrayIcon());
}

}  // namespace
}  // namespace tolvex::testing
