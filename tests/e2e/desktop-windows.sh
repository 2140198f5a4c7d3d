#!/usr/bin/env bash
# The windows of the tray menu on a real desktop: a virtual X server with a tray host, the
# program with its accessibility bridge on, driven from outside through AT-SPI as a person
# with a screen reader would.
#   "Ustawienia": a shared folder with a login is added and saved with "OK"; the new link name
#   is served at once, with its Basic login, without a restart.
#   "Połączenia": the log is shown, a request made while the window is open arrives as a live
#   row, and Escape closes the window.
#   "Informacje": against a fake update server the "Aktualizacja" tab shows the new version.
# Pictures of the desktop go to the build folder (desktop-windows-*.png).
# Usage: desktop-windows.sh BINARY SOURCE_DIR
if [ -z "${TOLVEX_DESKTOP_SESSION:-}" ]; then
  exec env TOLVEX_DESKTOP_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh" "$1" "$2"

DRIVER=(/usr/bin/python3 "$E2E_SOURCE/tests/e2e/windows_driver.py")
SHARED="$E2E_WORK/wspolny"
PICTURES="$E2E_BUILD"

# The desktop: an X server choosing its own free display, the accessibility bus, a tray.
start_virtual_desktop 1280x800
trayer --edge bottom --align right --widthtype request >/dev/null 2>&1 &
E2E_PIDS+=($!)

# A fake update server that knows of version 1.2.
UPDATES="$E2E_WORK/updates"
mkdir -p "$UPDATES"
printf '1.2' >"$UPDATES/update_ver_mirrowind.php"
printf 'Nowa wersja 1.2\r\n- okna menu\r\n' >"$UPDATES/update_whatnew_mirrowind.php"
UPDATE_PORT=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$UPDATES" "$UPDATE_PORT" >/dev/null 2>&1 &
E2E_PIDS+=($!)
export TOLVEX_UPDATE_URL="http://127.0.0.1:$UPDATE_PORT"

make_app_folder
mkdir -p "$SHARED"
printf 'tylko dla Jana\n' >"$SHARED/plik.txt"
E2E_PORT=$(free_port)
printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=1\r\nMessage=0\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
  "$E2E_PORT" >"$E2E_APP/conf/config.conf"
E2E_URL="http://127.0.0.1:$E2E_PORT"
# The autostart entry, if the test ever ticks it, stays in the test's folder.
export XDG_CONFIG_HOME="$E2E_WORK/config"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$E2E_BINARY" --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
# On a loaded machine the accessibility bus, started just before, may keep the program's first
# calls to it waiting for seconds.
wait_until 30 port_open "$E2E_PORT" || {
  kill -0 "$E2E_PID" 2>/dev/null || fail "the desktop program ended at its start"
  fail "the desktop program does not listen on $E2E_PORT after 30 s"
}
for i in $(seq 1 50); do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$TOLVEX_UPDATE_URL/update_ver_mirrowind.php")" = 200 ] && break
  sleep 0.1
done

# The tray icon: the program's small window docked in the tray (its parent is not the root).
tray_icon_centre() {
  local id x y w h
  for id in $(xdotool search --class '^tolvex-mirrowind$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')" || continue
    if [ "${WIDTH:-0}" -ge 8 ] && [ "${WIDTH:-0}" -le 64 ] && [ "${X:-0}" -gt 0 ]; then
      echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
      return 0
    fi
  done
  return 1
}
for i in $(seq 1 100); do
  ICON=$(tray_icon_centre) && break
  sleep 0.1
done
[ -n "${ICON:-}" ] || fail "no tray icon docked"
read -r ICON_X ICON_Y <<<"$ICON"
open_from_tray() {
  "${DRIVER[@]}" choose "$1" -- xdotool mousemove "$ICON_X" "$ICON_Y" click 1 || fail "menu item $1"
  "${DRIVER[@]}" wait-window "$1" || fail "window $1 did not open"
}
picture() { import -window root "$PICTURES/desktop-windows-$1.png" 2>/dev/null || true; }

# Ustawienia: a shared folder with a login, saved with "OK".
open_from_tray "Ustawienia"
"${DRIVER[@]}" tab "Ustawienia" "Udostępnianie" || fail "tab Udostępnianie"
"${DRIVER[@]}" type "Ustawienia" "Ścieżka do folderu:" "$SHARED" || fail "folder path"
"${DRIVER[@]}" type "Ustawienia" "Nazwa w linku:" "dla-jana" || fail "link name"
"${DRIVER[@]}" type "Ustawienia" "Login:" "jan" || fail "login"
"${DRIVER[@]}" type "Ustawienia" "Hasło:" "tajne" || fail "password"
"${DRIVER[@]}" press "Ustawienia" "Dodaj" || fail "Dodaj"
"${DRIVER[@]}" wait-name "Ustawienia" "dla-jana" || fail "the new row"
picture settings
"${DRIVER[@]}" press "Ustawienia" "OK" || fail "OK"
"${DRIVER[@]}" wait-no-window "Ustawienia" || fail "the dialog stays open after OK"
pass "Ustawienia: a shared folder added and saved"
expect_eq "new folder refused without its login" 401 \
  "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/dla-jana/plik.txt")"
expect_eq "new folder served at once with its login" "tylko dla Jana" \
  "$(curl -s -u jan:tajne "$E2E_URL/dla-jana/plik.txt")"
grep -q 'dla-jana' "$E2E_APP/conf/httpd.addr.conf" || fail "httpd.addr.conf was not written"
pass "httpd.addr.conf holds the new folder"

# Ustawienia, HTTPS: a port for it, saved with "OK"; the server serves HTTPS at once, and the
# new protected folder is sent there from plain HTTP.
https_port=$(free_port)
open_from_tray "Ustawienia"
"${DRIVER[@]}" tab "Ustawienia" "HTTPS" || fail "tab HTTPS"
"${DRIVER[@]}" set-value "Ustawienia" "Port HTTPS:" "$https_port" || fail "HTTPS port"
picture settings-https
"${DRIVER[@]}" press "Ustawienia" "OK" || fail "OK"
"${DRIVER[@]}" wait-no-window "Ustawienia" || fail "the dialog stays open after OK"
wait_until 10 port_open "$https_port" || fail "HTTPS does not listen after OK"
expect_eq "the new folder over HTTPS with its login" "tylko dla Jana" \
  "$(curl -s --cacert "$E2E_APP/conf/tls/cert.pem" -u jan:tajne "https://localhost:$https_port/dla-jana/plik.txt")"
expect_eq "plain HTTP sends it to HTTPS" "301 https://localhost:$https_port/dla-jana/plik.txt" \
  "$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://localhost:$E2E_PORT/dla-jana/plik.txt")"
pass "Ustawienia: HTTPS switched on serves at once"

# Połączenia: the log, then a live row.
open_from_tray "Połączenia"
"${DRIVER[@]}" wait-name "Połączenia" "/dla-jana/plik.txt" || fail "the logged request is not in the table"
pass "Połączenia shows the log"
curl -s -o /dev/null "$E2E_URL/na-zywo-$$"
"${DRIVER[@]}" wait-name "Połączenia" "/na-zywo-$$" || fail "the request made meanwhile did not arrive"
pass "Połączenia shows a request made while it is open"
picture connections
# The keyboard alone: Escape closes it, as it closes the dialogs.
connections=$(xdotool search --onlyvisible --name '^Połączenia$' | head -1)
[ -n "$connections" ] || fail "no X window named Połączenia"
xdotool windowfocus --sync "$connections"
xdotool key Escape
"${DRIVER[@]}" wait-no-window "Połączenia" || fail "Escape did not close Połączenia"
pass "Escape closes Połączenia"

# Informacje: the update check against the fake server.
open_from_tray "Informacje"
"${DRIVER[@]}" tab "Informacje" "Aktualizacja" || fail "tab Aktualizacja"
"${DRIVER[@]}" wait-name "Informacje" "1.2" || fail "the new version is not shown"
"${DRIVER[@]}" wait-name "Informacje" "Pobierz" || fail "no Pobierz"
pass "Informacje shows the new version"
picture information

kill -TERM "$E2E_PID"
wait_exit "$E2E_PID" 15
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
