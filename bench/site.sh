#!/usr/bin/env bash
# The whole program (engine and request handler, access log on) beside nginx with autoindex
# and its access log, one request per connection ("Connection: close"), measured with wrk:
#   a listing of a folder with 10,000 files, and a 1 KiB file.
# Usage: bench/site.sh [SECONDS] (5 by default, per run). TOLVEX_BINARY=path uses a built program;
# otherwise it is built Release into build-bench-site/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
seconds=${1:-5}
connections=${CONNECTIONS:-50}
tolvex_port=${TOLVEX_PORT:-18091}
nginx_port=${NGINX_PORT:-18092}

ensure_packages wrk nginx-light curl

. bench/lib.sh
binary=$(bench_program_binary)
bench_work_folder tolvex-site-bench
chmod 755 "$work"  # nginx's workers run as another user

bench/site/make-tree.sh "$work/www"

bench_app_folder "$work/app" "$tolvex_port" "$work/www"
bench_start_program "$binary" "$work/app"
bench_start_nginx "$nginx_port"
bench_wait_for "$tolvex_port" "$nginx_port"

# page_bytes PORT [curl options...]: the listing's bytes over the wire.
page_bytes() {
  local port=$1
  shift
  curl -sf -o /dev/null -w '%{size_download}' "$@" "http://127.0.0.1:$port/www/big/"
}
rps() {
  wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s -H 'Connection: close' "http://127.0.0.1:$1$2" |
    awk '/Requests\/sec/ {print $2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

tolvex_page=$(page_bytes $tolvex_port)
nginx_page=$(page_bytes $nginx_port)
tolvex_page_gzip=$(page_bytes $tolvex_port -H 'Accept-Encoding: gzip')
nginx_page_gzip=$(page_bytes $nginx_port -H 'Accept-Encoding: gzip')
# The two servers take turns, ROUNDS times (3 by default), and the median of each counts:
# one run alone swings by a quarter on a shared two-core machine.
rounds=${ROUNDS:-3}
measure() {  # measure PATH: sets tolvex_rps and nginx_rps
  local t=() n=()
  for _ in $(seq "$rounds"); do
    t+=("$(rps $tolvex_port "$1")")
    n+=("$(rps $nginx_port "$1")")
  done
  tolvex_rps=$(printf '%s\n' "${t[@]}" | bench_median)
  nginx_rps=$(printf '%s\n' "${n[@]}" | bench_median)
}
measure /www/big/
tolvex_listing=$tolvex_rps nginx_listing=$nginx_rps
measure /www/1k.bin
tolvex_file=$tolvex_rps nginx_file=$nginx_rps

printf '%-36s %12s %12s %8s\n' "requests/s, Connection: close" "Tolvex" "nginx" "ratio"
printf '%-36s %12s %12s %8s\n' "listing of 10,000 files" "$tolvex_listing" "$nginx_listing" \
  "$(ratio "$tolvex_listing" "$nginx_listing")"
printf '%-36s %12s %12s %8s\n' "1 KiB file" "$tolvex_file" "$nginx_file" "$(ratio "$tolvex_file" "$nginx_file")"
printf '%-36s %12s %12s\n' "listing page, bytes" "$tolvex_page" "$nginx_page"
printf '%-36s %12s %12s\n' "listing page, bytes with gzip" "$tolvex_page_gzip" "$nginx_page_gzip"
printf 'access log lines: Tolvex %s, nginx %s\n' "$(wc -l <"$work/app/logs/access.log")" "$(wc -l <"$work/nginx/access.log")"
