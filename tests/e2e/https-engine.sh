#!/usr/bin/env bash
# HTTPS with real clients against the engine and the request handler (a test server of their
# own, with a plain and an HTTPS port and a certificate of a test CA): curl trusting the CA
# gets a file, a range, a listing and two requests on one connection; openssl s_client sees
# TLS 1.3 and ALPN http/1.1, and TLS 1.1 is refused; plain HTTP to the HTTPS port is told so;
# the requests land in the access log; testssl.sh finds nothing rated HIGH or CRITICAL except
# the missing CRL/OCSP address that a certificate of a private CA has.
# Usage: https-engine.sh HTTPS_TEST_SERVER SOURCE_DIR
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
cd "$E2E_WORK"

# A CA of the test and a server certificate it signs, for localhost and 127.0.0.1, valid
# long enough that no check calls it about to expire.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 400 -subj "/CN=Tolvex test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem >/dev/null 2>&1 || fail "openssl could not make the CA"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
  -keyout server.key -out server.csr >/dev/null 2>&1 || fail "openssl could not make the key"
printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1" "extendedKeyUsage=serverAuth" \
  "keyUsage=critical,digitalSignature" "basicConstraints=CA:FALSE" >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 200 -sha256 \
  -extfile server.ext -out server.pem >/dev/null 2>&1 || fail "openssl could not sign the certificate"

"$E2E_BINARY" "$E2E_APP" "$E2E_PUBLIC" server.pem server.key >ports 2>"$E2E_WORK/server.err" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
wait_until 10 grep -q '^https ' ports || fail "the test server does not listen"
https_port=$(awk '$1 == "https" {print $2}' ports)
url="https://localhost:$https_port"
get() { curl -sS --cacert ca.pem "$@"; }

get -o dane.bin "$url/publiczny/dane.bin" || fail "curl could not fetch a file over HTTPS"
cmp -s dane.bin "$E2E_PUBLIC/dane.bin" || fail "the file fetched over HTTPS differs"
pass "a file over HTTPS"

expect_eq "a range over HTTPS: status" 206 \
  "$(get -r 1000-4999 -o range.bin -w '%{http_code}' "$url/publiczny/dane.bin")"
cmp -s -i 1000:0 -n 4000 "$E2E_PUBLIC/dane.bin" range.bin && [ "$(wc -c <range.bin)" = 4000 ] ||
  fail "the range differs"
pass "a range over HTTPS"

get -o listing.html "$url/publiczny/" || fail "curl could not fetch the listing"
grep -q 'dane.bin' listing.html || fail "the listing over HTTPS names no file"
pass "a listing over HTTPS"

get -v -o /dev/null -o /dev/null "$url/publiczny/dane.bin" "$url/publiczny/" 2>kept.log ||
  fail "two requests on one connection failed"
grep -q "Re-using existing connection" kept.log || fail "curl opened a second connection: $(cat kept.log)"
grep -q "ALPN: server accepted http/1.1" kept.log || fail "curl did not get ALPN http/1.1"
pass "two requests on one kept connection, ALPN http/1.1"

grep -q "|/publiczny/dane.bin|" "$E2E_APP/logs/access.log" || fail "the HTTPS requests are not in the access log"
pass "HTTPS requests in the access log"

s_client() { timeout 20 openssl s_client -connect "127.0.0.1:$https_port" -servername localhost "$@" </dev/null 2>&1; }
s_client -CAfile ca.pem -verify_return_error -alpn h2,http/1.1 >s_client.log || fail "s_client failed: $(cat s_client.log)"
grep -q "^New, TLSv1.3," s_client.log || fail "no TLS 1.3: $(grep "^New" s_client.log)"
grep -q "ALPN protocol: http/1.1" s_client.log || fail "no ALPN http/1.1"
grep -q "Verify return code: 0 (ok)" s_client.log || fail "the chain does not verify"
pass "s_client: TLS 1.3, ALPN http/1.1, a chain that verifies"
# The client's own defaults would refuse TLS 1.1 before the server is asked.
if s_client -tls1_1 -cipher 'DEFAULT:@SECLEVEL=0' >tls11.log; then
  fail "TLS 1.1 was accepted"
fi
grep -q "alert protocol version" tls11.log || fail "TLS 1.1 was not refused by the server: $(cat tls11.log)"
pass "TLS 1.1 refused"

expect_eq "plain HTTP to the HTTPS port: status" 400 \
  "$(curl -sS -o plain.txt -w '%{http_code}' "http://127.0.0.1:$https_port/publiczny/")"
grep -q "HTTPS" plain.txt || fail "the answer does not say the port speaks HTTPS"
pass "plain HTTP to the HTTPS port is told to use HTTPS"

# testssl.sh: protocols, cipher categories, forward secrecy, the server's defaults and picks
# and the vulnerabilities that concern a TLS 1.2/1.3 server; offline (no DNS). --fast (ciphers
# tried by openssl alone, one preferred cipher shown) halves the time.
TESTSSL_CHECKS=${TESTSSL_CHECKS:---fast -p -s -f -S -P -H -I -T -R -C -B -O -Z -W -A -L}
timeout 240 testssl --quiet --warnings batch --color 0 --nodns none --add-ca ca.pem --jsonfile testssl.json \
  $TESTSSL_CHECKS "https://127.0.0.1:$https_port" >testssl.log 2>&1 || true
[ -s testssl.json ] || fail "testssl.sh wrote no findings: $(tail -20 testssl.log)"
python3 - testssl.json <<'EOF' || fail "testssl.sh rates findings HIGH or CRITICAL"
import json, sys
# A certificate of a private CA has no CRL or OCSP address to give.
allowed = {"cert_revocation"}
findings = json.load(open(sys.argv[1]))
bad = [f for f in findings if f.get("severity") in ("HIGH", "CRITICAL") and f.get("id") not in allowed]
for f in findings:
    if f.get("severity") not in ("OK", "INFO"):
        print(f'{f["id"]}: {f["severity"]}: {f["finding"]}', file=sys.stderr)
print(f"testssl.sh: {len(findings)} findings, {len(bad)} HIGH or CRITICAL beyond the CRL/OCSP one", file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
pass "testssl.sh: nothing HIGH or CRITICAL"

kill -TERM "$E2E_PID"
wait_exit "$E2E_PID" 10
expect_eq "the test server ends on SIGTERM" 0 "$E2E_STATUS"
echo "https: all passed"
