/*
 * Decides how to tell whether a system tray exists before the tray icon is made. On X it asks the
 * X server whether anyone owns the tray selection for the display's screen, combined with a
 * StatusNotifierItem host check.
 */
#include "ui/TrayHosts.h"

#include <cstdlib>
#include <memory>

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "ui/DesktopNotification.h"

namespace tolvex::ui {
namespace {

// The screen of DISPLAY (":0.1" is screen 1), as the tray selection is per screen.
int DisplayScreen() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    bool ok = false;
    // Takes the number after the last dot, but only when that dot follows the last colon. For
    // example, ":0.1" gives 1, while ":0" and "a.b:0" give 0.
    const int screen = dot > colon ? display.mid(dot + 1).toInt(&ok) : 0;
    return ok ? screen : 0;
}

}  // namespace

bool XEmbedTrayPresent() {
    auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    // Only an existing atom is looked up (the 1). If no tray ever created the name, the reply is
    // XCB_NONE.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DisplayScreen());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // An owner of XCB_NONE means no tray currently holds the selection.
    return owner && owner->owner != XCB_NONE;
}

std::function<bool()> TrayPresenceProbe() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return [] { return StatusNotifierHostPresent() || XEmbedTrayPresent(); };
    }
    if (PopupsCannotPlaceThemselves()) {
        return [] { return StatusNotifierHostPresent(); };
    }
    // Any other platform gets an empty function.
    return {};
}

}  // namespace tolvex::ui
