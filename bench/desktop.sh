#!/usr/bin/env bash
# The desktop program's start and its idle memory, on a virtual X screen with a tray:
#   ready: from the start of the process until the port answers AND the icon has docked
#          (each of the two is reported as well);
#   idle RSS: resident memory 8 s after the start, when the start popup has slid out again
#          (with its anonymous and file-backed parts).
# Medians of RUNS starts (5 by default), each on a fresh application folder (Start=1,
# notifications on, 2 s). Usage: bench/desktop.sh. BUILD_DIR picks the build folder (build).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}

if [ -z "${TOLVEX_BENCH_SESSION:-}" ]; then
  . scripts/packages.sh
  ensure_packages $BUILD_PACKAGES xvfb trayer x11-utils dbus-daemon
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target tolvex-mirrowind app_folder >/dev/null
  export TOLVEX_BENCH_SESSION=1 BENCH_BINARY=$(readlink -f "$build/tolvex-mirrowind")
  exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

. bench/lib.sh
bench_work_folder tolvex-bench-desktop
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for i in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
docked() {
  xwininfo -root -tree | awk '/\("tolvex-mirrowind" "tolvex-mirrowind"\)/ && index($0, "      ") == 1 { found = 1 }
                              END { exit !found }'
}

port=$((20000 + RANDOM % 40000))
for run in $(seq 1 "$runs"); do
  app="$work/app$run"
  cp -r dist "$app"
  mkdir -p "$app/conf" "$app/logs" "$app/httpd" "$app/no-ip"
  : >"$app/conf/httpd.addr.conf"
  printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nMessage=1\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
    "$port" >"$app/conf/config.conf"

  start=$(now_ms)
  "$BENCH_BINARY" --app-folder "$app" 2>"$work/err$run" &
  pid=$!
  pids+=("$pid")
  port_at="" dock_at=""
  for i in $(seq 1 5000); do
    [ -z "$port_at" ] && port_open "$port" && port_at=$(now_ms)
    [ -z "$dock_at" ] && docked && dock_at=$(now_ms)
    [ -n "$port_at" ] && [ -n "$dock_at" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/err$run" >&2; echo "the program ended at start" >&2; exit 1; }
  done
  echo "$((port_at - start))" >>"$work/port"
  echo "$((dock_at - start))" >>"$work/dock"
  echo "$(( (port_at > dock_at ? port_at : dock_at) - start ))" >>"$work/ready"

  sleep $((8 - ($(now_ms) - start) / 1000))
  awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" >>"$work/rss"
  awk '/^RssAnon/ { print $2 }' "/proc/$pid/status" >>"$work/anon"
  awk '/^RssFile/ { print $2 }' "/proc/$pid/status" >>"$work/file"
  kill -TERM "$pid"
  wait "$pid" || true
  port=$((port + 1))
done

kib_to_mib() { awk '{ printf "%.1f", $1 / 1024 }'; }
echo "desktop program, median of $runs starts on Xvfb with trayer:"
echo "  ready (port answers and icon docked): $(bench_median <"$work/ready") ms"
echo "    port answers:                       $(bench_median <"$work/port") ms"
echo "    icon docked:                        $(bench_median <"$work/dock") ms"
echo "  idle RSS:                             $(bench_median <"$work/rss" | kib_to_mib) MiB" \
     "(anonymous $(bench_median <"$work/anon" | kib_to_mib) MiB, file-backed $(bench_median <"$work/file" | kib_to_mib) MiB)"
echo "  every run, ready in ms: $(tr '\n' ' ' <"$work/ready")"
