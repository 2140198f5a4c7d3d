#!/usr/bin/env bash
# Headless Chromium loading and drawing the listing of a folder with 10,000 files (a
# screenshot of it, which needs the whole page laid out), from Tolvex Mirrowind and from
# nginx's autoindex of the same folder, beside an empty page: the median wall-clock time of
# RUNS runs each (5 by default), a fresh browser profile every run.
# Usage: bench/site-browser.sh. TOLVEX_BINARY=path uses a built program; otherwise it is built
# Release into build-bench-site/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
runs=${RUNS:-5}
tolvex_port=${TOLVEX_PORT:-18093}
nginx_port=${NGINX_PORT:-18094}

ensure_packages nginx-light curl chromium

. bench/lib.sh
binary=$(bench_program_binary)
bench_work_folder tolvex-browser-bench
chmod 755 "$work"  # nginx's workers run as another user

bench/site/make-tree.sh "$work/www"
printf '<html><body></body></html>\n' >"$work/www/empty.html"

bench_app_folder "$work/app" "$tolvex_port" "$work/www"
bench_start_program "$binary" "$work/app"
bench_start_nginx "$nginx_port"
bench_wait_for "$tolvex_port" "$nginx_port"

# draw_seconds URL: seconds from starting the browser to its screenshot of the page.
draw_seconds() {
  local profile start end
  profile=$(mktemp -d "$work/profile.XXXXXX")
  start=$(date +%s.%N)
  timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --window-size=1024,768 \
    --screenshot="$profile/shot.png" "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  [ -s "$profile/shot.png" ] || { echo "no screenshot of $1" >&2; exit 1; }
  rm -rf "$profile"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f\n", b - a}'
}

# The three pages take turns, so a busy moment of the machine falls on each alike.
empty=() tolvex=() nginx=()
for _ in $(seq "$runs"); do
  empty+=("$(draw_seconds "http://127.0.0.1:$nginx_port/www/empty.html")")
  tolvex+=("$(draw_seconds "http://127.0.0.1:$tolvex_port/www/big/")")
  nginx+=("$(draw_seconds "http://127.0.0.1:$nginx_port/www/big/")")
done

printf '%-44s %8s  (%s)\n' "Chromium, seconds to draw (median of $runs)" "median" "every run"
printf '%-44s %8s  (%s)\n' "empty page" "$(printf '%s\n' "${empty[@]}" | bench_median)" "${empty[*]}"
printf '%-44s %8s  (%s)\n' "Tolvex Mirrowind listing of 10,000 files" "$(printf '%s\n' "${tolvex[@]}" | bench_median)" "${tolvex[*]}"
printf '%-44s %8s  (%s)\n' "nginx autoindex of the same folder" "$(printf '%s\n' "${nginx[@]}" | bench_median)" "${nginx[*]}"
