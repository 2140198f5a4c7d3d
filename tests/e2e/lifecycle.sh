#!/usr/bin/env bash
# The program's life from the command line: a second instance gives the message and exit 0,
# SIGTERM and SIGINT close it with 0, a port in use or a missing shared-folder file at launch
# gives the message and exit 1.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
grep -q "^Tolvex Mirrowind: Serwer WWW został uruchomiony!$" "$E2E_WORK/server.err" ||
  fail "no start announcement on stderr"
pass "start announced"

# A second instance with the same runtime folder.
"$E2E_BINARY" --headless --app-folder "$E2E_APP" 2>"$E2E_WORK/second.err" &
second=$!
E2E_PIDS+=("$second")
wait_exit "$second" 10
expect_eq "second instance exit status" 0 "$E2E_STATUS"
expected='Tolvex Mirrowind: Program jest już uruchomiony!'
expect_eq "second instance message" "$expected" "$(cat "$E2E_WORK/second.err")"
expect_eq "the first one still serves" 200 \
  "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/publiczny/dane.bin")"

# Another instance (its own runtime folder) on the port the first one holds.
other="$E2E_WORK/other"
mkdir -p "$other/run"
chmod 700 "$other/run"
cp -r "$E2E_APP" "$other/app"
rm -f "$other/app/logs/"*
XDG_RUNTIME_DIR="$other/run" "$E2E_BINARY" --headless --app-folder "$other/app" 2>"$other/err" &
busy=$!
E2E_PIDS+=("$busy")
wait_exit "$busy" 10
expect_eq "port in use: exit status" 1 "$E2E_STATUS"
expected="Tolvex Mirrowind: Nie można uruchomić serwera: port $E2E_PORT jest już zajęty przez inny program. Wybierz inny port w oknie „Ustawienia”."
expect_eq "port in use: messages" "$expected" "$(cat "$other/err")"

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
port_open "$E2E_PORT" && fail "the port still accepts after the exit"
pass "port closed after SIGTERM"

start_server
kill -INT "$E2E_PID"
wait_exit "$E2E_PID" 10
expect_eq "exit status after SIGINT" 0 "$E2E_STATUS"

# No shared-folder file: the message with its full stop, nothing listens, exit status 1.
rm "$E2E_APP/conf/httpd.addr.conf"
write_config "$E2E_PORT"
"$E2E_BINARY" --headless --app-folder "$E2E_APP" 2>"$E2E_WORK/missing.err" &
missing=$!
E2E_PIDS+=("$missing")
wait_exit "$missing" 10
expect_eq "missing httpd.addr.conf: exit status" 1 "$E2E_STATUS"
expect_eq "missing httpd.addr.conf: message" \
  "Tolvex Mirrowind: Cannot open file $E2E_APP/conf/httpd.addr.conf." "$(cat "$E2E_WORK/missing.err")"

echo "lifecycle: all passed"
