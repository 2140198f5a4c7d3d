#!/usr/bin/python3
"""A StatusNotifierItem host as panels have one (KDE Plasma, GNOME's AppIndicator extension,
XFCE): the watcher on the session bus that items register with, and the host's side that reads
an item and clicks its menu over com.canonical.dbusmenu.

Usage (every wait is bounded; exit status 0 on success, 1 with a message otherwise):
  sni_host.py watch                          runs the watcher until killed; prints "ready"
  sni_host.py wait-item SECONDS              an item registers; prints its Id, Status and
                                             tooltip title (line breaks as " | "), one per line
  sni_host.py icon                           prints a fingerprint of the item's icon now
  sni_host.py menu                           prints the labels of the item's menu, one per line
  sni_host.py click LABEL                    clicks the menu item of that label ("_" marks
                                             the access key, as dbusmenu writes it)
"""
import hashlib
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def fail(message):
    print("sni_host: " + message, file=sys.stderr)
    sys.exit(1)


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def watch():
    items = []
    connection = bus()
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)

    def on_call(conn, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            name = params.unpack()[0]
            # An item may give its object path only; the sender is then its bus name.
            service = sender + name if name.startswith("/") else name
            if service not in items:
                items.append(service)
                conn.emit_signal(None, path, WATCHER, "StatusNotifierItemRegistered",
                                 GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)

    def on_acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE, on_acquired, None)
    GLib.MainLoop().run()


def call(service, path, interface, method, args, reply):
    return bus().call_sync(service, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                           Gio.DBusCallFlags.NONE, 5000, None)


def watcher_items():
    try:
        value = call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")
    except GLib.Error:
        return []
    return value.unpack()[0]


def item():
    items = watcher_items()
    if not items:
        fail("no item registered")
    service = items[0]
    slash = service.find("/")
    if slash < 0:
        return service, "/StatusNotifierItem"
    return service[:slash], service[slash:]


def item_property(name):
    service, path = item()
    value = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)), "(v)")
    return value.unpack()[0]


def wait_item(seconds):
    deadline = time.monotonic() + seconds
    while not watcher_items():
        if time.monotonic() > deadline:
            fail("no item registered within %s s" % seconds)
        time.sleep(0.1)
    tooltip = item_property("ToolTip")  # (icon name, icon pixmaps, title, text)
    for line in (item_property("Id"), item_property("Status"), tooltip[2].replace("\n", " | ")):
        print(line)


def icon():
    # Qt gives the picture as pixmaps, or as a file named in IconName: either tells a change.
    digest = hashlib.sha256()
    digest.update(item_property("IconName").encode())
    for width, height, data in item_property("IconPixmap"):
        digest.update(b"%d %d" % (width, height))
        digest.update(bytes(data))
    print(digest.hexdigest())


def layout():
    service, _ = item()
    menu_path = item_property("Menu")
    # A panel says it is about to show the menu before it reads it.
    call(service, menu_path, "com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    reply = call(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                 GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return service, menu_path, reply.unpack()[1]


def entries(node):
    """(id, label) of every item below node, depth first."""
    found = []
    for child in node[2]:
        child_id, properties, _ = child
        if "label" in properties:
            found.append((child_id, properties["label"]))
        found.extend(entries(child))
    return found


def menu():
    for _, label in entries(layout()[2]):
        print(label)


def click(label):
    service, menu_path, root = layout()
    for item_id, item_label in entries(root):
        if item_label == label:
            call(service, menu_path, "com.canonical.dbusmenu", "Event",
                 GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)), None)
            return
    fail('no menu item "%s"' % label)


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    command = argv[1]
    if command == "watch":
        watch()
    elif command == "wait-item":
        wait_item(float(argv[2]) if len(argv) > 2 else 10)
    elif command == "icon":
        icon()
    elif command == "menu":
        menu()
    elif command == "click" and len(argv) == 3:
        click(argv[2])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
