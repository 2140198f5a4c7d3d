#!/usr/bin/env bash
# HTTPS: the engine beside nginx, both with the same certificate (ECDSA P-256), protocols
# (TLS 1.2 and 1.3), TLS 1.2 ciphers, groups and server cipher order, both logging every request:
#   1 KiB file over kept TLS connections: requests/s (wrk; 1,000 requests per connection for
#     both, the engine's limit);
#   new TLS connections per second, one request each: wrk with "Connection: close", and
#     openssl s_time -new (two at once), which never resumes a session;
#   1 GiB file over TLS: MB/s (curl, best of three);
# and whether kernel TLS carried what each sent (/proc/net/tls_stat before and after).
# Usage: bench/tls.sh [SECONDS] (10 by default). BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${CONNECTIONS:-32}  # the engine holds at most 32 connections of one address

. scripts/packages.sh
ensure_packages nginx-light wrk curl openssl

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVEX_WITH_QT=OFF -DBUILD_TESTING=OFF \
  -DTOLVEX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target engine_bench_server >/dev/null 2>&1

. bench/lib.sh
bench_work_folder tolvex-bench-tls

mkdir -p "$work/www" "$work/nginx/logs"
head -c 1024 /dev/urandom >"$work/www/1k.bin"
dd if=/dev/urandom of="$work/www/1g.bin" bs=1M count=1024 status=none
cat "$work/www/1g.bin" >/dev/null  # into the page cache for both servers
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
# nginx started as root serves as an unprivileged user.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/"* "$work/cert.pem" "$work/key.pem"

# Kernel TLS: the module, when the system has one to load.
ktls_note=""
if [ ! -e /proc/net/tls_stat ]; then
  if command -v modprobe >/dev/null && modprobe tls 2>/dev/null; then
    ktls_note="(tls module loaded for this run)"
  else
    ktls_note="not available here: no /proc/net/tls_stat and no tls module to load"
  fi
fi
# Connections whose sending side the kernel encrypted so far; "-" without kernel TLS.
ktls_tx() { awk '$1 == "TlsTxSw" || $1 == "TlsTxDevice" {n += $2} END {print n + 0}' /proc/net/tls_stat 2>/dev/null || echo -; }

engine_port=18091
nginx_port=18092
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/logs/access.log;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 75s;
  keepalive_requests 1000;
  types { application/octet-stream bin; }
  ssl_certificate $work/cert.pem;
  ssl_certificate_key $work/key.pem;
  ssl_protocols TLSv1.2 TLSv1.3;
  ssl_ciphers ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305;
  ssl_prefer_server_ciphers on;
  ssl_ecdh_curve X25519:prime256v1:secp384r1;
  ssl_session_cache shared:SSL:10m;
  ssl_session_timeout 12h;
  ssl_conf_command Options KTLS;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    root $work/www;
  }
}
CONF

nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
"$build/bench/engine_bench_server" "$engine_port" "$work/www" --log "$work/engine-access.log" \
  --tls "$work/cert.pem" "$work/key.pem" >/dev/null &
pids+=($!)
for port in $engine_port $nginx_port; do
  ok=""
  for _ in $(seq 50); do
    curl -sk -o /dev/null "https://127.0.0.1:$port/1k.bin" && { ok=1; break; }
    sleep 0.1
  done
  [ -n "$ok" ] || { echo "nothing answers on port $port" >&2; exit 1; }
done

# wrk PORT [HEADER...]: requests/s of the 1 KiB file; a failed response stops the run.
wrk_rps() {
  local port=$1 out
  shift
  out=$(wrk -t2 -c"$connections" -d"${seconds}s" "$@" "https://127.0.0.1:$port/1k.bin")
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "port $port answered with errors:" >&2
    echo "$out" >&2
    exit 1
  fi
  awk '/Requests\/sec/ {printf "%.0f", $2}' <<<"$out"
}
# Full handshakes per second, each with one request: two s_time clients at once.
s_time_rate() {
  local port=$1
  for _ in 1 2; do
    openssl s_time -connect "127.0.0.1:$port" -new -time "$seconds" -www /1k.bin 2>/dev/null |
      awk '/connections in .* real seconds/ {print $1 / $4}' &
  done | awk '{n += $1} END {printf "%.0f", n}'
}
throughput() {  # best of three, MB/s
  local best=0 bps
  for _ in 1 2 3; do
    bps=$(curl -sfk -o /dev/null -w '%{speed_download}' "https://127.0.0.1:$1/1g.bin")
    best=$(awk -v a="$best" -v b="${bps:-0}" 'BEGIN {printf "%.0f", (b + 0 > a + 0) ? b : a}')
  done
  awk -v b="$best" 'BEGIN {printf "%.0f", b / 1e6}'
}

declare -A result ktls
for port in $engine_port $nginx_port; do
  before=$(ktls_tx)
  result[$port,kept]=$(wrk_rps "$port")
  result[$port,new]=$(wrk_rps "$port" -H 'Connection: close')
  result[$port,full]=$(s_time_rate "$port")
  result[$port,big]=$(throughput "$port")
  after=$(ktls_tx)
  if [ "$before" = - ]; then
    ktls[$port]="no (${ktls_note})"
  else
    ktls[$port]="$([ "$after" -gt "$before" ] && echo yes || echo no) (TlsTx $before -> $after)"
  fi
done

row() {  # LABEL KEY
  printf '%-44s %10s %10s %6s\n' "$1" "${result[$engine_port,$2]}" "${result[$nginx_port,$2]}" \
    "$(awk -v a="${result[$engine_port,$2]}" -v b="${result[$nginx_port,$2]}" 'BEGIN {printf "%.2f", a / b}')"
}
printf '%-44s %10s %10s %6s\n' "" "engine" "nginx" "ratio"
row "1 KiB, kept TLS connections, requests/s" kept
row "1 KiB, a TLS connection each (wrk), req/s" new
row "full handshakes + 1 KiB (s_time -new), /s" full
row "1 GiB over TLS, MB/s (curl)" big
printf 'kernel TLS: engine %s; nginx %s\n' "${ktls[$engine_port]}" "${ktls[$nginx_port]}"
