#!/usr/bin/env bash
# Headless Chromium loading and drawing the listing of a folder with 10,000 files, from
# Tolvex Mirrowind and from nginx's autoindex of the same folder: the median of RUNS runs each
# (5 by default), a fresh browser profile every run, of two figures:
#   - seconds from starting the browser to its screenshot of the page (beside an empty page,
#     which is the browser's own start);
#   - milliseconds inside the page from asking for the listing (in a frame) to its load event
#     with the whole listing laid out: the browser's start left out, so less noisy.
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
cat >"$work/www/measure.html" <<'PAGE'
<!DOCTYPE html>
<html><body>
<script>var start = performance.now();</script>
<iframe src="big/" width="1024" height="768" onload="this.contentDocument.body.offsetHeight;
  document.getElementById('ms').textContent = 'ms=' + Math.round(performance.now() - start);"></iframe>
<p id="ms"></p>
</body></html>
PAGE

bench_app_folder "$work/app" "$tolvex_port" "$work/www"
bench_start_program "$binary" "$work/app"
bench_start_nginx "$nginx_port"
bench_wait_for "$tolvex_port" "$nginx_port"

# browser ARGS...: headless Chromium with the profile in $profile (made fresh before each run).
browser() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --window-size=1024,768 "$@" 2>/dev/null
}

# draw_seconds URL: seconds from starting the browser to its screenshot of the page.
draw_seconds() {
  local start end
  profile=$(mktemp -d "$work/profile.XXXXXX")
  start=$(date +%s.%N)
  browser --screenshot="$work/shot.png" "$1" >/dev/null
  end=$(date +%s.%N)
  [ -s "$work/shot.png" ] || { echo "no screenshot of $1" >&2; exit 1; }
  rm -rf "$profile" "$work/shot.png"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f\n", b - a}'
}

# page_ms PORT: milliseconds inside the page until the listing has loaded and been laid out.
page_ms() {
  local ms
  profile=$(mktemp -d "$work/profile.XXXXXX")
  ms=$(browser --dump-dom "http://127.0.0.1:$1/www/measure.html" | grep -o 'ms=[0-9][0-9]*' | cut -d= -f2)
  rm -rf "$profile"
  [ -n "$ms" ] || { echo "no time measured on port $1" >&2; exit 1; }
  echo "$ms"
}

# The three pages take turns, so a busy moment of the machine falls on each alike.
empty=() tolvex=() nginx=() tolvex_ms=() nginx_ms=()
for _ in $(seq "$runs"); do
  empty+=("$(draw_seconds "http://127.0.0.1:$nginx_port/www/empty.html")")
  tolvex+=("$(draw_seconds "http://127.0.0.1:$tolvex_port/www/big/")")
  nginx+=("$(draw_seconds "http://127.0.0.1:$nginx_port/www/big/")")
  tolvex_ms+=("$(page_ms "$tolvex_port")")
  nginx_ms+=("$(page_ms "$nginx_port")")
done

printf '%-44s %8s  (%s)\n' "Chromium, seconds to draw (median of $runs)" "median" "every run"
printf '%-44s %8s  (%s)\n' "empty page" "$(printf '%s\n' "${empty[@]}" | bench_median)" "${empty[*]}"
printf '%-44s %8s  (%s)\n' "Tolvex Mirrowind listing of 10,000 files" "$(printf '%s\n' "${tolvex[@]}" | bench_median)" "${tolvex[*]}"
printf '%-44s %8s  (%s)\n' "nginx autoindex of the same folder" "$(printf '%s\n' "${nginx[@]}" | bench_median)" "${nginx[*]}"
printf '%-44s %8s  (%s)\n' "in page, ms to load and lay out: Tolvex" "$(printf '%s\n' "${tolvex_ms[@]}" | bench_median)" "${tolvex_ms[*]}"
printf '%-44s %8s  (%s)\n' "in page, ms to load and lay out: nginx" "$(printf '%s\n' "${nginx_ms[@]}" | bench_median)" "${nginx_ms[*]}"
printf 'load average during the run: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
