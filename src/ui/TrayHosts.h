#pragma once

#include <functional>

namespace tolvex::ui {

// Whether an X tray (XEmbed) holds the tray selection of the display's screen; false off X.
bool XEmbedTrayPresent();

// How the tray icon learns whether a tray is there before it makes its QSystemTrayIcon: on X
// a StatusNotifierItem host or an XEmbed tray, on Wayland a StatusNotifierItem host. Empty
// where that cannot be known beforehand (the icon is then made at once). Qt decides once per
// run, when the first icon is made, whether icons go over D-Bus or XEmbed, so an icon made
// before a panel's StatusNotifierItem host has started would never reach it.
std::function<bool()> TrayPresenceProbe();

}  // namespace tolvex::ui
