#!/usr/bin/env bash
# The system calls the whole program makes for one file request: strace -c -f attached to
# every thread of a running program while 1,000 requests for a 1 KiB file (one per
# connection, "Connection: close") are answered one after another. Prints strace's table and
# the calls per request.
# Usage: bench/site-syscalls.sh [REQUESTS] (1000 by default). TOLVEX_BINARY=path uses a built
# program; otherwise it is built Release into build-bench-site/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
requests=${1:-1000}
port=${TOLVEX_PORT:-18093}

ensure_packages strace curl python3

binary=${TOLVEX_BINARY:-}
if [ -z "$binary" ]; then
  cmake -S . -B build-bench-site -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench-site -j2 --target tolvex-mirrowind >/dev/null
  binary=build-bench-site/tolvex-mirrowind
fi

work=$(mktemp -d /tmp/tolvex-syscalls.XXXXXX)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www"
head -c 1024 /dev/urandom >"$work/www/1k.bin"
app="$work/app"
mkdir -p "$app"
cp -r dist/. "$app/"
mkdir -p "$app/conf" "$app/httpd" "$app/logs" "$app/no-ip"
printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=1\r\nMessage=0\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
  "$port" >"$app/conf/config.conf"
printf '/\r\n%s\r\nwww\r\n\r\n\r\n' "${work#/}/www" >"$app/conf/httpd.addr.conf"

XDG_RUNTIME_DIR="$work" "$binary" --headless --app-folder "$app" 2>"$work/tolvex.err" &
server=$!
ok=""
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$port/www/1k.bin" && { ok=1; break; }
  sleep 0.1
done
[ -n "$ok" ] || { echo "nothing answers on port $port" >&2; cat "$work/tolvex.err" >&2; exit 1; }

# Every thread that exists now, and with -f every connection thread started later.
attach=()
for task in /proc/"$server"/task/*; do attach+=(-p "${task##*/}"); done
strace -c -f -o "$work/strace.txt" "${attach[@]}" 2>/dev/null &
tracer=$!
sleep 1

python3 - "$port" "$requests" <<'EOF'
import socket, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
request = b"GET /www/1k.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
for _ in range(count):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(request)
        received = b""
        while chunk := s.recv(65536):
            received += chunk
        assert received.startswith(b"HTTP/1.1 200"), received[:80]
EOF

sleep 0.5
kill -INT "$tracer"
wait "$tracer" 2>/dev/null || true
cat "$work/strace.txt"
awk -v n="$requests" '$NF == "total" {printf "system calls per request: %.1f\n", $(NF - 2) / n}' "$work/strace.txt"
