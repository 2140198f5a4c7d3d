#!/usr/bin/env bash
# The real program on a virtual X screen, as a person on a Linux desktop meets it: the
# welcome window of a first start, the status window while no tray is there, the icon docking
# in a tray that starts later, the menu starting and stopping the server, the popups, a second
# instance, "Zamknij" and SIGTERM. It is driven from outside: xdotool clicks the icon, the
# accessibility bus (AT-SPI) presses buttons and chooses menu items by name. Screenshots of
# the wizard, the menu and a popup go to docs/screenshots/.
#
# Runs itself again inside a D-Bus session of its own. Exit status 77 (skipped) when the
# desktop tools are missing (./test.sh installs them).
set -euo pipefail

if [ -z "${TOLVEX_DESKTOP_SESSION:-}" ]; then
  for tool in Xvfb trayer xdotool xwininfo import dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  export TOLVEX_DESKTOP_SESSION=1
  exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

. "$(dirname "$0")/lib.sh" "$1" "$2"
DRIVER=(/usr/bin/python3 "$E2E_SOURCE/tests/e2e/desktop_driver.py")
SHOTS="$E2E_SOURCE/docs/screenshots"
TITLE="Tolvex Mirrowind"
mkdir -p "$SHOTS"

start_virtual_desktop 1024x768

# config.conf of a first start; popups stay until closed (MessageTime=0).
PORT=$(free_port)
make_app_folder
make_shared_folders
printf '[Tolvex]\r\nStart=0\r\nPort=%s\r\nIcons=1\r\nMessage=1\r\nMessageTime=0\r\nMessageLayered=0\r\nNoIP=0\r\n' \
  "$PORT" >"$E2E_APP/conf/config.conf"

start_desktop() {
  "$E2E_BINARY" --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

wait_port() {  # wait_port open|closed
  local i
  for i in $(seq 1 100); do
    if port_open "$PORT"; then [ "$1" = open ] && return 0; else [ "$1" = closed ] && return 0; fi
    sleep 0.1
  done
  fail "port $PORT is not $1 after 10 s"
}

# The program's window inside another one (the tray's): "X Y" of its centre, or nothing.
docked_icon() {
  # Children of the root window are indented by five blanks; the docked icon lies deeper. A
  # window that goes while the tree is read (the status window, as the tray comes) fails the
  # query: that look finds nothing, and the caller looks again.
  { xwininfo -root -tree 2>/dev/null || true; } | awk '/\("tolvex-mirrowind" "tolvex-mirrowind"\)/ && index($0, "      ") == 1 {
      split($(NF-1), size, "[x+]"); split($NF, at, "+");
      print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }'
}

# PNGs without their date chunks, so that an unchanged picture leaves an unchanged file.
PNG_OPTIONS=(-define png:exclude-chunks=date,time)
shot() {  # shot NAME [GEOMETRY]: the screen, or a part of it, as docs/screenshots/NAME.png
  import -window root ${2:+-crop "$2"} +repage "${PNG_OPTIONS[@]}" "$SHOTS/$1.png"
}

# --- First start: the welcome window, no icon, nothing listening.
start_desktop
"${DRIVER[@]}" wait-window "Tolvex Mirrowind 1.1" 15 || fail "no welcome window"
pass "welcome window shown"
port_open "$PORT" && fail "the server listens while the welcome window is open"
[ -z "$(docked_icon)" ] || fail "an icon before the welcome window closed"
wizard=$(xdotool search --onlyvisible --name '^Tolvex Mirrowind 1\.1$' | head -1)
import -window "$wizard" "${PNG_OPTIONS[@]}" "$SHOTS/wizard.png"

"${DRIVER[@]}" press "Tolvex Mirrowind 1.1" "Zakończ"
wait_port open
pass "Zakończ starts the server"
grep -q $'^Start=1\r$' "$E2E_APP/conf/config.conf" || fail "Start=1 not written"
pass "Zakończ writes Start=1"
labels=$("${DRIVER[@]}" text "$TITLE" label)
grep -qx "Serwer WWW został uruchomiony!" <<<"$labels" || fail "no start popup"
pass "start popup shown"
# The popup at rest: its close picture 218 pixels from its left, 5 from its top; it is 48
# pixels high or more (the address of a start is a second line), and ends 10 above the bottom.
read -r CLOSE_X CLOSE_Y <<<"$("${DRIVER[@]}" wait-still "$TITLE" Zamknij)"
POPUP_HEIGHT=$((768 - 10 - (CLOSE_Y - 5)))
expect_eq "popup rests at the right" "$((1024 - 251 + 218))" "$CLOSE_X"
[ "$POPUP_HEIGHT" -ge 48 ] && [ "$POPUP_HEIGHT" -le 120 ] || fail "popup height $POPUP_HEIGHT"
pass "popup rests at the bottom right"
shot popup "260x$((POPUP_HEIGHT + 20))+$((CLOSE_X - 218 - 10))+$((CLOSE_Y - 5 - 10))"

# --- No tray yet: the status window stands in, and its menu works.
"${DRIVER[@]}" wait-button "$TITLE" Menu 10 || fail "no status window without a tray"
pass "status window shown while there is no tray"
"${DRIVER[@]}" choose Stop -- "${DRIVER[@]}" press "$TITLE" Menu
wait_port closed
pass "Stop from the status window's menu closes the port"

# --- A tray that comes later: the icon docks and the status window goes.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >/dev/null 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 1 100); do
  icon=$(docked_icon)
  [ -n "$icon" ] && break
  sleep 0.1
done
[ -n "$icon" ] || fail "the icon did not dock in a tray started later"
read -r ICON_X ICON_Y <<<"$icon"
pass "icon docked in a tray started later"
"${DRIVER[@]}" wait-no-button "$TITLE" Menu 10 || fail "the status window stayed beside the tray"
pass "status window gone once the tray is there"

click_icon() { echo xdotool mousemove "$ICON_X" "$ICON_Y" click "$1"; }
"${DRIVER[@]}" choose Start -- $(click_icon 1)
wait_port open
pass "Start from the tray menu (left click) opens the port"
"${DRIVER[@]}" choose Stop -- $(click_icon 3)
wait_port closed
pass "Stop from the tray menu (right click) closes the port"
"${DRIVER[@]}" choose Start -- $(click_icon 1)
wait_port open
expect_eq "a shared folder is served" 200 \
  "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT/publiczny/dane.bin")"

# --- Screenshots: the open menu beside the icon, and the popups at the bottom right.
menu=$("${DRIVER[@]}" show-menu -- $(click_icon 1)) || fail "the menu did not open"
read -r MX MY MW MH <<<"$menu"
left=$((MX - 40)); [ $left -lt 0 ] && left=0
shot menu "$((1024 - left))x$((MY + MH + 16))+$left+0"
xdotool key Escape
pass "screenshots saved"

# --- A popup's close picture: it slides out and is gone. The welcome window left its router
# box ticked, so each start is followed within 3 s by a popup saying that no router answered
# (there is none here): the count waits for them, or the last one would stand in for the
# closed popup.
router_said() {
  local labels; labels=$("${DRIVER[@]}" text "$TITLE" label)
  [ "$(grep -c '^Żaden router nie odpowiedział' <<<"$labels")" -ge "$(grep -c '^Serwer WWW został uruchomiony!$' <<<"$labels")" ]
}
for i in $(seq 1 100); do router_said && break; sleep 0.1; done
router_said || fail "a start without its popup saying that no router answered"
pass "each start says within 3 s that no router answered"
before=$("${DRIVER[@]}" count-buttons "$TITLE" Zamknij)
[ "$before" -ge 1 ] || fail "no popup to close"
"${DRIVER[@]}" press "$TITLE" Zamknij
for i in $(seq 1 50); do
  [ "$("${DRIVER[@]}" count-buttons "$TITLE" Zamknij)" -lt "$before" ] && break
  sleep 0.1
done
[ "$("${DRIVER[@]}" count-buttons "$TITLE" Zamknij)" -lt "$before" ] || fail "the closed popup stayed"
pass "popup closed by its close picture"

# --- A second instance: the running one opens its menu at the icon, and the second ends with
# status 0 and no box. "Zamknij" chosen from that menu ends the first: status 0, the port free.
second_start=(bash -c '"$0" --app-folder "$1" 2>"$2"; echo $? >"$3"'
              "$E2E_BINARY" "$E2E_APP" "$E2E_WORK/second.err" "$E2E_WORK/second.status")
"${DRIVER[@]}" choose Zamknij -- "${second_start[@]}" || fail "a second start did not bring the menu forward"
wait_until 10 test -s "$E2E_WORK/second.status" || true
expect_eq "second instance exit status" 0 "$(cat "$E2E_WORK/second.status" 2>/dev/null)"
expect_eq "second instance says nothing" "" "$(cat "$E2E_WORK/second.err")"
wait_exit "$E2E_PID" 10
expect_eq "exit status after Zamknij" 0 "$E2E_STATUS"
port_open "$PORT" && fail "the port still accepts after Zamknij"
pass "port freed by Zamknij"

# --- SIGTERM closes the desktop program the same way (Start=1 now: no welcome window).
start_desktop
wait_port open
kill -TERM "$E2E_PID"
wait_exit "$E2E_PID" 10
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
port_open "$PORT" && fail "the port still accepts after SIGTERM"

echo "desktop: all passed"
