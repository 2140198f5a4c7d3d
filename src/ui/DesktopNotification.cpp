/*
 * Probes the desktop's abilities and builds freedesktop notifications for the session D-Bus. The
 * platform name decides whether popups must give way to notifications; the tray probe asks the
 * StatusNotifierWatcher whether a host is registered. The Notify message is built apart from its
 * sending, so it can be inspected before it goes out.
 */
#include "ui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <limits>

#include "app/AppTexts.h"
#include "ui/CoreText.h"

namespace tolvex::ui {

// Any platform plugin whose name begins with "wayland" counts, e.g. "wayland" or "wayland-egl".
bool PopupsCannotPlaceThemselves() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool StatusNotifierHostPresent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, or without the watcher service, there is no host, and no further call
    // is made.
    if (!bus.isConnected()) {
        return false;
    }
    // Plain calls, no introspection: this runs on the way to the server's start.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher)) {
        return false;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Waits at most 2000 ms; a timeout or an error reply has another type than ReplyMessage and so
    // gives false.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // The Get reply wraps the property in a QDBusVariant; a reply without arguments also counts as
    // no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

QDBusMessage DesktopNotificationMessage(const QString& text, int seconds) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QString title = FromCoreText(app::ApplicationTitle());
    // Our popup stays its seconds plus about 2.5 s of sliding; 0 asks the server to keep it.
    const int expireMilliseconds =
        seconds > 0 ? static_cast<int>(std::min<qint64>(qint64{seconds} * 1000 + 2500, std::numeric_limits<int>::max()))
                    : 0;
    // Notify's arguments in order: application name, replaces-id 0 (a new notification), icon,
    // summary, body, no actions, no hints, timeout.
    message << title << 0u << QStringLiteral("tolvex-mirrowind") << title << text << QStringList() << QVariantMap()
            << expireMilliseconds;
    return message;
}

void SendDesktopNotification(const QString& text, int seconds) {
    // send queues the call without waiting for a reply, so a missing service goes unnoticed.
    QDBusConnection::sessionBus().send(DesktopNotificationMessage(text, seconds));
}

}  // namespace tolvex::ui
