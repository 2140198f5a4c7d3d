#!/usr/bin/env bash
# A certificate from an ACME CA, through the program as its owner sets it up: Debian's pebble
# as the CA (trusted through SSL_CERT_FILE), pebble-challtestsrv answering every name with
# 127.0.0.1, pebble's http-01 checks sent to the program's HTTP port. At its start the program
# orders the certificate, answers the challenge and serves HTTPS with it; curl trusting
# pebble's root gets a page by the domain's name. A CA that cannot be reached is told in Polish
# while HTTP goes on.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
cd "$E2E_WORK"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout pebble.key -out pebble.crt >/dev/null 2>&1 ||
  fail "openssl could not make pebble's certificate"

http_port=$(free_port)
https_port=$(free_port)
acme_port=$(free_port)
management_port=$(free_port)
dns_port=$(free_port)
dns_management_port=$(free_port)
tls_port=$(free_port)
domain=www.tolvex.test

pebble-challtestsrv -defaultIPv4 127.0.0.1 -defaultIPv6 "" -http01 "" -https01 "" -tlsalpn01 "" \
  -dns01 "127.0.0.1:$dns_port" -management "127.0.0.1:$dns_management_port" >challtestsrv.log 2>&1 &
E2E_PIDS+=($!)
cat >pebble.json <<EOF
{"pebble": {"listenAddress": "127.0.0.1:$acme_port", "managementListenAddress": "127.0.0.1:$management_port",
 "certificate": "$E2E_WORK/pebble.crt", "privateKey": "$E2E_WORK/pebble.key",
 "httpPort": $http_port, "tlsPort": $tls_port, "ocspResponderURL": "", "externalAccountBindingRequired": false}}
EOF
PEBBLE_VA_NOSLEEP=1 PEBBLE_WFE_NONCEREJECT=0 PEBBLE_AUTHZREUSE=0 \
  pebble -config pebble.json -dnsserver "127.0.0.1:$dns_port" >pebble.log 2>&1 &
E2E_PIDS+=($!)
wait_until 10 port_open "$acme_port" || { cat pebble.log >&2; fail "pebble does not listen"; }
export SSL_CERT_FILE="$E2E_WORK/pebble.crt"

# start_on PORT: the program headless on the HTTP port pebble checks.
start_on() {
  write_config "$1"
  "$E2E_BINARY" --headless --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
  E2E_URL="http://127.0.0.1:$1"
  wait_until 10 port_open "$1" || fail "the program does not listen on port $1"
}

E2E_MORE_CONFIG="HttpsPort=$https_port
HttpsCert=2
AcmeDomain=$domain
AcmeDirectory=https://127.0.0.1:$acme_port/dir
AcmeEmail=jan@tolvex.test"
start_on "$http_port"

curl -s --cacert pebble.crt "https://127.0.0.1:$management_port/roots/0" >root.pem || fail "no root from pebble"
by_name() {
  curl -s -o /dev/null -w '%{http_code}' --cacert root.pem --resolve "$domain:$https_port:127.0.0.1" \
    "https://$domain:$https_port/publiczny/"
}
served() { [ "$(by_name)" = 200 ]; }
wait_until 60 served || { cat pebble.log >&2; fail "no certificate from the CA served within 60 s"; }
pass "HTTPS serves the certificate the CA issued for $domain"
grep -q "ACME: certyfikat wydany, ważny do" server.err || fail "the issuance was not told"
grep -q "ACME: weryfikacja domeny $domain" server.err || fail "the steps were not told"
pass "each step is told"
grep -q "|/.well-known/acme-challenge/" "$E2E_APP/logs/access.log" || fail "the CA's check never reached the HTTP port"
expect_eq "the key is the owner's alone" 600 "$(stat -c %a "$E2E_APP/conf/tls/acme-key.pem")"

# A second start takes the certificate at hand, with no new order.
stop_server
: >server.err
start_on "$http_port"
wait_until 10 served || fail "the certificate at hand does not serve after a restart"
grep -q "ACME: zamawianie" server.err && fail "a new order although the certificate holds"
pass "the certificate at hand serves after a restart"
stop_server

# A CA that does not answer: said in Polish, HTTP serves.
rm -f "$E2E_APP"/conf/tls/acme-*.pem
E2E_MORE_CONFIG="HttpsPort=$https_port
HttpsCert=2
AcmeDomain=$domain
AcmeDirectory=https://127.0.0.1:$(free_port)/dir"
: >server.err
start_on "$http_port"
wait_until 30 grep -q "ACME: nie można połączyć się z" server.err || fail "no message for a CA that cannot be reached"
pass "a CA that cannot be reached is told"
expect_eq "HTTP serves meanwhile" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/publiczny/")"
stop_server
expect_eq "a clean end" 0 "$E2E_STATUS"
echo "acme: all passed"
