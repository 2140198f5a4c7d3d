#!/usr/bin/env bash
# The engine beside nginx on the same two files, one request per connection:
#   1 KiB file: requests per second with wrk (header "Connection: close");
#   1 GiB file: throughput with curl.
# Both servers log every request; wrk's read errors are counted too (a server that closes
# without saying so, or resets, makes wrk count one per response).
# Usage: bench/engine.sh [SECONDS] (10 by default). BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${CONNECTIONS:-50}

. scripts/packages.sh
ensure_packages nginx-light wrk curl

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVEX_WITH_QT=OFF -DBUILD_TESTING=OFF \
  -DTOLVEX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target engine_bench_server >/dev/null 2>&1

. bench/lib.sh
bench_work_folder tolvex-bench

mkdir -p "$work/www" "$work/nginx/logs"
head -c 1024 /dev/urandom >"$work/www/1k.bin"
dd if=/dev/urandom of="$work/www/1g.bin" bs=1M count=1024 status=none
cat "$work/www/1g.bin" >/dev/null  # into the page cache for both servers
# nginx started as root serves as an unprivileged user.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/"*

engine_port=18081
nginx_port=18082
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/logs/access.log;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF

nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
"$build/bench/engine_bench_server" "$engine_port" "$work/www" --log "$work/engine-access.log" >/dev/null &
pids+=($!)
for port in $engine_port $nginx_port; do
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/1k.bin" && break
    sleep 0.1
  done
done

rps() {
  out=$(wrk -t2 -c"$connections" -d"${seconds}s" -H 'Connection: close' "http://127.0.0.1:$1/1k.bin")
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "port $1 answered with errors:" >&2
    echo "$out" >&2
    exit 1
  fi
  # "Socket errors: connect A, read B, write C, timeout D" appears only when there were any.
  read_errors=$(awk '/Socket errors/ {gsub(",", ""); print $6}' <<<"$out")
  echo "${read_errors:-0}" >"$work/read-errors-$1"
  awk '/Requests\/sec/ {print $2}' <<<"$out"
}
throughput() {  # best of three, MB/s
  best=0
  for _ in 1 2 3; do
    bps=$(curl -sf -o /dev/null -w '%{speed_download}' "http://127.0.0.1:$1/1g.bin")
    best=$(awk -v a="$best" -v b="${bps:-0}" 'BEGIN {printf "%.0f", (b + 0 > a + 0) ? b : a}')
  done
  awk -v b="$best" 'BEGIN {printf "%.0f", b / 1e6}'
}

engine_rps=$(rps $engine_port)
nginx_rps=$(rps $nginx_port)
engine_mbps=$(throughput $engine_port)
nginx_mbps=$(throughput $nginx_port)

printf '%-28s %14s %14s %8s\n' "" "engine" "nginx" "ratio"
printf '%-28s %14s %14s %8s\n' "1 KiB file, requests/s" "$engine_rps" "$nginx_rps" \
  "$(awk -v a="$engine_rps" -v b="$nginx_rps" 'BEGIN {printf "%.2f", a / b}')"
printf '%-28s %14s %14s\n' "1 KiB file, wrk read errors" "$(cat "$work/read-errors-$engine_port")" \
  "$(cat "$work/read-errors-$nginx_port")"
printf '%-28s %14s %14s %8s\n' "1 GiB file, MB/s (curl)" "$engine_mbps" "$nginx_mbps" \
  "$(awk -v a="$engine_mbps" -v b="$nginx_mbps" 'BEGIN {printf "%.2f", a / b}')"
