# Sourced by the benchmark scripts.

# bench_work_folder NAME: a fresh folder in $work for one run, removed at the end together
# with every process whose number the script adds to $pids.
bench_work_folder() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# bench_program_binary: the program to measure, TOLVEX_BINARY when set, otherwise built
# Release into build-bench-site/.
bench_program_binary() {
  if [ -n "${TOLVEX_BINARY:-}" ]; then
    echo "$TOLVEX_BINARY"
    return
  fi
  cmake -S . -B build-bench-site -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench-site -j2 --target tolvex-mirrowind >/dev/null
  echo build-bench-site/tolvex-mirrowind
}

# bench_app_folder APP PORT SITE: an application folder as the build lays it out (dist/), its
# server on PORT, sharing the folder SITE as "www" without a login (record: "/", the path
# without its first "/", the link name, no login).
bench_app_folder() {
  local app=$1 port=$2 site=$3
  mkdir -p "$app"
  cp -r dist/. "$app/"
  mkdir -p "$app/conf" "$app/httpd" "$app/logs" "$app/no-ip"
  printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=1\r\nMessage=0\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
    "$port" >"$app/conf/config.conf"
  printf '/\r\n%s\r\nwww\r\n\r\n\r\n' "${site#/}" >"$app/conf/httpd.addr.conf"
}

# bench_start_program BINARY APP: the program headless on APP, its number added to $pids and
# kept in $program_pid. Each run gets a runtime folder of its own (one instance per folder).
bench_start_program() {
  local runtime
  runtime=$(mktemp -d "$work/runtime.XXXXXX")
  XDG_RUNTIME_DIR="$runtime" "$1" --headless --app-folder "$2" 2>"$runtime/stderr" &
  program_pid=$!
  pids+=("$program_pid")
}

# bench_start_nginx PORT: nginx beside the program (bench/site/nginx.conf.in) on the site
# in $work/www, its number added to $pids. NGINX_KEEPALIVE=1 keeps connections as nginx does
# by default (75 s idle, 1,000 requests).
bench_start_nginx() {
  local keepalive=0
  [ -z "${NGINX_KEEPALIVE:-}" ] || keepalive=75s
  mkdir -p "$work/nginx"
  sed -e "s|@WORK@|$work|g" -e "s|@PORT@|$1|g" -e "s|@KEEPALIVE@|$keepalive|g" bench/site/nginx.conf.in \
    >"$work/nginx/nginx.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx.err" &
  pids+=($!)
}

# bench_wait_for PORT...: until each answers the 1 KiB file (10 s at most).
bench_wait_for() {
  local port ok
  for port in "$@"; do
    ok=""
    for _ in $(seq 100); do
      curl -sf -o /dev/null "http://127.0.0.1:$port/www/1k.bin" && { ok=1; break; }
      sleep 0.1
    done
    [ -n "$ok" ] || { echo "nothing answers on port $port" >&2; cat "$work"/*.err "$work"/runtime.*/stderr >&2 2>/dev/null; exit 1; }
  done
}

# bench_median: the median of the numbers on standard input, one per line.
bench_median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
