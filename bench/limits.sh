#!/usr/bin/env bash
# Bounded connections and memory: the engine (bench/engine/BenchServer.cpp) serving a 1 KiB
# file to slow and greedy clients (bench/limits/clients.py), one request per connection.
#   1. 2,000 connections trickling a byte every 4 s from one address while a normal client from
#      another keeps fetching the file: every normal request succeeds, and 65 s after they
#      started none of them is open (the trickling address holds 32 at a time).
#   2. The server's descriptor limit at 1,024 and 1,100 trickling connections: a normal request
#      is still answered within 5 s.
#   3. 60 clients POSTing 16 MiB bodies at once: the server's peak RSS.
#   4. 1,000 persistent connections left idle after one request each (nginx with keep-alive
#      on): the server's peak RSS, and how many it still holds 1 s after the last.
#   5. The descriptor limit at 256 and 100 connections from one address reading a 16 MiB file
#      2 KB every 20 s, for 70 s: a normal client from another address is still answered; one
#      from the same address finds that address's places taken.
#   6. 64 clients from 2 addresses reading an 8 MiB text file with "Accept-Encoding: gzip" again
#      and again for 30 s, and 128 that ask for it and read nothing (nginx with gzip on for
#      text/plain): the server's peak RSS, and a normal client from another address meanwhile.
#   zip. The whole program (not the engine alone): 64 clients at once asking for the ZIP of a
#      folder of 100,000 files, each reading 95 % of it and then holding its connection for
#      20 s, while a normal client from another address fetches a file and a small folder's
#      ZIP: the program's peak RSS beside its RSS before (nginx has no such archive), and how
#      many archives the budget let in. TOLVEX_BINARY=path measures a built program; otherwise
#      it is built Release into build-bench-site/.
# For each, the server's threads, descriptors and RSS at the peak (sampled every 0.2 s; RSS is
# the kernel's high-water mark).
# Usage: bench/limits.sh [1|2|3|4|5|6|zip ...] (all by default). BUILD_DIR picks the build folder;
# SERVER=path runs an engine_bench_server built elsewhere (an older one, to compare);
# PEER=nginx runs the same against nginx (its defaults: client_header_timeout 60 s,
# client_max_body_size 1m), counting the threads, descriptors and RSS of all its processes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
port=${LIMITS_PORT:-18085}
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(1 2 3 4 5 6 zip)

. scripts/packages.sh
ensure_packages python3 curl
peer=${PEER:-}
[ -z "$peer" ] || ensure_packages nginx-light

server=${SERVER:-}
if [ -z "$server" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVEX_WITH_QT=OFF -DBUILD_TESTING=OFF \
    -DTOLVEX_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target engine_bench_server >/dev/null 2>&1
  server=$build/bench/engine_bench_server
fi

work=$(mktemp -d /tmp/tolvex-limits.XXXXXX)
server_pid=""
sampler_pid=""
cleanup() {
  [ -z "$sampler_pid" ] || kill "$sampler_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www"
head -c 1024 /dev/urandom >"$work/www/1k.bin"
head -c 16M /dev/urandom >"$work/www/16m.bin"
# text that compresses like a log: numbered lines that differ
seq 1 300000 | awk '{print "linia", $1 * 7919 % 100003, "zażółć gęślą jaźń"}' >"$work/www/8m.txt"
truncate -s 8M "$work/www/8m.txt"
clients=bench/limits/clients.py
# The clients hold thousands of sockets themselves.
ulimit -n "$(ulimit -Hn)"

start_server() {  # descriptor limit
  if [ "$peer" = nginx ]; then
    chmod 755 "$work" "$work/www"
    chmod 644 "$work/www/"*.bin "$work/www/"*.txt
    mkdir -p "$work/nginx"
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
worker_rlimit_nofile $1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections $(( $1 < 4096 ? $1 : 4096 )); }
http {
  access_log off;
  sendfile on;
  keepalive_timeout ${nginx_keepalive:-0};
  types { application/octet-stream bin; text/plain txt; }
  gzip on;
  gzip_types text/plain;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
CONF
    (ulimit -n "$1"; exec nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;') 2>/dev/null &
  else
    (ulimit -n "$1"; exec "$server" "$port" "$work/www") >/dev/null &
  fi
  server_pid=$!
  for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/1k.bin" && break
    sleep 0.1
  done
  : >"$work/peak"
  (
    threads=0 fds=0 rss=0
    while kill -0 "$server_pid" 2>/dev/null; do
      t=0 f=0 r=0
      for pid in $server_pid $(pgrep -P "$server_pid" || true); do
        t=$((t + $(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
        f=$((f + $(ls "/proc/$pid/fd" 2>/dev/null | wc -l)))
        r=$((r + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
      done
      [ "$t" -gt "$threads" ] && threads=$t
      [ "$f" -gt "$fds" ] && fds=$f
      [ "$r" -gt "$rss" ] && rss=$r
      echo "$threads $fds $rss" >"$work/peak"
      sleep 0.2
    done
  ) &
  sampler_pid=$!
}

stop_server() {
  local rss sampled
  rss=$(awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' "/proc/$server_pid/status")
  read -r threads fds sampled <"$work/peak"
  if [ "$peer" = nginx ]; then  # several processes: the largest sampled sum
    rss=$(awk -v k="$sampled" 'BEGIN {printf "%.1f", k / 1024}')
  fi
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  kill "$sampler_pid" 2>/dev/null || true
  wait "$sampler_pid" 2>/dev/null || true
  server_pid="" sampler_pid=""
  printf '   server at the peak: %s threads, %s descriptors, %s MiB RSS\n' "$threads" "$fds" "$rss"
}

# The ZIP of a folder of 100,000 files read by 64 clients who stop at 95 %.
scenario_zip() {
  if [ "$peer" = nginx ]; then
    echo "zip. (nginx makes no folder archive: the program's own RSS before the readers is the baseline)"
    return
  fi
  echo "zip. 64 readers of the ZIP of a 100,000-file folder stopping at 95 %, a normal client beside them"
  local binary app rss_before
  # bench/lib.sh's helpers keep the processes they start in $pids
  pids=()
  . bench/lib.sh
  binary=$(bench_program_binary)
  mkdir -p "$work/site/wiele" "$work/site/maly"
  python3 -c 'import sys
for i in range(100000):
    open(f"{sys.argv[1]}/plik{i}.txt", "w").write(f"plik {i}\n")' "$work/site/wiele"
  printf 'maly\n' >"$work/site/maly/a.txt"
  cp "$work/www/1k.bin" "$work/site/1k.bin"
  app="$work/zip-app"
  bench_app_folder "$app" "$port" "$work/site"
  bench_start_program "$binary" "$app"
  server_pid=$program_pid
  bench_wait_for "$port"
  curl -sf -o /dev/null "http://127.0.0.1:$port/www/maly/?zip"
  rss_before=$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$server_pid/status")
  python3 "$clients" zipreaders "$port" 64 '/www/wiele/?zip' 0.95 20 | sed 's/^/   readers, status codes: /' &
  local readers_pid=$!
  sleep 2
  python3 "$clients" normal "$port" 15 /www/1k.bin 127.0.0.2 | sed 's/^/   normal client, a file: /'
  python3 "$clients" normal "$port" 3 '/www/maly/?zip' 127.0.0.2 | sed 's/^/   normal client, a small ZIP: /'
  wait "$readers_pid"
  printf '   program RSS before the readers: %s MiB, at the peak: %s MiB\n' "$rss_before" \
    "$(awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' "/proc/$server_pid/status")"
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid="" pids=()
}

for scenario in "${scenarios[@]}"; do
  case $scenario in
    1)
      echo "1. 2,000 connections trickling a byte every 4 s, a normal client beside them"
      start_server "$(ulimit -Hn)"
      python3 "$clients" trickle "$port" 2000 4 66 >"$work/trickle" &
      trickle_pid=$!
      sleep 1
      python3 "$clients" normal "$port" 64 /1k.bin 127.0.0.2 | sed 's/^/   normal client, another address: /'
      wait "$trickle_pid"
      grep -E '^t=(5|60|65) ' "$work/trickle" | sed 's/^/   trickling: /'
      stop_server
      ;;
    2)
      echo "2. descriptor limit 1,024, 1,100 trickling connections, then a normal client"
      start_server 1024
      python3 "$clients" trickle "$port" 1100 4 30 >"$work/trickle" &
      trickle_pid=$!
      sleep 8  # every slow connection is made by now
      python3 "$clients" normal "$port" 15 /1k.bin 127.0.0.2 | sed 's/^/   normal client, another address: /'
      wait "$trickle_pid"
      sed -n 's/^/   trickling: /p' "$work/trickle" | sed -n '1p;$p'
      stop_server
      ;;
    3)
      echo "3. 60 clients POSTing a 16 MiB body each at once"
      start_server "$(ulimit -Hn)"
      python3 "$clients" bodies "$port" 60 16 | sed 's/^/   status codes: /'
      stop_server
      ;;
    4)
      echo "4. 1,000 persistent connections left idle after one request each"
      nginx_keepalive=75s start_server "$(ulimit -Hn)"
      python3 "$clients" idle "$port" 1000 1 | sed 's/^/   idle clients: /'
      stop_server
      ;;
    5)
      echo "5. descriptor limit 256, 100 slow readers of a 16 MiB file from one address"
      start_server 256
      python3 "$clients" slowread "$port" 100 /16m.bin 20 70 >"$work/slowread" &
      slow_pid=$!
      sleep 3
      python3 "$clients" normal "$port" 10 /1k.bin 127.0.0.2 | sed 's/^/   normal client, another address: /'
      python3 "$clients" normal "$port" 5 /1k.bin | sed 's/^/   normal client, the same address: /'
      wait "$slow_pid"
      sed -n 's/^/   slow readers: /p' "$work/slowread" | sed -n '1p;$p'
      stop_server
      ;;
    6)
      echo "6. 64 clients from 2 addresses reading an 8 MiB text file gzip-compressed, 128 reading nothing"
      start_server "$(ulimit -Hn)"
      python3 "$clients" gzip "$port" 64 128 30 | sed 's/^/   gzip readers: /' &
      flood_pid=$!
      sleep 2
      python3 "$clients" normal "$port" 25 /1k.bin 127.0.0.2 | sed 's/^/   normal client, another address: /'
      wait "$flood_pid"
      stop_server
      ;;
    zip) scenario_zip ;;
  esac
done
