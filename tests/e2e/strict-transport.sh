#!/usr/bin/env bash
# With every plain request sent to HTTPS: a certificate of the owner's files makes HTTPS
# responses tell the browser to keep to HTTPS (Strict-Transport-Security); the generated one
# never does, or a browser could no longer click through its warning. An HTTP/1.0 client that
# names no host is sent to the address its connection arrived at.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
cd "$E2E_WORK"

header() {
  grep -i "^$1:" "$2" | head -1 | cut -d' ' -f2- | tr -d '\r'
}

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout own.key -out own.crt >/dev/null 2>&1 ||
  fail "openssl could not make a certificate"

for source in files generated; do
  https_port=$(free_port)
  if [ "$source" = files ]; then
    E2E_MORE_CONFIG="HttpsPort=$https_port
HttpsCert=1
HttpsCertFile=$E2E_WORK/own.crt
HttpsKeyFile=$E2E_WORK/own.key
HttpsRedirectAll=1"
    expected="max-age=31536000"
  else
    E2E_MORE_CONFIG="HttpsPort=$https_port
HttpsRedirectAll=1"
    expected=""
  fi
  start_server
  serves() { curl -sk -o /dev/null "https://127.0.0.1:$https_port/publiczny/"; }
  wait_until 10 serves || fail "HTTPS does not serve ($source)"

  curl -sk -D open.head -o /dev/null "https://127.0.0.1:$https_port/publiczny/"
  expect_eq "Strict-Transport-Security, certificate $source" "$expected" "$(header Strict-Transport-Security open.head)"
  curl -sk -D refused.head -o /dev/null "https://127.0.0.1:$https_port/prywatny/"
  expect_eq "also on a refusal, certificate $source" "$expected" "$(header Strict-Transport-Security refused.head)"
  curl -s -D plain.head -o /dev/null "$E2E_URL/publiczny/"
  expect_eq "never over plain HTTP ($source)" "" "$(header Strict-Transport-Security plain.head)"

  # HTTP/1.0 without Host: the address the connection came to.
  curl -s -0 -H 'Host:' -D nohost.head -o /dev/null "$E2E_URL/prywatny/tajne.txt"
  expect_eq "no Host: status ($source)" "HTTP/1.1 301 Moved Permanently" "$(head -1 nohost.head | tr -d '\r')"
  expect_eq "no Host: the address it came to ($source)" "https://127.0.0.1:$https_port/prywatny/tajne.txt" \
    "$(header Location nohost.head)"
  stop_server
  expect_eq "a clean end ($source)" 0 "$E2E_STATUS"
done
echo "strict-transport: all passed"
