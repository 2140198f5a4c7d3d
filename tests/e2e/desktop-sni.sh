#!/usr/bin/env bash
# The tray icon as KDE Plasma, GNOME's AppIndicator extension and XFCE show it: a
# StatusNotifierItem. A small host of the test's own (sni_host.py) owns the watcher on the
# session bus; the program registers its item there, the host reads its title, tooltip and
# icon, reads the menu over com.canonical.dbusmenu and clicks "Stop", "Start" and "Zamknij".
# Then the panel comes after the program (autostart at login): the status window stands in
# until the watcher appears, then the item registers and the window goes.
#
# Runs itself again inside a D-Bus session of its own. Exit status 77 (skipped) when the
# desktop tools are missing (./test.sh installs them).
set -euo pipefail

if [ -z "${TOLVEX_DESKTOP_SESSION:-}" ]; then
  for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    { echo "SKIP: python3-gi is not installed"; exit 77; }
  export TOLVEX_DESKTOP_SESSION=1
  exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

. "$(dirname "$0")/lib.sh" "$1" "$2"
HOST=(/usr/bin/python3 "$E2E_SOURCE/tests/e2e/sni_host.py")

start_virtual_desktop 1024x768
PORT=$(free_port)
make_app_folder
make_shared_folders
printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=1\r\nMessage=0\r\nMessageTime=0\r\nMessageLayered=0\r\nNoIP=0\r\n' \
  "$PORT" >"$E2E_APP/conf/config.conf"

# The watcher first, as a panel is there before the programs of a session.
"${HOST[@]}" watch >"$E2E_WORK/watcher.out" 2>"$E2E_WORK/watcher.err" &
WATCHER_PID=$!
E2E_PIDS+=("$WATCHER_PID")
wait_until 10 grep -q ready "$E2E_WORK/watcher.out" || fail "the watcher did not start"

"$E2E_BINARY" --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")

mapfile -t seen < <("${HOST[@]}" wait-item 15) || fail "no StatusNotifierItem registered"
expect_eq "item id" "tolvex-mirrowind" "${seen[0]}"
expect_eq "item status" "Active" "${seen[1]}"
[[ "${seen[2]}" == "Tolvex Mirrowind | http://"*":$PORT/" ]] || fail "the tooltip does not give the address: ${seen[2]}"
pass "item registered, the address in its tooltip"

labels=$("${HOST[@]}" menu)
for label in _Stop _Restart "_Kopiuj adres" "Kod _QR" "Domeny _No-IP" _Ustawienia _Zamknij; do
  grep -qxF "$label" <<<"$labels" || fail "menu item $label missing; the menu: $labels"
done
pass "menu read over dbusmenu"

port_closed() { ! port_open "$PORT"; }
icon_is() { [ "$("${HOST[@]}" icon)" = "$1" ]; }
icon_is_not() { ! icon_is "$1"; }

running_icon=$("${HOST[@]}" icon)
"${HOST[@]}" click _Stop
wait_until 5 port_closed || fail "Stop clicked over D-Bus left the port open"
wait_until 5 icon_is_not "$running_icon" || fail "the icon did not show the stopped server"
grep -qxF _Start <<<"$("${HOST[@]}" menu)" || fail "the menu does not offer Start after Stop"
pass "Stop over D-Bus: the port closed, the icon and the menu changed"

"${HOST[@]}" click _Start
wait_until 5 port_open "$PORT" || fail "Start clicked over D-Bus did not open the port"
wait_until 5 icon_is "$running_icon" || fail "the icon did not show the running server again"
pass "Start over D-Bus: the port open, the icon of the running server again"

"${HOST[@]}" click _Zamknij
wait_exit "$E2E_PID" 10
expect_eq "exit status after Zamknij over D-Bus" 0 "$E2E_STATUS"

# The panel gone, the program started before the next one.
kill "$WATCHER_PID"
wait_exit "$WATCHER_PID" 5
"$E2E_BINARY" --app-folder "$E2E_APP" 2>"$E2E_WORK/server-later.err" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
status_window_shown() { xdotool search --onlyvisible --name '^Tolvex Mirrowind$' >/dev/null 2>&1; }
status_window_gone() { ! status_window_shown; }
wait_until 30 status_window_shown || fail "no status window stands in while there is no tray"
pass "without a tray the status window stands in"

"${HOST[@]}" watch >"$E2E_WORK/watcher-later.out" 2>"$E2E_WORK/watcher-later.err" &
E2E_PIDS+=($!)
wait_until 10 grep -q ready "$E2E_WORK/watcher-later.out" || fail "the later watcher did not start"
started=$SECONDS
mapfile -t seen < <("${HOST[@]}" wait-item 15) || fail "no item registered with a watcher that came after the program"
expect_eq "item id" "tolvex-mirrowind" "${seen[0]}"
[[ "${seen[2]}" == "Tolvex Mirrowind | http://"*":$PORT/" ]] || fail "the tooltip does not give the address: ${seen[2]}"
wait_until 10 status_window_gone || fail "the status window stays with the tray there"
pass "a watcher that came later got the item in $((SECONDS - started)) s, and the status window went"
grep -qxF _Stop <<<"$("${HOST[@]}" menu)" || fail "the later item's menu cannot be read"
"${HOST[@]}" click _Zamknij
wait_exit "$E2E_PID" 10
expect_eq "exit status after Zamknij over D-Bus" 0 "$E2E_STATUS"
echo "desktop-sni: all passed"
