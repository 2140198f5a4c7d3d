#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

#include "app/CoreEvents.h"
#include "ui/DesktopLinks.h"

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

class WindowLauncher;

// The menu of the tray icon: from the title line to "Zamknij", every item with its access
// key. The start/stop item, "Restart" and the three address items follow the server's state;
// the shared-folder submenu and the No-IP picture are made anew at every opening.
class TrayMenu final : public QObject {
    Q_OBJECT
public:
    // closeProgram: what "Zamknij" does (the program's orderly end).
    TrayMenu(app::AppCore& core, WindowLauncher& launcher, UrlOpener openUrl, std::function<void()> closeProgram,
             QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* Menu() const { return menu_.get(); }

    // The start/stop caption and picture and the enabled "Restart" for a state.
    void ShowState(app::ServerState state);

    // What runs before every opening: the address items, the No-IP picture and the
    // shared-folder entries. False
    // when the menu must not open this time (the error box is then shown).
    bool PrepareToOpen();
    // PrepareToOpen, then the menu at a point of the screen.
    void OpenAt(const QPoint& position);

private:
    QAction* AddItem(const QString& caption, const char* objectName, const char* picture, QMenu* menu);

    app::AppCore& core_;
    WindowLauncher& launcher_;
    UrlOpener openUrl_;
    std::function<void()> closeProgram_;
    std::unique_ptr<QMenu> menu_;
    QMenu* sharedFoldersMenu_ = nullptr;
    QAction* startStopAction_ = nullptr;
    QAction* restartAction_ = nullptr;
    QAction* copyAddressAction_ = nullptr;
    QAction* copyPlainAddressAction_ = nullptr;
    QAction* copyInternetAddressAction_ = nullptr;
    QAction* routerStateAction_ = nullptr;
    QAction* openAddressAction_ = nullptr;
    QAction* addressQrAction_ = nullptr;
    QAction* noIPAction_ = nullptr;
};

}  // namespace tolvex::ui
