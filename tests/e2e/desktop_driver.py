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
import sys
import time

import pyatspi

from atspi_helpers import catch_menu, descendants, do_action, fail, showing, wait_for, windows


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
