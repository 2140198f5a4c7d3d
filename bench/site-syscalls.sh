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

. bench/lib.sh
binary=$(bench_program_binary)
bench_work_folder tolvex-syscalls
mkdir -p "$work/www"
head -c 1024 /dev/urandom >"$work/www/1k.bin"
bench_app_folder "$work/app" "$port" "$work/www"
bench_start_program "$binary" "$work/app"
server=$program_pid
bench_wait_for "$port"

# Every thread that exists now, and with -f every connection thread started later.
attach=()
for task in /proc/"$server"/task/*; do attach+=(-p "${task##*/}"); done
strace -c -f -o "$work/strace.txt" "${attach[@]}" 2>/dev/null &
tracer=$!
pids+=("$tracer")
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
