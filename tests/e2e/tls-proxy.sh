#!/usr/bin/env bash
# Behind a TLS proxy (stunnel with a certificate made for the test), Chromium shows a listing
# over HTTPS with every icon: the icon addresses carry no scheme, so they are loaded over
# HTTPS through the proxy like the page itself. Every icon the page wrote reaches the server
# (its access log) and answers 200 through the proxy.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
  -keyout proxy.key -out proxy.crt >/dev/null 2>&1 || fail "openssl could not make a certificate"
proxy_port=$(free_port)
cat >stunnel.conf <<EOF
foreground = yes
pid =
[https]
accept = 127.0.0.1:$proxy_port
connect = 127.0.0.1:$E2E_PORT
cert = $E2E_WORK/proxy.crt
key = $E2E_WORK/proxy.key
EOF
stunnel4 stunnel.conf >stunnel.log 2>&1 &
proxy_pid=$!
E2E_PIDS+=($proxy_pid)
for _ in $(seq 1 300); do
  port_open "$proxy_port" && break
  kill -0 "$proxy_pid" 2>/dev/null || break
  sleep 0.1
done
port_open "$proxy_port" || { cat stunnel.log >&2; fail "the TLS proxy does not listen"; }
https="https://127.0.0.1:$proxy_port"
expect_eq "the listing through the proxy" 200 \
  "$(curl -sk -o /dev/null -w '%{http_code}' "$https/publiczny/")"

: >"$E2E_APP/logs/access.log"
timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --ignore-certificate-errors --user-data-dir="$E2E_WORK/chromium-profile" --virtual-time-budget=10000 \
  --dump-dom "$https/publiczny/" >listing.html 2>>"$E2E_WORK/chromium.err" ||
  fail "chromium could not show the listing through the proxy"

grep -ho '<img src="[^"]*"' listing.html | sed 's/^<img src="//; s/"$//' >written.txt
expect_eq "icons written" 4 "$(wc -l <written.txt)"
sort -u written.txt >icons.txt
while IFS= read -r icon; do
  case "$icon" in
    "/htdocs/icons/"*) ;;
    *) fail "icon address $icon does not start at the root" ;;
  esac
  grep -q "|$icon|" "$E2E_APP/logs/access.log" ||
    fail "chromium did not load $icon through the proxy"
  expect_eq "icon $icon over HTTPS" 200 "$(curl -sk -o /dev/null -w '%{http_code}' "$https$icon")"
done <icons.txt
pass "every icon loaded over HTTPS through the proxy"

stop_server
echo "tls-proxy: all passed"
