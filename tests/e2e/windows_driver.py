#!/usr/bin/python3
"""Drives the windows of the desktop program through the accessibility bus (AT-SPI), as an
assistive technology would: the tray menu caught as it shows, tabs, fields, buttons, and the
names that appear in a window.

Usage (every wait is bounded; exit status 0 on success, 1 with a message otherwise):
  windows_driver.py choose ITEM -- COMMAND...      runs COMMAND (a click that opens the tray
                                                   menu), then chooses the menu item ITEM
  windows_driver.py wait-window TITLE              a window of that title shows
  windows_driver.py wait-no-window TITLE           no window of that title shows
  windows_driver.py tab TITLE TAB                  selects a tab of the window
  windows_driver.py type TITLE FIELD TEXT          puts TEXT into the field named FIELD
  windows_driver.py press TITLE BUTTON             presses a button
  windows_driver.py wait-name TITLE NAME [SECONDS] a part named NAME shows in the window
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "tolvex-mirrowind"


def fail(message):
    print("windows_driver: " + message, file=sys.stderr)
    sys.exit(1)


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def windows(title):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != APP_NAME:
            continue
        for k in range(app.childCount):
            window = app.getChildAtIndex(k)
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


def part(title, name, roles=None, seconds=10):
    def find():
        for window in windows(title):
            for candidate in descendants(window):
                if candidate.name == name and (roles is None or candidate.getRole() in roles):
                    return candidate
        return None

    return wait_for(find, seconds, '"%s" in "%s"' % (name, title))


def do_action(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("press", "Press", "click", "Click", "switch", "SetFocus"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    action.doAction(0)


def catch_menu_item(item, command):
    """Runs the command that opens the menu and catches the menu as it shows: a popup menu
    is not in the tree of its application."""
    caught = []

    def on_showing(event):
        source = event.source
        if caught or event.detail1 != 1 or source is None:
            return
        try:
            if source.getApplication().name != APP_NAME:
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
        fail('menu item "%s" did not show within 10 s' % item)
    return caught[0]


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    command = argv[1]
    if command == "choose" and len(argv) > 4 and argv[3] == "--":
        do_action(catch_menu_item(argv[2], argv[4:]))
    elif command == "wait-window":
        wait_for(lambda: windows(argv[2]), 15, 'window "%s"' % argv[2])
    elif command == "wait-no-window":
        wait_for(lambda: not windows(argv[2]), 15, 'no window "%s"' % argv[2])
    elif command == "tab" and len(argv) == 4:
        do_action(part(argv[2], argv[3], (pyatspi.ROLE_PAGE_TAB,)))
    elif command == "type" and len(argv) == 5:
        field = part(argv[2], argv[3], (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT))
        field.queryEditableText().setTextContents(argv[4])
    elif command == "press" and len(argv) == 4:
        do_action(part(argv[2], argv[3], (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)))
    elif command == "wait-name" and len(argv) in (4, 5):
        part(argv[2], argv[3], None, float(argv[4]) if len(argv) == 5 else 15)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
