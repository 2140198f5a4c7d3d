#!/usr/bin/env bash
# HTTPS that cannot serve never stops HTTP: a busy HTTPS port and a key that does not match its
# certificate each give a Polish message while HTTP goes on, and a protected folder is then
# refused (503) instead of asking for its login in the clear. Chosen files are read again once
# they change: a matching pair put in their place serves within 10 s, without a restart.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
cd "$E2E_WORK"

# http_goes_on [CURL_OPTION...]: HTTP serves while HTTPS cannot, and a protected folder (asked
# for with the options) is not offered in the clear.
http_goes_on() {
  expect_eq "HTTP serves beside it" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/publiczny/")"
  expect_eq "a protected folder is not offered in the clear" 503 \
    "$(curl -s -o /dev/null -w '%{http_code}' "$@" "$E2E_URL/prywatny/tajne.txt")"
}

# A port some other program holds.
busy_port=$(free_port)
python3 -c "import socket,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('0.0.0.0', $busy_port)); s.listen(); time.sleep(120)" &
E2E_PIDS+=($!)
wait_until 5 port_open "$busy_port" || fail "the blocking program does not listen"

E2E_MORE_CONFIG="HttpsPort=$busy_port"
start_server
wait_until 5 grep -q "Nie można uruchomić HTTPS: port $busy_port jest już zajęty" server.err ||
  fail "no message for the busy HTTPS port"
pass "a busy HTTPS port is told"
http_goes_on -u jan:tajne
stop_server

# A certificate with somebody else's key.
make_pair() {  # make_pair NAME: NAME.crt and NAME.key for localhost
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost" -keyout "$1.key" -out "$1.crt" >/dev/null 2>&1 ||
    fail "openssl could not make a certificate"
}
make_pair first
make_pair second
cp first.crt chosen.crt
cp second.key chosen.key
https_port=$(free_port)
E2E_MORE_CONFIG="HttpsPort=$https_port
HttpsCert=1
HttpsCertFile=$E2E_WORK/chosen.crt
HttpsKeyFile=$E2E_WORK/chosen.key"
start_server
wait_until 5 grep -q "Nie można uruchomić HTTPS: .*nie pasuje" server.err ||
  fail "no message for a key that does not match"
pass "a key that does not match is told"
http_goes_on

# The matching key put in place (a new file renamed over the old, as tools replace files).
cp first.key chosen.key.new
mv chosen.key.new chosen.key
serves() { [ "$(curl -s -o /dev/null -w '%{http_code}' --cacert first.crt "https://localhost:$https_port/publiczny/")" = 200 ]; }
wait_until 10 serves || fail "the matching pair was not taken within 10 s"
pass "the chosen files are read again when they change"
expect_eq "the protected folder now goes to HTTPS" 301 \
  "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/prywatny/tajne.txt")"

# Another matching pair: new connections get the new certificate.
cp second.crt chosen.crt.new
cp second.key chosen.key.new
mv chosen.key.new chosen.key
mv chosen.crt.new chosen.crt
serves_second() { curl -s -o /dev/null --cacert second.crt "https://localhost:$https_port/publiczny/"; }
wait_until 10 serves_second || fail "the second pair was not taken within 10 s"
pass "a renewed pair replaces the certificate in use"

stop_server
expect_eq "a clean end" 0 "$E2E_STATUS"
echo "https-errors: all passed"
