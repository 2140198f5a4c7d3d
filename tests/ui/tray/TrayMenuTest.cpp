/*
 * Exercises the tray menu of the offscreen desktop built by TrayFixture: the order of its items,
 * their captions, pictures and enabled states, and what each item does. Each test writes a config,
 * builds and starts the core, then triggers QActions found by object name, or first calls
 * PrepareToOpen or OpenAt so that the menu is refreshed from the core. Effects are read back
 * through the clipboard, through the Opened list that records URLs in place of a browser, through
 * message boxes read with AnswerBox, through the WindowLauncher's windows, and through the client
 * object's flags and counters. Shared folder entries and the client's picture are current only
 * after a preparation, and an error met while preparing keeps the menu shut.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "app/ProcessNoIPClient.h"
#include "support/FakeProgram.h"
#include "support/ScopedEnv.h"
#include "ui/tray/TrayFixture.h"
#include "ui/AddressQrWindow.h"
#include "ui/MakerAddresses.h"
#include "ui/TrayIcon.h"
#include "ui/WindowLauncher.h"

namespace tolvex::testing {
namespace {

// A named fixture only, so that these tests group under TrayMenuTest.
class TrayMenuTest : public TrayFixture {};

// One expected visible item; for a "-" row only isSeparator is checked, and Enabled and HasPicture
// are ignored.
struct ItemRow {
    const char* Caption;  // "-" for a separator
    bool Enabled;
    bool HasPicture;
};

// The items in order, each with its access key, and the two links of "Brenwick"; the address
// items work while the server listens.
TEST_F(TrayMenuTest, ItemsInOrderWithCaptionsPicturesAndStates) {
    WriteConfig(0);
    Build().Start();
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    // Nineteen visible rows; the row at index 16 is the one whose submenu holds the two links,
    // read further down.
    const ItemRow rows[] = {
        {"Tolvex Mirrowind 1.1", false, true},
        {"&Stop", true, true},
        {"&Restart", true, true},
        {"-", true, false},
        {"&Kopiuj adres", true, true},
        {"&Otwórz w przeglądarce", true, true},
        {"Kod &QR", true, true},
        {"-", true, false},
        {"Foldery u&dostępnione", true, true},
        {"Folder &Główny", true, true},
        {"-", true, false},
        {"Domeny &No-IP", true, true},
        {"-", true, false},
        {"&Połączenia", true, true},
        {"&Ustawienia", true, true},
        {"-", true, false},
        {"&Brenwick", true, true},
        {"&Informacje", true, true},
        {"&Zamknij", true, true},
    };
    // The plain address beside the HTTPS one is there only while HTTPS serves, the router's
    // items only with RouterPorts=1.
    QList<QAction*> actions;
    // A hidden item must be one of the three that depend on HTTPS or the router; any other hidden
    // item fails, with its object name printed.
    for (QAction* action : Menu()->actions()) {
        if (action->isVisible()) {
            actions.append(action);
        } else {
            EXPECT_TRUE(QStringList({QStringLiteral("copyPlainAddressAction"), QStringLiteral("copyInternetAddressAction"),
                                     QStringLiteral("routerStateAction")})
                            .contains(action->objectName()))
                << action->objectName().toStdString();
        }
    }
    // The counts must match before the rows are indexed, or actions[i] could run past the list.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(actions.size()));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const ItemRow& row = rows[i];
        if (std::string(row.Caption) == "-") {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(QString::fromUtf8(row.Caption), actions[i]->text());
        EXPECT_EQ(row.Enabled, actions[i]->isEnabled());
        EXPECT_EQ(row.HasPicture, !actions[i]->icon().isNull());
    }
    // Index 16 must stay in step with the rows above if items are added or moved.
    const QList<QAction*> links = actions[16]->menu()->actions();
    ASSERT_EQ(2, links.size());
    EXPECT_EQ(QStringLiteral("&Tolvex"), links[0]->text());
    EXPECT_EQ(QStringLiteral("&Forum"), links[1]->text());
    EXPECT_FALSE(links[0]->icon().isNull());
    EXPECT_FALSE(links[1]->icon().isNull());
}

// Start, stop, start and restart from the menu: the caption, its picture, "Restart", the
// tray icon and the port follow; each step is announced.
TEST_F(TrayMenuTest, StartStopAndRestartFollowTheServer) {
    WriteConfig(0);
    app::AppCore& core = Build();
    core.Start();
    // The bound port is kept: after a stop, a start and a restart, the test expects the same port
    // to accept again, although the config asks for 0.
    const int port = core.ListeningPort();
    ASSERT_TRUE(Accepts(port));
    ui::TrayIcon* tray = events_->Tray();
    ASSERT_NE(nullptr, tray->SystemTrayIcon());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind\n") + QString::fromStdString(core.VisitorAddress()),
              tray->SystemTrayIcon()->toolTip());
    EXPECT_TRUE(tray->ShowsRunning());
    EXPECT_TRUE(SamePicture(Item("startStopAction")->icon(), "menu/stop.svg"));

    Item("startStopAction")->trigger();
    EXPECT_EQ(QStringLiteral("&Start"), Item("startStopAction")->text());
    EXPECT_TRUE(SamePicture(Item("startStopAction")->icon(), "menu/start.svg"));
    EXPECT_FALSE(Item("restartAction")->isEnabled());
    EXPECT_FALSE(tray->ShowsRunning());
    // While the server is stopped, the tooltip drops the address line and keeps only the title.
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), tray->SystemTrayIcon()->toolTip());
    EXPECT_FALSE(Accepts(port));

    Item("startStopAction")->trigger();
    EXPECT_EQ(QStringLiteral("&Stop"), Item("startStopAction")->text());
    EXPECT_TRUE(Item("restartAction")->isEnabled());
    EXPECT_TRUE(tray->ShowsRunning());
    EXPECT_TRUE(Accepts(port));

    Item("restartAction")->trigger();
    EXPECT_TRUE(Accepts(port));
    // PopupTexts sorts alphabetically, so the first start and the menu's start give the two
    // "uruchomiony" lines first, whatever order they came in; a restart is announced once as
    // "zrestartowany", not as a stop plus a start.
    EXPECT_EQ(
        (std::vector<QString>{
            QString::fromUtf8("Serwer WWW został uruchomiony!"), QString::fromUtf8("Serwer WWW został uruchomiony!"),
            QString::fromUtf8("Serwer został zatrzymany!"), QString::fromUtf8("Serwer został zrestartowany!")}),
        PopupTexts());
}

TEST_F(TrayMenuTest, FailedBindShowsTheErrorAndLeavesTheServerStopped) {
    // The blocker keeps the port busy, so the server's bind fails and the error box appears during
    // Start.
    PortBlocker holder;
    WriteConfig(holder.Port());

    Build().Start();
    // The box is read while the port is still held, and released before the assertions;
    // holder.Port() is still read afterwards for the expected text.
    const auto box = AnswerBox();
    holder.Release();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), box->Title);
    EXPECT_EQ(QString::fromUtf8("Nie można uruchomić serwera: port %1 jest już zajęty przez inny program. "
                                "Wybierz inny port w oknie „Ustawienia”.")
                  .arg(holder.Port()),
              box->Text);
    EXPECT_EQ(QMessageBox::Critical, box->Icon);
    EXPECT_EQ(QStringLiteral("&Start"), Item("startStopAction")->text());
    EXPECT_FALSE(Item("restartAction")->isEnabled());
    EXPECT_FALSE(events_->Tray()->ShowsRunning());
    // A failed start leaves no popup at all, neither a start nor a stop.
    EXPECT_TRUE(PopupTexts().empty()) << "a server that never started is not announced as stopped";
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    // Nothing listens, so the address items are disabled after preparation.
    EXPECT_FALSE(Item("copyAddressAction")->isEnabled());
    EXPECT_FALSE(Item("addressQrAction")->isEnabled());
}

// The address visitors use: copied, opened in the browser, or shown as a QR code.
TEST_F(TrayMenuTest, AddressItemsCopyOpenAndShowTheAddress) {
    WriteConfig(0);
    app::AppCore& core = Build();
    core.Start();
    const QString address = QString::fromStdString(core.VisitorAddress());
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(address.endsWith(QStringLiteral(":%1/").arg(core.ListeningPort())));
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());

    Item("copyAddressAction")->trigger();
    EXPECT_EQ(address, QGuiApplication::clipboard()->text());
    Item("openAddressAction")->trigger();
    EXPECT_EQ(std::vector<QUrl>{QUrl(address)}, Opened);

    Item("addressQrAction")->trigger();
    ASSERT_TRUE(SpinUntil([&] { return events_->Launcher()->AddressQrOpen(); }));
    auto* window = qobject_cast<ui::AddressQrWindow*>(events_->Launcher()->AddressQr());
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(QStringLiteral("Kod QR"), window->windowTitle());
    EXPECT_EQ(address, window->AddressLabel()->text());
    EXPECT_FALSE(window->CodeLabel()->pixmap().isNull());

    // The start popup says the address too.
    const auto popups = Popups();
    // The start popup carries the address as its last line, after a newline.
    EXPECT_TRUE(std::any_of(popups.begin(), popups.end(), [&](const ui::NotificationPopup* popup) {
        return popup->MessageLabel()->text().endsWith(QLatin1Char('\n') + address);
    }));
}

TEST_F(TrayMenuTest, UnreadableFolderFileLeavesTheServerNotStarted) {
    // Without the folder file the start shows a box and the server does not run, yet the menu
    // still offers "&Stop"; the icon exists but does not show a running server.
    std::filesystem::remove(app_ / "conf/httpd.addr.conf");
    WriteConfig(0);
    app::AppCore& core = Build();
    core.Start();
    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(QString::fromStdString("Cannot open file " + app_.Path() + "/conf/httpd.addr.conf."), box->Text);
    EXPECT_EQ(QStringLiteral("&Stop"), Item("startStopAction")->text());
    EXPECT_FALSE(Item("restartAction")->isEnabled());
    EXPECT_NE(nullptr, events_->Tray()->SystemTrayIcon());
    EXPECT_FALSE(events_->Tray()->ShowsRunning());

    // "&Stop" leads to the stopped state, without an announcement (the keys were not read).
    Item("startStopAction")->trigger();
    EXPECT_EQ(QStringLiteral("&Start"), Item("startStopAction")->text());
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(TrayMenuTest, SharedFolderEntriesAreMadeAtEveryOpening) {
    WriteConfig(0);
    // Each record spans five lines, and its first two lines join into the path: "/" and
    // "srv/muzyka" give "/srv/muzyka".
    app_.Write("conf/httpd.addr.conf", "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\nhome/jan/R&B\r\nrb\r\njan\r\nx\r\n");
    app::AppCore& core = Build();
    core.Start();
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    QMenu* folders = Item("sharedFoldersAction")->menu();
    QList<QAction*> entries = folders->actions();
    ASSERT_EQ(2, entries.size());
    EXPECT_EQ(QStringLiteral("/srv/muzyka"), entries[0]->text());
    EXPECT_EQ(QStringLiteral("/srv/muzyka"), entries[0]->toolTip());
    // An ampersand in a path is doubled in the caption so that Qt does not take it as an access
    // key; the tooltip keeps the real path.
    EXPECT_EQ(QStringLiteral("/home/jan/R&&B"), entries[1]->text());
    EXPECT_EQ(QStringLiteral("/home/jan/R&B"), entries[1]->toolTip());

    entries[1]->trigger();
    ASSERT_EQ(1u, Opened.size());
    // Triggering an entry opens its real path, not the caption, as a local-file URL.
    EXPECT_EQ(QUrl::fromLocalFile(QStringLiteral("/home/jan/R&B")), Opened[0]);

    // A list changed in the meantime shows at the next opening; an empty one gives none.
    ShareFolders(core, {{"/srv/www", "www", "", ""}});
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    entries = folders->actions();
    ASSERT_EQ(1, entries.size());
    EXPECT_EQ(QStringLiteral("/srv/www"), entries[0]->text());
    ShareFolders(core, {});
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    EXPECT_TRUE(folders->actions().isEmpty());
}

TEST_F(TrayMenuTest, RecordWithOnlyItsFirstLineKeepsTheMenuShut) {
    WriteConfig(0);
    // The second record has only its first line, so the core runs past the end of the list while
    // it builds the menu.
    app_.Write("conf/httpd.addr.conf", "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\n");
    app::AppCore& core = Build();
    core.Start();

    // OpenAt runs the same preparation; on this error it shows the box and does not show the menu.
    events_->Menu()->OpenAt(QPoint(10, 10));
    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), box->Title);
    EXPECT_EQ(QStringLiteral("List index out of bounds (6)"), box->Text);
    EXPECT_FALSE(Menu()->isVisible());

    // Mended, it opens again.
    ShareFolders(core, {{"/srv/muzyka", "muzyka", "", ""}});
    events_->Menu()->OpenAt(QPoint(10, 10));
    EXPECT_TRUE(Menu()->isVisible());
    Menu()->hide();
}

TEST_F(TrayMenuTest, FoldersAndLinksOpenOnTheDesktop) {
    WriteConfig(0);
    Build().Start();
    // These three items work without PrepareToOpen; the main folder is the httpd folder inside the
    // application folder.
    Item("mainFolderAction")->trigger();
    Item("homePageAction")->trigger();
    Item("forumAction")->trigger();
    EXPECT_EQ((std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(app_.Path() + "/httpd")),
                                 QUrl(QString::fromLatin1(ui::kWebSite)), QUrl(QString::fromLatin1(ui::kForum))}),
              Opened);
}

// Each window once: while it is open its item makes no second one; after it has closed, the
// item opens a new one.
TEST_F(TrayMenuTest, WindowItemsOpenEachWindowOnce) {
    // The information window never reaches out for the maker's server here.
    ScopedEnv updateServer("TOLVEX_UPDATE_URL", "http://127.0.0.1:9");
    WriteConfig(0);
    Build().Start();
    ui::WindowLauncher* launcher = events_->Launcher();
    // Pairs an item's object name with the launcher getter that returns its open window, or
    // nullptr when there is none.
    struct Row {
        const char* Item;
        QWidget* (ui::WindowLauncher::*Window)() const;
    };
    for (const Row row : {Row{"connectionsAction", &ui::WindowLauncher::Connections},
                          Row{"settingsAction", &ui::WindowLauncher::Settings},
                          Row{"informationAction", &ui::WindowLauncher::Information}}) {
        SCOPED_TRACE(row.Item);
        Item(row.Item)->trigger();
        QWidget* first = (launcher->*row.Window)();
        ASSERT_NE(nullptr, first);
        EXPECT_TRUE(first->isVisible());
        // Triggering the item a second time while its window is open must give back the same
        // window.
        Item(row.Item)->trigger();
        EXPECT_EQ(first, (launcher->*row.Window)());

        first->close();
        // The launcher reports nullptr only after the event loop has run following the close,
        // hence the spin.
        ASSERT_TRUE(SpinUntil([&] { return (launcher->*row.Window)() == nullptr; }));
        Item(row.Item)->trigger();
        EXPECT_NE(nullptr, (launcher->*row.Window)());
        (launcher->*row.Window)()->close();
        // The second window is closed too, so the next row and the fixture's teardown find no
        // window left over.
        SpinUntil([&] { return (launcher->*row.Window)() == nullptr; });
    }
}

TEST_F(TrayMenuTest, CloseItemEndsTheProgramAfterTheMenuHasClosed) {
    WriteConfig(0);
    Build().Start();
    Item("closeAction")->trigger();
    // The request is not made inside trigger; it arrives later from the event loop, once the menu
    // has closed.
    EXPECT_EQ(0, CloseRequests);
    EXPECT_TRUE(SpinUntil([&] { return CloseRequests == 1; }));
}

// "Domeny No-IP" with the real process list: a fake client named "No-IP DUC20.exe" in the
// application's no-ip/ folder. The client sees only the processes this test starts.
TEST_F(TrayMenuTest, NoIPItemLaunchesFindsAndShowsTheClient) {
    // The client's path is taken inside the application folder's no-ip/ subfolder, so that folder
    // must exist first.
    std::filesystem::create_directories(app_ / "no-ip");
    // The process filter accepts only processes whose environment holds exactly this variable with
    // this folder, so clients left by other runs are not counted; ScopedEnv sets it here so that
    // the launched program inherits it.
    const std::string mark = "TOLVEX_TRAY_TEST=" + app_.Path();
    ScopedEnv scopedMark("TOLVEX_TRAY_TEST", app_.Path().c_str());
    app::ProcessNoIPClient client(app::ProcessNoIPClient::ClientPathIn(app_.Path()),
                                  [&mark](const platform::ProcessEntry& process) {
                                      const auto variables = platform::ProcessEnvironment(process.Pid);
                                      return std::find(variables.begin(), variables.end(), mark) != variables.end();
                                  });
    // Puts a program at the client's path that keeps running, for the item to launch and for Find
    // to see.
    WriteIdleProgram(client.ClientPath());
    WriteConfig(0);
    app::AppCore& core = Build(&client);
    core.Start();

    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    EXPECT_TRUE(SamePicture(Item("noIPDomainsAction")->icon(), "menu/noip-stopped.svg"));

    Item("noIPDomainsAction")->trigger();
    // WaitUntil polls Find until the launched process shows up in the process list.
    ASSERT_TRUE(WaitUntil([&] { return client.Find(); }));
    // A client that the item launched does not end with the program; choosing the item again while
    // it runs makes it end with the program.
    EXPECT_FALSE(core.NoIPClientEndsWithProgram());
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    EXPECT_TRUE(SamePicture(Item("noIPDomainsAction")->icon(), "menu/noip-running.svg"));

    // Chosen while it runs: nothing visible, but the client now ends with the program.
    Item("noIPDomainsAction")->trigger();
    EXPECT_TRUE(core.NoIPClientEndsWithProgram());
    core.ShutDown();
    // ShutDown ends the client it took charge of, and its picture then returns to the stopped one.
    EXPECT_TRUE(WaitUntil([&] { return !client.Find(); }));
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    EXPECT_TRUE(SamePicture(Item("noIPDomainsAction")->icon(), "menu/noip-stopped.svg"));
}

TEST_F(TrayMenuTest, NoIPItemCountsTheClientItFindsWithoutLaunchingAnother) {
    // The client reports that it is already running, so the item takes it over: it makes no
    // launch, and ShutDown kills it exactly once.
    noIP_.Running = true;
    WriteConfig(0);
    app::AppCore& core = Build();
    core.Start();
    Item("noIPDomainsAction")->trigger();
    EXPECT_EQ(0, noIP_.Launches);
    EXPECT_TRUE(core.NoIPClientEndsWithProgram());
    core.ShutDown();
    EXPECT_EQ(1, noIP_.Kills);
}

}  // namespace
}  // namespace tolvex::testing
