#!/usr/bin/env bash
# curl against the real binary: file bytes and headers, a protected folder (401, then 200
# with the login), not found, the redirect of a folder named without "/", HEAD and Range,
# validators (304, If-Range), gzip only when asked and never with Range, "+" in a name.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

# status URL [curl options...]: the status code alone.
status() {
  local url=$1
  shift
  curl -s -o /dev/null -w '%{http_code}' --path-as-is "$@" "$url"
}

# header NAME FILE: the value of a response header (first one, CR cut).
header() {
  grep -i "^$1:" "$2" | head -1 | cut -d' ' -f2- | tr -d '\r'
}

# A whole file: the bytes on disk, its length, its type and the server's name.
curl -s -D h.txt -o body.bin "$E2E_URL/publiczny/dane.bin"
cmp -s body.bin "$E2E_PUBLIC/dane.bin" || fail "dane.bin differs from the file on disk"
pass "file bytes"
expect_eq "status line" "HTTP/1.1 200 OK" "$(head -1 h.txt | tr -d '\r')"
expect_eq "Content-Length" "100000" "$(header Content-Length h.txt)"
expect_eq "Server" "Tolvex Mirrowind (Brenwick)" "$(header Server h.txt)"

curl -s -D h.txt -o body.txt "$E2E_URL/publiczny/$(utf8_escape 'Zażółć gęślą jaźń.txt')"
cmp -s body.txt "$E2E_PUBLIC/Zażółć gęślą jaźń.txt" || fail "the Polish name (UTF-8 escapes) is not served"
expect_eq "Content-Type of a UTF-8 .txt" "text/plain; charset=utf-8" "$(header Content-Type h.txt)"
curl -s -o body.txt "$E2E_URL/publiczny/$(cp1250_escape 'Zażółć gęślą jaźń.txt')"
cmp -s body.txt "$E2E_PUBLIC/Zażółć gęślą jaźń.txt" || fail "the Polish name (Windows-1250 escapes) is not served"
pass "Polish name, both escapes"
curl -s -o body.txt "$E2E_URL/publiczny/$(cp1250_escape "a b #1 & 50% 'x'.txt")"
cmp -s body.txt "$E2E_PUBLIC/a b #1 & 50% 'x'.txt" || fail "the name with blanks, #, &, % and ' is not served"
pass "special characters in a name"

# The protected folder: refused without or with a wrong login, served with the right one.
expect_eq "no login" 401 "$(status "$E2E_URL/prywatny/tajne.txt" -D h.txt)"
expect_eq "WWW-Authenticate" 'Basic realm="prywatny"' "$(header WWW-Authenticate h.txt)"
expect_eq "wrong password" 401 "$(status "$E2E_URL/prywatny/tajne.txt" -u jan:zle)"
expect_eq "wrong user" 401 "$(status "$E2E_URL/prywatny/tajne.txt" -u Jan:tajne)"
expect_eq "right login" 200 "$(status "$E2E_URL/prywatny/tajne.txt" -u jan:tajne)"
expect_eq "right login, body" "tylko dla Jana" "$(curl -s -u jan:tajne "$E2E_URL/prywatny/tajne.txt")"
expect_eq "listing with the login" 200 "$(status "$E2E_URL/prywatny/" -u jan:tajne)"

# Nothing there, and attempts to climb out of a shared folder.
expect_eq "missing file" 404 "$(status "$E2E_URL/publiczny/nie-ma.txt")"
expect_eq "missing folder" 404 "$(status "$E2E_URL/publiczny/nie-ma/")"
for path in "/publiczny/../prywatny/tajne.txt" "/publiczny/%2e%2e/prywatny/tajne.txt" \
            "/publiczny/..%5c..%5c..%5cetc/passwd" "/htdocs/../conf/httpd.addr.conf" \
            "/%2e%2e/conf/config.conf"; do
  body=$(curl -s --path-as-is "$E2E_URL$path")
  case "$body" in
    *"tylko dla Jana"*|*"root:"*|*tajne*|*Tolvex]*) fail "$path leaks a file from outside its folder" ;;
  esac
done
pass "no way out of a folder"

# A folder named without its trailing "/" is sent there.
expect_eq "shared folder without /" 301 "$(status "$E2E_URL/publiczny" -D h.txt)"
expect_eq "its Location" "/publiczny/" "$(header Location h.txt)"
sub=$(utf8_escape 'Źródła')
expect_eq "sub-folder without /" 301 "$(status "$E2E_URL/publiczny/$sub" -D h.txt)"
expect_eq "its Location" "/publiczny/$sub/" "$(header Location h.txt)"
expect_eq "the redirect followed" 200 "$(status "$E2E_URL/publiczny/$sub" -L)"

# HEAD: the headers of GET, no body.
curl -s -I -o h.txt "$E2E_URL/publiczny/dane.bin"
expect_eq "HEAD status" "HTTP/1.1 200 OK" "$(head -1 h.txt | tr -d '\r')"
expect_eq "HEAD Content-Length" "100000" "$(header Content-Length h.txt)"
expect_eq "HEAD sends no body" 0 "$(curl -s -I -o /dev/null -w '%{size_download}' "$E2E_URL/publiczny/dane.bin")"

# Range: one span, an open end, a suffix, and one past the end.
curl -s -D h.txt -o part.bin -r 1000-1999 "$E2E_URL/publiczny/dane.bin"
expect_eq "Range status" "206" "$(head -1 h.txt | cut -d' ' -f2)"
expect_eq "Content-Range" "bytes 1000-1999/100000" "$(header Content-Range h.txt)"
cmp -s part.bin <(tail -c +1001 "$E2E_PUBLIC/dane.bin" | head -c 1000) || fail "range bytes differ"
pass "range bytes"
curl -s -o part.bin -H 'Range: bytes=-10' "$E2E_URL/publiczny/dane.bin"
cmp -s part.bin <(tail -c 10 "$E2E_PUBLIC/dane.bin") || fail "suffix range bytes differ"
pass "suffix range"
curl -s -o part.bin -r 99990- "$E2E_URL/publiczny/dane.bin"
cmp -s part.bin <(tail -c 10 "$E2E_PUBLIC/dane.bin") || fail "open range bytes differ"
pass "open range"
expect_eq "unsatisfiable range" 416 "$(status "$E2E_URL/publiczny/dane.bin" -r 200000-300000 -D h.txt)"
expect_eq "its Content-Range" "bytes */100000" "$(header Content-Range h.txt)"

expect_eq "Range end beyond 64 bits" 206 "$(status "$E2E_URL/publiczny/dane.bin" -H 'Range: bytes=0-999999999999999999999' -D h.txt)"
expect_eq "its Content-Range" "bytes 0-99999/100000" "$(header Content-Range h.txt)"

# Validators: the copy a client holds is not sent again; a resumed download of a changed
# file gets the whole file, never two versions spliced.
curl -s -D h.txt -o /dev/null "$E2E_URL/publiczny/dane.bin"
etag=$(header ETag h.txt)
modified=$(header Last-Modified h.txt)
[ -n "$etag" ] && [ -n "$modified" ] && [ -n "$(header Date h.txt)" ] || fail "a file without its validators"
expect_eq "If-None-Match" 304 "$(status "$E2E_URL/publiczny/dane.bin" -H "If-None-Match: $etag" -D h.txt)"
expect_eq "304 sends no body" 0 "$(curl -s -o /dev/null -w '%{size_download}' -H "If-None-Match: $etag" "$E2E_URL/publiczny/dane.bin")"
expect_eq "If-Modified-Since" 304 "$(status "$E2E_URL/publiczny/dane.bin" -H "If-Modified-Since: $modified")"
expect_eq "curl -z with the file's time" 304 "$(status "$E2E_URL/publiczny/dane.bin" -z "$E2E_PUBLIC/dane.bin")"
expect_eq "If-Range that matches" 206 "$(status "$E2E_URL/publiczny/dane.bin" -r 0-4 -H "If-Range: $etag")"
expect_eq "If-Range that fails" 200 "$(status "$E2E_URL/publiczny/dane.bin" -r 0-4 -H 'If-Range: "nope"')"
expect_eq "its whole length" 100000 "$(curl -s -o /dev/null -w '%{size_download}' -r 0-4 -H 'If-Range: "nope"' "$E2E_URL/publiczny/dane.bin")"
expect_eq "404 carries no ETag" "" "$(curl -s -D - -o /dev/null "$E2E_URL/publiczny/nie-ma.txt" | grep -i '^ETag')"

# gzip: a text file and a listing when asked, never with Range, the same bytes unpacked.
seq 1 3000 >"$E2E_PUBLIC/liczby.txt"
curl -s -D h.txt -o got.gz -H 'Accept-Encoding: gzip' "$E2E_URL/publiczny/liczby.txt"
expect_eq "text file gzip" gzip "$(header Content-Encoding h.txt)"
expect_eq "its Vary" Accept-Encoding "$(header Vary h.txt)"
gunzip -c got.gz | cmp -s - "$E2E_PUBLIC/liczby.txt" || fail "the gzip body is not the file"
curl -s --compressed -o got.txt "$E2E_URL/publiczny/liczby.txt"
cmp -s got.txt "$E2E_PUBLIC/liczby.txt" || fail "curl --compressed gets another file"
curl -s -D h.txt -o got.txt "$E2E_URL/publiczny/liczby.txt"
expect_eq "not asked: not compressed" "" "$(header Content-Encoding h.txt)"
curl -s -D h.txt -o part.txt -H 'Accept-Encoding: gzip' -r 0-9 "$E2E_URL/publiczny/liczby.txt"
expect_eq "Range: not compressed" "" "$(header Content-Encoding h.txt)"
expect_eq "Range: the plain bytes" "$(head -c 10 "$E2E_PUBLIC/liczby.txt" | od -c)" "$(od -c <part.txt)"
curl -s -D h.txt -o /dev/null -H 'Accept-Encoding: gzip' "$E2E_URL/publiczny/dane.bin"
expect_eq "binary file: not compressed" "" "$(header Content-Encoding h.txt)"
curl -s -D h.txt -o listing.gz -H 'Accept-Encoding: gzip' "$E2E_URL/publiczny/"
expect_eq "listing gzip" gzip "$(header Content-Encoding h.txt)"
expect_eq "listing Cache-Control" no-cache "$(header Cache-Control h.txt)"
gunzip -c listing.gz | cmp -s - <(curl -s "$E2E_URL/publiczny/") || fail "the gzip listing is not the listing"
curl -s -I -o h2.txt -H 'Accept-Encoding: gzip' "$E2E_URL/publiczny/"
expect_eq "HEAD gives the gzip length" "$(header Content-Length h.txt)" "$(header Content-Length h2.txt)"
pass "gzip only when asked, never with Range"

# "+" is a plus sign in a path.
printf 'notatki\n' >"$E2E_PUBLIC/C++ notatki.txt"
expect_eq "a typed + opens" "notatki" "$(curl -s "$E2E_URL/publiczny/C++%20notatki.txt")"
expect_eq "%2B too" "notatki" "$(curl -s "$E2E_URL/publiczny/C%2B%2B%20notatki.txt")"
expect_eq "two blanks after Basic" 200 "$(status "$E2E_URL/prywatny/tajne.txt" -H "Authorization: Basic  $(printf jan:tajne | base64)")"

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
echo "curl: all passed"
