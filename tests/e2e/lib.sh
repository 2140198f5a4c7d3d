# Shared by the end-to-end tests: a temporary application folder with two shared folders,
# the real binary started headless on a free port, and bounded waits. Sourced by each test
# as: . lib.sh BINARY SOURCE_DIR
set -euo pipefail

E2E_BINARY=$(readlink -f "$1")
E2E_SOURCE=$(readlink -f "$2")
E2E_BUILD=$(dirname "$E2E_BINARY")
E2E_WORK=$(mktemp -d /tmp/tolvex-e2e.XXXXXX)
E2E_APP="$E2E_WORK/app"
E2E_PUBLIC="$E2E_WORK/publiczny"
E2E_PRIVATE="$E2E_WORK/prywatny"
E2E_PIDS=()
# Every instance a test starts gets this runtime folder, so the single-instance lock is the
# test's own and never meets a program the person at the machine is running.
export XDG_RUNTIME_DIR="$E2E_WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Only processes that are still this shell's children are killed: one that ended by itself
# has been reaped, and on a busy machine its number may already belong to another test's
# process.
e2e_cleanup() {
  local pid stat parent
  for pid in "${E2E_PIDS[@]}"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r _ parent _ <<<"${stat##*) }"  # the fields after the command name: state, parent
    [ "$parent" = "$$" ] || continue
    { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null || true
  done
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# forget_pid PID: a process that has been waited for is no longer ours to kill (its number may
# already belong to another process).
forget_pid() {
  local kept=() pid
  for pid in "${E2E_PIDS[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  E2E_PIDS=("${kept[@]}")
}

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$E2E_WORK/server.err" ]; then
    echo "--- server stderr:" >&2
    cat "$E2E_WORK/server.err" >&2
  fi
  if [ -s "$E2E_WORK/xvfb.err" ]; then
    echo "--- X server stderr:" >&2
    cat "$E2E_WORK/xvfb.err" >&2
  fi
  exit 1
}

pass() { echo "ok: $*"; }

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
  pass "$1"
}

port_open() {
  timeout 1 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

free_port() {
  local i p
  for i in $(seq 1 50); do
    p=$((20000 + RANDOM % 40000))
    port_open "$p" || { echo "$p"; return 0; }
  done
  fail "no free port found"
}

# write_config PORT: conf/config.conf as the settings dialog writes it (CR LF); the icon set
# is E2E_ICONS (1 unless set), Message is E2E_MESSAGE (1 unless set), and the lines of
# E2E_MORE_CONFIG follow.
write_config() {
  printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=%s\r\nMessage=%s\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
    "$1" "${E2E_ICONS:-1}" "${E2E_MESSAGE:-1}" >"$E2E_APP/conf/config.conf"
  # Further options of a test, one "Key=value" per line (HTTPS, say).
  local line
  while IFS= read -r line; do
    [ -n "$line" ] && printf '%s\r\n' "$line" >>"$E2E_APP/conf/config.conf"
  done <<<"${E2E_MORE_CONFIG:-}"
  return 0
}

# The application folder laid out from dist/, as the build does beside the binary.
make_app_folder() {
  mkdir -p "$E2E_APP"
  cp -r "$E2E_SOURCE/dist/." "$E2E_APP/"
  mkdir -p "$E2E_APP/conf" "$E2E_APP/htdocs" "$E2E_APP/httpd" "$E2E_APP/logs" "$E2E_APP/no-ip"
  : >"$E2E_APP/conf/httpd.addr.conf"
}

# Two shared folders: "publiczny", open, with Polish and special names on disk, and
# "prywatny", for the login jan / tajne. Records: path head "/", path tail, link name, login,
# password, every line CR LF.
make_shared_folders() {
  mkdir -p "$E2E_PUBLIC/Źródła/Głęboko" "$E2E_PRIVATE"
  printf 'Zażółć gęślą jaźń\n' >"$E2E_PUBLIC/Zażółć gęślą jaźń.txt"
  printf 'spacje, krzyżyk, ampersand, procent i apostrof\n' >"$E2E_PUBLIC/a b #1 & 50% 'x'.txt"
  head -c 100000 /dev/urandom >"$E2E_PUBLIC/dane.bin"
  printf 'opis źródeł\n' >"$E2E_PUBLIC/Źródła/opis.txt"
  printf 'Łódź\n' >"$E2E_PUBLIC/Źródła/Łódź.txt"
  printf 'na dnie\n' >"$E2E_PUBLIC/Źródła/Głęboko/dno.txt"
  printf 'tylko dla Jana\n' >"$E2E_PRIVATE/tajne.txt"
  local public_tail=${E2E_PUBLIC#/} private_tail=${E2E_PRIVATE#/}
  printf '/\r\n%s\r\npubliczny\r\n\r\n\r\n/\r\n%s\r\nprywatny\r\njan\r\ntajne\r\n' \
    "$public_tail" "$private_tail" >"$E2E_APP/conf/httpd.addr.conf"
}

# start_server: starts the binary headless on a free port and waits (bounded) until it
# listens; sets E2E_PORT and E2E_PID. A port taken between the probe and the bind is tried
# again with another one.
start_server() {
  local attempt i
  for attempt in 1 2 3; do
    E2E_PORT=$(free_port)
    write_config "$E2E_PORT"
    "$E2E_BINARY" --headless --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    for i in $(seq 1 100); do
      if port_open "$E2E_PORT"; then
        E2E_URL="http://127.0.0.1:$E2E_PORT"
        return 0
      fi
      kill -0 "$E2E_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$E2E_PID" 2>/dev/null && fail "server does not listen on port $E2E_PORT after 10 s"
    wait "$E2E_PID" || true
    forget_pid "$E2E_PID"
    grep -q "jest już zajęty" "$E2E_WORK/server.err" || fail "server ended at start"
  done
  fail "no port could be bound in three tries"
}

# stop_server: SIGTERM, then a bounded wait for the exit status (set in E2E_STATUS).
stop_server() {
  kill -TERM "$E2E_PID"
  wait_exit "$E2E_PID" 10
}

# wait_until SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or the time is
# up; the status of its last run.
wait_until() {
  local tries=$(($1 * 10)) i
  shift
  for i in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# wait_exit PID SECONDS: bounded wait for a process the test started; sets E2E_STATUS.
wait_exit() {
  local i
  for i in $(seq 1 $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null && fail "process $1 still runs after $2 s"
  E2E_STATUS=0
  wait "$1" || E2E_STATUS=$?
  forget_pid "$1"
}

# percent_escape: the bytes of stdin with every byte that is not unreserved (or "/") as %XX.
percent_escape() {
  local bytes hex out="" c
  bytes=$(od -An -v -tx1 | tr -d ' \n')
  while [ -n "$bytes" ]; do
    hex=${bytes:0:2}
    bytes=${bytes:2}
    c=$((16#$hex))
    if { [ $c -ge 48 ] && [ $c -le 57 ]; } || { [ $c -ge 65 ] && [ $c -le 90 ]; } ||
       { [ $c -ge 97 ] && [ $c -le 122 ]; } || [ $c -eq 45 ] || [ $c -eq 46 ] || [ $c -eq 95 ] ||
       [ $c -eq 126 ] || [ $c -eq 47 ]; then
      out+=$(printf "\\x$hex")
    else
      out+="%${hex^^}"
    fi
  done
  printf '%s' "$out"
}

# A (UTF-8) name as an old client or an old page's link sends it: its Windows-1250 bytes
# escaped.
cp1250_escape() { printf '%s' "$1" | iconv -f UTF-8 -t CP1250 | percent_escape; }

# The same name with its UTF-8 bytes escaped, as a browser sends a typed address.
utf8_escape() { printf '%s' "$1" | percent_escape; }

# start_virtual_desktop SIZE: an X server on a display number it picks itself (DISPLAY is
# exported), kept from resetting when its last client leaves: a reset drops every connection
# still in its handshake, so a program starting just as a short-lived tool (xwininfo, the
# accessibility launcher) disconnected could not open the display. Also the accessibility bus
# in a process group of its own, whose bus daemon and registry outlive the launcher and are
# ended with the group when the script exits.
start_virtual_desktop() {
  Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp 3>"$E2E_WORK/display" 2>"$E2E_WORK/xvfb.err" &
  E2E_PIDS+=($!)
  for i in $(seq 1 100); do
    [ -s "$E2E_WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$E2E_WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$E2E_WORK/display")"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  E2E_ACCESSIBILITY_GROUP=$!
  trap 'kill -TERM -- "-$E2E_ACCESSIBILITY_GROUP" 2>/dev/null || true; e2e_cleanup' EXIT
}
