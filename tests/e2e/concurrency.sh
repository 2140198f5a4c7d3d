#!/usr/bin/env bash
# Fifty clients at once: every one gets its whole, correct body, and the access log holds
# exactly one whole line per request.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

curl -s -o reference.html "$E2E_URL/publiczny/" || fail "listing not served"
grep -q 'dane.bin' reference.html || fail "the listing does not list dane.bin"

clients=50
pids=()
# From four loopback addresses, as from four machines: one address holds at most 32
# connections at once.
for i in $(seq 1 $clients); do
  from=(--interface "127.0.0.$((i % 4 + 1))")
  if [ $((i % 2)) -eq 0 ]; then
    curl -s --max-time 30 "${from[@]}" -o "out.$i" "$E2E_URL/publiczny/dane.bin" &
  else
    curl -s --max-time 30 "${from[@]}" -o "out.$i" "$E2E_URL/publiczny/" &
  fi
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || fail "a client failed (curl status $?)"
done
for i in $(seq 1 $clients); do
  if [ $((i % 2)) -eq 0 ]; then
    cmp -s "out.$i" "$E2E_PUBLIC/dane.bin" || fail "client $i: file body differs"
  else
    cmp -s "out.$i" reference.html || fail "client $i: listing differs"
  fi
done
pass "$clients whole bodies"

log="$E2E_APP/logs/access.log"
expect_eq "log lines" $((clients + 1)) "$(grep -c $'\r$' "$log")"
expect_eq "line feeds" $((clients + 1)) "$(wc -l <"$log")"
line=$'^127\\.0\\.0\\.[1-4]\\|[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}\\|/publiczny/(dane\\.bin)?\\|\r$'
expect_eq "whole lines" $((clients + 1)) "$(grep -cE "$line" "$log")"
expect_eq "file requests logged" $((clients / 2)) "$(grep -c '/publiczny/dane.bin|' "$log")"

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
echo "concurrency: all passed"
