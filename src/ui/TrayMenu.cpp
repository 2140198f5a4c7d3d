/*
 * Builds the tray icon's menu once, in the constructor, and wires each item to the core, the
 * window launcher, the clipboard or the URL opener. ShowState keeps the start/stop and Restart
 * items in step with the server, and the constructor calls it once at its end. Before each
 * opening, OpenAt calls PrepareToOpen, which rereads the core for the address items, the router
 * line, the No-IP picture and the shared-folder entries; the menu pops up only when that succeeds.
 * Handlers read the core when clicked, not when built.
 */
#include "ui/TrayMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <utility>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/SharedFolderMenu.h"
#include "platform/AppFolderLayout.h"
#include "platform/ProgramVersion.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/MakerAddresses.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowLauncher.h"

namespace tolvex::ui {
namespace {

// A folder path is a caption, and "&" in a caption marks the access key.
QString AsCaption(const QString& text) {
    QString caption = text;
    // Doubling makes the text literal: a path "D:/A&B" becomes "D:/A&&B", shown as "D:/A&B" with
    // no access key.
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

// The main menu lives in menu_ with no Qt parent; both submenus are its children and go with it.
// Items appear in the order they are added here.
TrayMenu::TrayMenu(app::AppCore& core, WindowLauncher& launcher, UrlOpener openUrl, std::function<void()> closeProgram,
                   QObject* parent)
    : QObject(parent),
      core_(core),
      launcher_(launcher),
      openUrl_(std::move(openUrl)),
      closeProgram_(std::move(closeProgram)),
      menu_(std::make_unique<QMenu>()) {
    QMenu* menu = menu_.get();
    menu->setObjectName(QStringLiteral("trayMenu"));
    menu->setTitle(FromCoreText(app::ApplicationTitle()));

    QAction* title = AddItem(FromCoreText(std::string(platform::kProgramNameAndVersion)), "titleAction", "app/tolvex-mirrowind.svg", menu);
    title->setEnabled(false);

    // Only a start: ShowState at the end of the constructor replaces this caption and picture from
    // the server's state.
    startStopAction_ = AddItem(QStringLiteral("&Stop"), "startStopAction", "menu/stop.svg", menu);
    // Core and window actions go through RunUserAction; the clipboard and URL actions below are
    // called directly.
    connect(startStopAction_, &QAction::triggered, this, [this] { RunUserAction([this] { core_.ToggleServer(); }); });
    restartAction_ = AddItem(QStringLiteral("&Restart"), "restartAction", "menu/restart.svg", menu);
    // Stays disabled until ShowState asks core_.RestartEnabled().
    restartAction_->setEnabled(false);
    connect(restartAction_, &QAction::triggered, this, [this] { RunUserAction([this] { core_.RestartServer(); }); });
    menu->addSeparator();

    // The address visitors are meant to use (the HTTPS one while HTTPS serves), while the server runs.
    copyAddressAction_ = AddItem(QStringLiteral("&Kopiuj adres"), "copyAddressAction", "menu/copy-address.svg", menu);
    connect(copyAddressAction_, &QAction::triggered, this, [this] {
        // The address is read at the click, so it is the one the core prefers at that moment.
        QGuiApplication::clipboard()->setText(FromCoreText(core_.PreferredVisitorAddress()));
    });
    openAddressAction_ =
        AddItem(QStringLiteral("&Otwórz w przeglądarce"), "openAddressAction", "menu/open-browser.svg", menu);
    connect(openAddressAction_, &QAction::triggered, this,
            [this] { openUrl_(QUrl(FromCoreText(core_.PreferredVisitorAddress()))); });
    // The plain address too, while HTTPS serves: an old device may need it.
    copyPlainAddressAction_ =
        AddItem(QStringLiteral("Kopiuj adres &HTTP"), "copyPlainAddressAction", "menu/copy-address.svg", menu);
    // Hidden until PrepareToOpen finds a secure visitor address.
    copyPlainAddressAction_->setVisible(false);
    connect(copyPlainAddressAction_, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(FromCoreText(core_.VisitorAddress())); });
    // The address friends on the internet use, while the home router forwards the port.
    copyInternetAddressAction_ = AddItem(QStringLiteral("Kopiuj adres in&ternetowy"), "copyInternetAddressAction",
                                         "menu/copy-address.svg", menu);
    // Hidden until PrepareToOpen finds a non-empty internet address.
    copyInternetAddressAction_->setVisible(false);
    connect(copyInternetAddressAction_, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(FromCoreText(core_.PreferredInternetAddress()));
    });
    addressQrAction_ = AddItem(QStringLiteral("Kod &QR"), "addressQrAction", "menu/qr-code.svg", menu);
    connect(addressQrAction_, &QAction::triggered, this,
            [this] { RunUserAction([this] { launcher_.OpenAddressQr(); }); });
    // What the home router did, as one line to read, not to choose.
    routerStateAction_ = menu->addAction(QString());
    routerStateAction_->setObjectName(QStringLiteral("routerStateAction"));
    routerStateAction_->setEnabled(false);
    routerStateAction_->setVisible(false);
    menu->addSeparator();

    // Its entries are dropped and rebuilt by PrepareToOpen at each opening.
    sharedFoldersMenu_ = new QMenu(QStringLiteral("Foldery u&dostępnione"), menu);
    sharedFoldersMenu_->setObjectName(QStringLiteral("sharedFoldersMenu"));
    sharedFoldersMenu_->setIcon(ArtworkIcon(QStringLiteral("menu/folder-shared.svg")));
    sharedFoldersMenu_->menuAction()->setObjectName(QStringLiteral("sharedFoldersAction"));
    menu->addMenu(sharedFoldersMenu_);
    QAction* mainFolder = AddItem(QStringLiteral("Folder &Główny"), "mainFolderAction", "menu/folder.svg", menu);
    connect(mainFolder, &QAction::triggered, this, [this] {
        // The main folder's path is worked out from core_.AppFolder() at each click.
        openUrl_(FolderUrl(platform::app_folder::InAppFolder(core_.AppFolder(), platform::app_folder::kMainFolder)));
    });
    menu->addSeparator();

    noIPAction_ = AddItem(QStringLiteral("Domeny &No-IP"), "noIPDomainsAction", "menu/noip-stopped.svg", menu);
    connect(noIPAction_, &QAction::triggered, this, [this] { RunUserAction([this] { core_.OpenNoIPClient(); }); });
    menu->addSeparator();

    QAction* connections = AddItem(QStringLiteral("&Połączenia"), "connectionsAction", "menu/connections.svg", menu);
    connect(connections, &QAction::triggered, this, [this] { RunUserAction([this] { launcher_.OpenConnections(); }); });
    QAction* settings = AddItem(QStringLiteral("&Ustawienia"), "settingsAction", "menu/settings.svg", menu);
    connect(settings, &QAction::triggered, this, [this] { RunUserAction([this] { launcher_.OpenSettings(); }); });
    menu->addSeparator();

    auto* links = new QMenu(QStringLiteral("&Brenwick"), menu);
    links->setObjectName(QStringLiteral("linksMenu"));
    links->setIcon(ArtworkIcon(QStringLiteral("menu/links.svg")));
    links->menuAction()->setObjectName(QStringLiteral("linksAction"));
    menu->addMenu(links);
    QAction* homePage = AddItem(QStringLiteral("&Tolvex"), "homePageAction", "menu/home-page.svg", links);
    connect(homePage, &QAction::triggered, this, [this] { openUrl_(QUrl(QString::fromLatin1(kWebSite))); });
    QAction* forum = AddItem(QStringLiteral("&Forum"), "forumAction", "menu/forum.svg", links);
    connect(forum, &QAction::triggered, this, [this] { openUrl_(QUrl(QString::fromLatin1(kForum))); });

    QAction* information = AddItem(QStringLiteral("&Informacje"), "informationAction", "menu/info.svg", menu);
    connect(information, &QAction::triggered, this, [this] { RunUserAction([this] { launcher_.OpenInformation(); }); });
    QAction* close = AddItem(QStringLiteral("&Zamknij"), "closeAction", "menu/quit.svg", menu);
    // Queued: the menu has closed and its action returned before the program ends.
    connect(
        close, &QAction::triggered, this, [this] { closeProgram_(); }, Qt::QueuedConnection);

    // An item chosen by an assistive technology (not by a click) leaves the menu open.
    for (QMenu* part : {menu, sharedFoldersMenu_, links}) {
        // Connected per menu, not per action, so shared-folder entries made later at each opening
        // are covered too; all three hide whichever menu held the item.
        connect(part, &QMenu::triggered, this, [this, menu, links] {
            sharedFoldersMenu_->hide();
            links->hide();
            menu->hide();
        });
    }

    // Sets the real start/stop caption, picture and Restart state for the core's state at
    // construction.
    ShowState(core_.State());
}

TrayMenu::~TrayMenu() = default;

// Adds an item with a picture to the given menu, main or submenu, names it for lookup, and returns
// it so the caller can connect or disable it.
QAction* TrayMenu::AddItem(const QString& caption, const char* objectName, const char* picture, QMenu* menu) {
    QAction* action = menu->addAction(ArtworkIcon(QString::fromLatin1(picture)), caption);
    action->setObjectName(QString::fromLatin1(objectName));
    // Menus of some desktops hide pictures unless asked; ours always carry them.
    action->setIconVisibleInMenu(true);
    return action;
}

void TrayMenu::ShowState(app::ServerState state) {
    const bool stopped = state == app::ServerState::Stopped;
    // Only the Stopped state gets the start picture; every other state gets the stop picture.
    startStopAction_->setText(QString::fromLatin1(app::StartStopCaption(state)));
    startStopAction_->setIcon(
        ArtworkIcon(stopped ? QStringLiteral("menu/start.svg") : QStringLiteral("menu/stop.svg")));
    // Restart follows core_.RestartEnabled(), not the state passed in.
    restartAction_->setEnabled(core_.RestartEnabled());
}

bool TrayMenu::PrepareToOpen() {
    // A listening port of 0 counts as not serving: copy, open and QR are then disabled but stay
    // visible.
    const bool listening = core_.ListeningPort() != 0;
    for (QAction* action : {copyAddressAction_, openAddressAction_, addressQrAction_}) {
        action->setEnabled(listening);
    }
    const bool secure = !core_.SecureVisitorAddress().empty();
    // Shown only while a secure address exists; its text then names the plain address from
    // core_.VisitorAddress().
    copyPlainAddressAction_->setVisible(secure);
    copyPlainAddressAction_->setText(
        QStringLiteral("Kopiuj adres &HTTP: %1").arg(FromCoreText(core_.VisitorAddress())));
    const QString internet = FromCoreText(core_.PreferredInternetAddress());
    // The text is refreshed even while the item is hidden.
    copyInternetAddressAction_->setVisible(!internet.isEmpty());
    copyInternetAddressAction_->setText(QStringLiteral("Kopiuj adres in&ternetowy: %1").arg(internet));
    const QString routerState = FromCoreText(core_.RouterStateLine());
    routerStateAction_->setVisible(!routerState.isEmpty());
    routerStateAction_->setText(routerState);
    noIPAction_->setIcon(ArtworkIcon(core_.NoIPClientRunning() ? QStringLiteral("menu/noip-running.svg")
                                                               : QStringLiteral("menu/noip-stopped.svg")));

    // QMenu::clear deletes the old entries the submenu owns, with their connections, so entries
    // never pile up; as it runs before the listing, a failed listing leaves the submenu empty.
    sharedFoldersMenu_->clear();
    std::vector<std::string> entries;
    // Any std::exception here shows an error box and returns false, so OpenAt does not pop the
    // menu up; the items updated above keep their new state.
    try {
        entries = app::SharedFolderMenuEntries(*core_.FolderListSnapshot());
    } catch (const std::exception& error) {
        ShowErrorBox(error);
        return false;
    }
    // One entry per path, in the given order: the caption has its ampersands doubled, while tool
    // tip and status tip show the path unchanged; the URL is captured by value, so each entry
    // opens its own folder.
    for (const std::string& path : entries) {
        const QString shown = FromCoreText(path);
        QAction* entry = sharedFoldersMenu_->addAction(AsCaption(shown));
        entry->setObjectName(QStringLiteral("sharedFolderAction"));
        entry->setToolTip(shown);
        entry->setStatusTip(shown);
        entry->setIcon(ArtworkIcon(QStringLiteral("menu/folder.svg")));
        entry->setIconVisibleInMenu(true);
        const QUrl url = FolderUrl(path);
        connect(entry, &QAction::triggered, this, [this, url] { openUrl_(url); });
    }
    return true;
}

void TrayMenu::OpenAt(const QPoint& position) {
    // A second request while the menu is shown does nothing, so the submenu is not rebuilt under
    // the open menu.
    if (menu_->isVisible()) {
        return;
    }
    if (PrepareToOpen()) {
        menu_->popup(position);
    }
}

}  // namespace tolvex::ui
