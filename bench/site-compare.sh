#!/usr/bin/env bash
# Builds of the program side by side with nginx on the 1 KiB file, all running at once, one
# request per connection: in every round each server gets one wrk run in turn, and each
# build's ratio to nginx is taken within the round. The machine's pace drifts by a fifth from
# minute to minute; a ratio of two runs a few seconds apart drifts far less, so the median of
# the rounds' ratios tells builds apart where single medians do not.
# Usage: bench/site-compare.sh BINARY... (ROUNDS=11 rounds of SECONDS=2 by default).
# KEEPALIVE=1: persistent connections instead (wrk without "Connection: close", nginx with
# keep-alive on), many requests per connection.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
[ $# -gt 0 ] || { echo "usage: $0 BINARY..." >&2; exit 2; }
binaries=("$@")
seconds=${SECONDS_PER_RUN:-2}
rounds=${ROUNDS:-11}

keepalive=${KEEPALIVE:-}
# wrk connects from one address, and the program holds at most 32 connections per address:
# kept connections beyond that would push each other out.
connections=${CONNECTIONS:-$([ -z "$keepalive" ] && echo 50 || echo 32)}

ensure_packages wrk nginx-light curl

. bench/lib.sh
bench_work_folder tolvex-site-compare
chmod 755 "$work"  # nginx's workers run as another user
FILES=10 bench/site/make-tree.sh "$work/www"
[ -z "$keepalive" ] || export NGINX_KEEPALIVE=1
wrk_headers=(-H 'Connection: close')
[ -z "$keepalive" ] || wrk_headers=()

ports=()
for i in "${!binaries[@]}"; do
  ports+=($((18110 + i)))
  bench_app_folder "$work/app$i" "${ports[$i]}" "$work/www"
  bench_start_program "${binaries[$i]}" "$work/app$i"
done
nginx_port=18109
bench_start_nginx "$nginx_port"
bench_wait_for "${ports[@]}" "$nginx_port"

rps() {
  wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s "${wrk_headers[@]}" "http://127.0.0.1:$1/www/1k.bin" |
    awk '/Requests\/sec/ {print $2}'
}
declare -A ratios
for round in $(seq "$rounds"); do
  runs=()
  for port in "${ports[@]}"; do runs+=("$(rps "$port")"); done
  nginx=$(rps "$nginx_port")
  line="round $round: nginx $nginx"
  for i in "${!binaries[@]}"; do
    ratio=$(awk -v a="${runs[$i]}" -v b="$nginx" 'BEGIN {printf "%.3f", a / b}')
    ratios[$i]="${ratios[$i]:-} $ratio"
    line="$line, #$((i + 1)) ${runs[$i]} ($ratio)"
  done
  echo "$line"
done
for i in "${!binaries[@]}"; do
  printf '#%d %s: median ratio to nginx %s\n' "$((i + 1))" "${binaries[$i]}" \
    "$(printf '%s\n' ${ratios[$i]} | bench_median)"
done
