#!/usr/bin/env bash
# A shared cache in front of the real binary, as a CDN or a caching proxy would be: nginx with
# proxy_cache keeping every 200 for 10 s unless the response says otherwise. What lies in a
# protected folder never comes from the cache to a visitor without the login; a file of an
# open folder is kept and, once its minute has passed, revalidated with its validators (the
# program answers 304). Then refused logins straight to the program: ten, and the eleventh
# try gets 429 with Retry-After.
. "$(dirname "$0")/lib.sh" "$1" "$2"

command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || fail "nginx is not installed (scripts/packages.sh)"
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

# nginx of the test's own: its own prefix, config, cache and logs in the temporary folder.
proxy_port=$(free_port)
mkdir -p nginx/cache nginx/temp nginx/logs
# The workers run as the test's user, so they can use the temporary folder (as root, nginx
# would otherwise switch them to nobody).
cat >nginx/nginx.conf <<CONF
user $(id -un) $(id -gn);
worker_processes 1;
pid $E2E_WORK/nginx/nginx.pid;
error_log $E2E_WORK/nginx/logs/error.log;
events { worker_connections 64; }
http {
  access_log $E2E_WORK/nginx/logs/access.log;
  client_body_temp_path $E2E_WORK/nginx/temp/body;
  proxy_temp_path $E2E_WORK/nginx/temp/proxy;
  fastcgi_temp_path $E2E_WORK/nginx/temp/fastcgi;
  uwsgi_temp_path $E2E_WORK/nginx/temp/uwsgi;
  scgi_temp_path $E2E_WORK/nginx/temp/scgi;
  proxy_cache_path $E2E_WORK/nginx/cache keys_zone=front:1m;
  server {
    listen 127.0.0.1:$proxy_port;
    location / {
      proxy_pass http://127.0.0.1:$E2E_PORT;
      proxy_cache front;
      proxy_cache_valid 200 10s;
      proxy_cache_revalidate on;
      add_header X-Cache \$upstream_cache_status always;
    }
  }
}
CONF
"$NGINX" -p "$E2E_WORK/nginx" -e "$E2E_WORK/nginx/logs/error.log" -c "$E2E_WORK/nginx/nginx.conf" \
  -g 'daemon off;' 2>"$E2E_WORK/nginx/stderr" &
nginx_pid=$!
E2E_PIDS+=("$nginx_pid")
# nginx ends its workers itself on TERM; killed outright it would leave them behind.
stop_nginx() {
  kill -TERM "$nginx_pid" 2>/dev/null && wait_exit "$nginx_pid" 10
}
# On a failure nginx's own errors are shown as well.
trap 'status=$?; [ $status -eq 0 ] || cat "$E2E_WORK/nginx/logs/error.log" >&2 2>/dev/null; stop_nginx; e2e_cleanup' EXIT
wait_until 10 port_open "$proxy_port" || { cat "$E2E_WORK/nginx/stderr" >&2; fail "nginx does not listen"; }
PROXY="http://127.0.0.1:$proxy_port"

# get NAME URL [curl options...]: the body in NAME.body, the head in NAME.head; the status.
get() {
  local name=$1 url=$2
  shift 2
  curl -s -D "$name.head" -o "$name.body" -w '%{http_code}' "$@" "$url"
}
header() {
  grep -i "^$1:" "$2" | head -1 | cut -d' ' -f2- | tr -d '\r'
}
# program_saw PATH: how many requests for PATH the program logged.
program_saw() {
  grep -c "|$1|" "$E2E_APP/logs/access.log" || true
}

# The protected file, asked with the login, then without it: the login is asked again each
# time, the file never comes from the cache.
for round in 1 2; do
  expect_eq "protected file with the login ($round)" 200 "$(get in "$PROXY/prywatny/tajne.txt" -u jan:tajne)"
  expect_eq "its body" "tylko dla Jana" "$(cat in.body)"
  expect_eq "its Cache-Control" "private" "$(header Cache-Control in.head)"
  expect_eq "not kept by the cache ($round)" "MISS" "$(header X-Cache in.head)"
  for anonymous in 1 2 3; do
    expect_eq "protected file without the login ($round.$anonymous)" 401 "$(get out "$PROXY/prywatny/tajne.txt")"
    grep -q "tylko dla Jana" out.body && fail "the protected file came from the cache without the login"
  done
done
pass "the protected file never from the cache"

expect_eq "protected listing with the login" 200 "$(get in "$PROXY/prywatny/" -u jan:tajne)"
expect_eq "its Cache-Control" "private, no-cache" "$(header Cache-Control in.head)"
expect_eq "its type" "text/html; charset=utf-8" "$(header Content-Type in.head)"
expect_eq "protected listing without the login" 401 "$(get out "$PROXY/prywatny/")"
grep -q "tajne.txt" out.body && fail "the protected listing came from the cache without the login"
expect_eq "protected archive with the login" 200 "$(get in "$PROXY/prywatny/?zip" -u jan:tajne)"
expect_eq "protected archive without the login" 401 "$(get out "$PROXY/prywatny/?zip")"
pass "the protected listing and archive never from the cache"

# The open file: fetched once, then served by the cache while its minute lasts.
open_path="/publiczny/$(utf8_escape 'Źródła')/opis.txt"
logged_path="/publiczny/Źródła/opis.txt"
expect_eq "open file, first" 200 "$(get open1 "$PROXY$open_path")"
expect_eq "its Cache-Control" "public, max-age=60" "$(header Cache-Control open1.head)"
expect_eq "first from the program" "MISS" "$(header X-Cache open1.head)"
expect_eq "open file, again" 200 "$(get open2 "$PROXY$open_path")"
expect_eq "again from the cache" "HIT" "$(header X-Cache open2.head)"
cmp -s open1.body open2.body || fail "the cached copy differs"
expect_eq "the program saw it once" 1 "$(program_saw "$logged_path")"

# Once the minute has passed, the cache asks again with the validators and keeps its copy.
sleep 61
expect_eq "open file after its minute" 200 "$(get open3 "$PROXY$open_path")"
expect_eq "revalidated with the program" "REVALIDATED" "$(header X-Cache open3.head)"
cmp -s open1.body open3.body || fail "the revalidated copy differs"
expect_eq "the program saw it twice" 2 "$(program_saw "$logged_path")"

# Refused logins, straight to the program: ten are answered 401, the eleventh try (even
# with the right password) 429 with the seconds to wait; open folders stay open; every try
# is logged.
tries_before=$(grep -c '|/prywatny/tajne.txt|jan' "$E2E_APP/logs/access.log" || true)
for i in $(seq 1 10); do
  expect_eq "wrong password $i" 401 "$(get wrong "$E2E_URL/prywatny/tajne.txt" -u jan:zle)"
done
expect_eq "the right password after ten refusals" 429 "$(get held "$E2E_URL/prywatny/tajne.txt" -u jan:tajne)"
retry=$(header Retry-After held.head)
[ "$retry" -ge 590 ] && [ "$retry" -le 600 ] || fail "Retry-After is [$retry], not about 600 s"
pass "Retry-After $retry"
expect_eq "status text" "HTTP/1.1 429 Too Many Requests" "$(head -1 held.head | tr -d '\r')"
expect_eq "an open file meanwhile" 200 "$(get open4 "$E2E_URL$open_path")"
expect_eq "every try logged" $((tries_before + 11)) "$(grep -c '|/prywatny/tajne.txt|jan' "$E2E_APP/logs/access.log")"
