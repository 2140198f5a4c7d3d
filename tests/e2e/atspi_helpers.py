"""What both drivers of the real-desktop tests need of the accessibility bus (AT-SPI): the
program's windows and their parts, bounded waits, actions, and the tray menu, which is not in
the tree of its application and is caught as it shows."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "tolvex-mirrowind"


def fail(message):
    print(os.path.basename(sys.argv[0]) + ": " + message, file=sys.stderr)
    sys.exit(1)


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            yield app


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def windows(title):
    found = []
    for app in applications():
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == title and showing(window):
                found.append(window)
    return found


def descendants(accessible, depth=0):
    if accessible is None or depth > 40:
        return
    yield accessible
    try:
        count = accessible.childCount
    except Exception:
        return
    # A table of many rows: only what is drawn matters to a person, and it comes first.
    for i in range(min(count, 2000)):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            result = condition()
        except Exception:
            result = None
        if result:
            return result
        time.sleep(0.2)
    fail("timed out after %s s waiting for %s" % (seconds, what))


def do_action(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("press", "Press", "click", "Click", "switch", "SetFocus"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    action.doAction(0)


def catch_menu(item, command):
    """Runs the command that opens the menu and catches the menu as it shows (a popup menu
    is not in the tree of its application): its item of that name, or the menu itself when
    item is None."""
    caught = []

    def on_showing(event):
        source = event.source
        if os.environ.get("DESKTOP_DRIVER_DEBUG"):
            print("event", event.type, event.detail1, source.getRoleName() if source else None, file=sys.stderr)
        if caught or event.detail1 != 1 or source is None:
            return
        try:
            if source.getApplication().name != APP_NAME:
                return
            if item is None:
                if source.getRole() == pyatspi.ROLE_POPUP_MENU:
                    caught.append(source)
                    pyatspi.Registry.stop()
                return
            for i in range(source.childCount):
                child = source.getChildAtIndex(i)
                if child is not None and child.name == item:
                    caught.append(child)
                    pyatspi.Registry.stop()
                    return
        except Exception:
            return

    def start_command():
        subprocess.Popen(command)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.idle_add(start_command)
    GLib.timeout_add_seconds(10, give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    if not caught:
        fail('menu item "%s" did not show within 10 s' % item if item else 'the menu did not show within 10 s')
    return caught[0]
