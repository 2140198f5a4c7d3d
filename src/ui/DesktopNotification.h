#pragma once

#include <QDBusMessage>
#include <QString>

namespace tolvex::ui {

// Where a window cannot place itself (Wayland), an announcement goes to the desktop's own
// notifications (org.freedesktop.Notifications on the session bus) instead of the popup.

// True when our popups cannot place themselves on this desktop.
bool PopupsCannotPlaceThemselves();

// Whether the session's tray shows StatusNotifierItems (a watcher with a host on the session
// bus), as KDE Plasma, GNOME's AppIndicator extension and XFCE do: the icon then lives in the
// panel's process, and so does its menu.
bool StatusNotifierHostPresent();

// The Notify call for a text that stays the given seconds (0 or less: until closed).
QDBusMessage DesktopNotificationMessage(const QString& text, int seconds);

// Sends it without waiting for an answer; a desktop without the service shows nothing.
void SendDesktopNotification(const QString& text, int seconds);

}  // namespace tolvex::ui
