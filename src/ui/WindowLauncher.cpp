/*
 * Keeps one guarded pointer per window; Present brings the window in its slot to the front or
 * makes one through the given Make method. Each new window deletes itself on close, so its
 * QPointer turns null and the next request makes a fresh one; the destructor deletes those still
 * open.
 */
#include "ui/WindowLauncher.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/AppCore.h"
#include "ui/AddressQrWindow.h"
#include "ui/CoreText.h"
#include "ui/HistoryWindow.h"
#include "ui/InformationWindow.h"
#include "ui/SettingsDialog.h"

namespace tolvex::ui {
WindowLauncher::WindowLauncher(app::AppCore& core, QObject* parent) : QObject(parent), core_(core) {}

WindowLauncher::~WindowLauncher() {
    // The null pointers of closed windows make these deletes do nothing.
    for (QWidget* window : {connections_.data(), settings_.data(), information_.data(), addressQr_.data()}) {
        delete window;
    }
}

void WindowLauncher::Present(QPointer<QWidget>& slot, QWidget* (WindowLauncher::*make)()) {
    if (!slot.isNull()) {
        // showNormal first, so a minimised window comes back before being raised.
        slot->showNormal();
        slot->raise();
        slot->activateWindow();
        return;
    }
    QWidget* window = (this->*make)();
    // The flag clears by itself when the closed window is destroyed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    slot = window;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        // The whole frame, title bar included, is centred on the primary screen's free area;
        // without a screen the window keeps its default place.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* WindowLauncher::MakeConnections() { return new HistoryWindow(core_); }
QWidget* WindowLauncher::MakeSettings() { return new SettingsDialog(core_); }
QWidget* WindowLauncher::MakeInformation() { return new InformationWindow(); }
QWidget* WindowLauncher::MakeAddressQr() {
    return new AddressQrWindow(FromCoreText(core_.PreferredVisitorAddress()),
                               FromCoreText(core_.PreferredInternetAddress()));
}

void WindowLauncher::OpenConnections() { Present(connections_, &WindowLauncher::MakeConnections); }
void WindowLauncher::OpenSettings() { Present(settings_, &WindowLauncher::MakeSettings); }
void WindowLauncher::OpenInformation() { Present(information_, &WindowLauncher::MakeInformation); }
void WindowLauncher::OpenAddressQr() {
    // A window showing an address of an earlier start gives way to one with today's.
    auto* open = qobject_cast<AddressQrWindow*>(addressQr_.data());
    // A window made while no internet address existed has its switch button hidden; once the core
    // has one, the window is deleted, its QPointer turns null, and Present makes a new one.
    if (open != nullptr && (open->LocalAddress() != FromCoreText(core_.PreferredVisitorAddress()) ||
                            open->SwitchButton()->isHidden() != core_.PreferredInternetAddress().empty())) {
        delete open;
    }
    Present(addressQr_, &WindowLauncher::MakeAddressQr);
}

}  // namespace tolvex::ui
