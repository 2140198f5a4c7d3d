#!/usr/bin/python3
"""Drives the desktop program through the accessibility bus (AT-SPI), as an assistive
technology would: waits for windows, presses buttons and chooses menu items by their names.

Usage (every wait is bounded; exit status 0 on success, 1 with a message otherwise):
  desktop_driver.py wait-window TITLE [SECONDS]          a window of that title shows
  desktop_driver.py wait-button TITLE BUTTON [SECONDS]   a window of that title shows that button
  desktop_driver.py wait-no-button TITLE BUTTON [SECONDS]  no such window shows that button
  desktop_driver.py count-buttons TITLE BUTTON           prints how many such buttons show
  desktop_driver.py wait-still TITLE BUTTON              that button stops moving (a popup has
                                                         slid in); prints its X Y
  desktop_driver.py press TITLE BUTTON                   presses that button
  desktop_driver.py text TITLE ROLE                      prints the names of the parts of that
                                                         role in every window of that title
  desktop_driver.py choose ITEM -- COMMAND               runs COMMAND (a click that opens a
                                                         menu), then chooses the item
  desktop_driver.py show-menu -- COMMAND                 runs COMMAND, waits for the menu and
                                                         prints its place: X Y WIDTH HEIGHT
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "tolvex-mirrowind"


def fail(message):
    print("desktop_driver: " + message, file=sys.stderr)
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
    if accessible is None or depth > 30:
        return
    yield accessible
    for i in range(accessible.childCount):
        yield from descendants(accessible.getChildAtIndex(i), depth + 1)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    fail("timed out after %s s waiting for %s" % (seconds, what))


def do_action(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press", "Click"):
            action.doAction(i)
            return
    action.doAction(0)


def buttons(title, button):
    found = []
    for window in windows(title):
        for part in descendants(window):
            if part.name == button and part.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(part):
                found.append(part)
    return found


def press(title, button):
    do_action(wait_for(lambda: (buttons(title, button) or [None])[0], 10,
                       'button "%s" in "%s"' % (button, title)))


def wait_still(title, button):
    def place():
        found = buttons(title, button)
        if not found:
            return None
        extents = found[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (extents.x, extents.y)

    last = [None]

    def still():
        now = place()
        moved = now is None or now != last[0]
        last[0] = now
        time.sleep(0.2)
        return None if moved else now

    x, y = wait_for(still, 10, 'button "%s" in "%s" to stand still' % (button, title))
    print(x, y)


def text(title, role_name):
    wait_for(lambda: windows(title), 10, 'window "%s"' % title)
    for window in windows(title):
        for part in descendants(window):
            if part.getRoleName() == role_name and part.name:
                print(part.name)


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


def choose(item, command):
    do_action(catch_menu(item, command))


def show_menu(command):
    menu = catch_menu(None, command)
    extents = menu.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(extents.x, extents.y, extents.width, extents.height)


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    command = argv[1]
    if command == "wait-window":
        wait_for(lambda: windows(argv[2]), float(argv[3]) if len(argv) > 3 else 10, 'window "%s"' % argv[2])
    elif command == "wait-button":
        wait_for(lambda: buttons(argv[2], argv[3]), float(argv[4]) if len(argv) > 4 else 10,
                 'button "%s" in "%s"' % (argv[3], argv[2]))
    elif command == "wait-no-button":
        wait_for(lambda: not buttons(argv[2], argv[3]), float(argv[4]) if len(argv) > 4 else 10,
                 'no button "%s" in "%s"' % (argv[3], argv[2]))
    elif command == "wait-still":
        wait_still(argv[2], argv[3])
    elif command == "count-buttons":
        print(len(buttons(argv[2], argv[3])))
    elif command == "show-menu" and len(argv) > 3 and argv[2] == "--":
        show_menu(argv[3:])
    elif command == "press":
        press(argv[2], argv[3])
    elif command == "text":
        text(argv[2], argv[3])
    elif command == "choose" and len(argv) > 4 and argv[3] == "--":
        choose(argv[2], argv[4:])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
