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
  windows_driver.py set-value TITLE FIELD NUMBER   sets the number of the spin box named FIELD
  windows_driver.py press TITLE BUTTON             presses a button
  windows_driver.py wait-name TITLE NAME [SECONDS] a part named NAME shows in the window
"""
import sys

import pyatspi

from atspi_helpers import catch_menu, descendants, do_action, fail, wait_for, windows


def part(title, name, roles=None, seconds=10):
    def find():
        for window in windows(title):
            for candidate in descendants(window):
                if candidate.name == name and (roles is None or candidate.getRole() in roles):
                    return candidate
        return None

    return wait_for(find, seconds, '"%s" in "%s"' % (name, title))


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    command = argv[1]
    if command == "choose" and len(argv) > 4 and argv[3] == "--":
        do_action(catch_menu(argv[2], argv[4:]))
    elif command == "wait-window":
        wait_for(lambda: windows(argv[2]), 15, 'window "%s"' % argv[2])
    elif command == "wait-no-window":
        wait_for(lambda: not windows(argv[2]), 15, 'no window "%s"' % argv[2])
    elif command == "tab" and len(argv) == 4:
        do_action(part(argv[2], argv[3], (pyatspi.ROLE_PAGE_TAB,)))
    elif command == "type" and len(argv) == 5:
        field = part(argv[2], argv[3], (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT))
        field.queryEditableText().setTextContents(argv[4])
    elif command == "set-value" and len(argv) == 5:
        spin = part(argv[2], argv[3], (pyatspi.ROLE_SPIN_BUTTON,))
        spin.queryValue().currentValue = float(argv[4])
    elif command == "press" and len(argv) == 4:
        do_action(part(argv[2], argv[3], (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)))
    elif command == "wait-name" and len(argv) in (4, 5):
        part(argv[2], argv[3], None, float(argv[4]) if len(argv) == 5 else 15)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
