#!/usr/bin/env bash
# The program's own HTTPS port with the certificate it generates: the fingerprint printed at
# the start is the certificate's; curl trusting that certificate gets a file, a range, a
# listing and a folder behind a Polish login, two requests over one kept connection; plain
# HTTP sends a protected folder to HTTPS and never asks for its login in the clear; Chromium
# trusting the certificate's key draws a listing with its icons over HTTPS.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
locked="$E2E_WORK/zamkniety"
mkdir -p "$locked"
printf 'tylko dla Józefa' >"$locked/sekret.txt"
printf '/\r\n%s\r\nzamkniety\r\nJózef\r\nZażółć gęślą jaźń\r\n' "${locked#/}" >>"$E2E_APP/conf/httpd.addr.conf"

https_port=$(free_port)
E2E_MORE_CONFIG="HttpsPort=$https_port"
# Announcements off: the address lines are printed all the same.
E2E_MESSAGE=0
start_server
cd "$E2E_WORK"
wait_until 10 port_open "$https_port" || fail "the HTTPS port does not listen"
https="https://localhost:$https_port"
cert="$E2E_APP/conf/tls/cert.pem"
[ -f "$cert" ] || fail "no generated certificate in conf/tls"
expect_eq "the key is the owner's alone" 600 "$(stat -c %a "$E2E_APP/conf/tls/key.pem")"

fingerprint=$(openssl x509 -in "$cert" -noout -fingerprint -sha256 | sed 's/^.*=//')
wait_until 5 grep -q "HTTPS: odcisk SHA-256 certyfikatu $fingerprint" server.err ||
  fail "the fingerprint printed at the start is not the certificate's ($fingerprint)"
pass "the fingerprint printed is the certificate's"
wait_until 5 grep -q "^Tolvex Mirrowind: Adres serwera: http://.*:$E2E_PORT/\$" server.err ||
  fail "no address line without announcements: $(cat server.err)"
grep -q "^Tolvex Mirrowind: Adres HTTPS: https://.*:$https_port/\$" server.err ||
  fail "no HTTPS address line without announcements: $(cat server.err)"
pass "both address lines printed with announcements off"

get() { curl -sS --cacert "$cert" "$@"; }
status() { get -o /dev/null -w '%{http_code}' "$@"; }

expect_eq "a file over HTTPS" "Zażółć gęślą jaźń" "$(get "$https/publiczny/$(utf8_escape 'Zażółć gęślą jaźń.txt')")"
expect_eq "by the address as well" 200 "$(status "https://127.0.0.1:$https_port/publiczny/")"
expect_eq "a range" "$(head -c 100 "$E2E_PUBLIC/dane.bin" | tail -c 51 | od -An -tx1)" \
  "$(get -r 49-99 "$https/publiczny/dane.bin" | od -An -tx1)"
get "$https/publiczny/" | grep -q 'Źródła' || fail "the listing over HTTPS"
pass "a listing over HTTPS"
expect_eq "a Polish login" "tylko dla Józefa" "$(get -u 'Józef:Zażółć gęślą jaźń' "$https/zamkniety/sekret.txt")"
expect_eq "no login over HTTPS" 401 "$(status "$https/zamkniety/sekret.txt")"

get -v -o /dev/null -o /dev/null "$https/publiczny/dane.bin" "$https/publiczny/Źródła/opis.txt" 2>kept.txt ||
  fail "two requests over one connection"
grep -q "Re-using existing connection" kept.txt || fail "the second request did not keep the connection"
pass "one kept connection carries two requests"

# Plain HTTP: the protected folder is sent to HTTPS, the open ones stay.
redirect=$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' -H "Host: localhost:$E2E_PORT" \
  "$E2E_URL/zamkniety/sekret.txt")
expect_eq "a protected folder over plain HTTP" "301 https://localhost:$https_port/zamkniety/sekret.txt" "$redirect"
# curl sends the login to the other port only when told it may.
expect_eq "followed, with the login over HTTPS" "tylko dla Józefa" \
  "$(get -L --location-trusted -u 'Józef:Zażółć gęślą jaźń' "http://localhost:$E2E_PORT/zamkniety/sekret.txt")"
expect_eq "an open folder over plain HTTP" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/publiczny/")"

expect_eq "plain HTTP on the HTTPS port" 400 \
  "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$https_port/publiczny/")"
expect_eq "HTTP still serves after it" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/publiczny/")"

# Chromium trusting the certificate's key (as a visitor who checked the fingerprint).
spki=$(openssl x509 -in "$cert" -pubkey -noout | openssl pkey -pubin -outform der |
  openssl dgst -sha256 -binary | base64)
: >"$E2E_APP/logs/access.log"
timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --ignore-certificate-errors-spki-list="$spki" --user-data-dir="$E2E_WORK/chromium-profile" \
  --virtual-time-budget=10000 --dump-dom "$https/publiczny/" >listing.html 2>>chromium.err ||
  fail "chromium could not show the listing over HTTPS"
grep -q 'Źródła' listing.html || fail "chromium did not draw the listing over HTTPS"
grep -ho '<img src="[^"]*"' listing.html | sed 's/^<img src="//; s/"$//' | sort -u >icons.txt
[ -s icons.txt ] || fail "the listing drew no icons"
while IFS= read -r icon; do
  grep -q "|$icon|" "$E2E_APP/logs/access.log" || fail "chromium did not load $icon over HTTPS"
done <icons.txt
pass "chromium drew the listing and loaded its icons over HTTPS"

stop_server
expect_eq "a clean end" 0 "$E2E_STATUS"
echo "https: all passed"
