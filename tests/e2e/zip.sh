#!/usr/bin/env bash
# A whole folder in one download: "?zip" on a folder's address gives its ZIP, its length known
# before its first byte. unzip, 7z and Python's zipfile accept archives of names in Polish,
# Cyrillic and CJK, an empty folder and a sparse file over 4 GiB (ZIP64), and every entry
# equals its file by hash; the archive holds what the listings show and nothing a login
# protects; the listing's line leads to it from the top level, a shared folder and a
# sub-folder; a download cut half-way resumes (curl -C -, wget -c) into the very archive a
# whole download gives; a Range is answered, an If-Range of another version of the folder
# gets the whole; a file that shrinks on the way cuts the download short instead of ending it
# as a whole archive.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
tree="$E2E_WORK/drzewo"
big="$E2E_WORK/duzy"
slow="$E2E_WORK/wolny"
resumed="$E2E_WORK/wznow"
mkdir -p "$tree/Привет мир/深い" "$tree/pusty" "$tree/Ćma #1 & 50%?" "$tree/.ukryty" "$big" "$slow" "$resumed/środek"
for name in "Zażółć gęślą jaźń.txt" "Привет.txt" "日本語.txt" "Привет мир/Łódź.txt" "Привет мир/深い/日本.txt" \
            "Ćma #1 & 50%?/ćma.txt" ".ukryty/nie.txt" ".ukryta-kropka.txt" "Thumbs.db" "readme.webinfo"; do
  printf '%s\n' "$name" >"$tree/$name"
done
head -c 300000 /dev/urandom >"$tree/dane.bin"
touch -d '2021-03-04 05:06:08' "$tree/dane.bin"
ln -s "$E2E_PRIVATE" "$tree/do-prywatnego"
ln -s "$E2E_APP/conf" "$tree/ustawienia"
ln -s . "$tree/petla"
printf 'główny\n' >"$E2E_APP/httpd/główny.txt"
# Sparse: 4 GiB and 1 MiB of which a few bytes lie on disk; after it, a file whose offset
# in the archive needs 64 bits too.
truncate -s 4097M "$big/a-duzy.bin"
printf 'koniec' | dd of="$big/a-duzy.bin" bs=1 seek=$((4097 * 1048576 - 6)) conv=notrunc status=none
printf 'po duzym\n' >"$big/b-po.txt"
truncate -s 300M "$slow/znika.bin"
# To be cut half-way and resumed: files of megabytes around small ones, so that the cut falls
# inside a file.
head -c 3M /dev/urandom >"$resumed/a.bin"
for i in 1 2 3; do printf 'mały %s\n' "$i" >"$resumed/środek/$i.txt"; done
head -c 4M /dev/urandom >"$resumed/środek/z.bin"
records=$(cat "$E2E_APP/conf/httpd.addr.conf")
# The large folders ask for a login: the top level's archive leaves them out.
printf '%s/\r\n%s\r\ndrzewo\r\n\r\n\r\n/\r\n%s\r\nduzy\r\nduzy\r\nd\r\n/\r\n%s\r\nwolny\r\nwolny\r\nw\r\n/\r\n%s\r\nwznow\r\nwznow\r\nz\r\n' \
  "$records" "${tree#/}" "${big#/}" "${slow#/}" "${resumed#/}" >"$E2E_APP/conf/httpd.addr.conf"
start_server
cd "$E2E_WORK"

header() { grep -i "^$1:" "$2" | head -1 | cut -d' ' -f2- | tr -d '\r'; }

# check_zip FILE FOLDER [NAME...]: unzip -t, 7z t and Python accept the archive; its entries
# are exactly the names given (folders with a trailing "/"), each file equal to
# FOLDER/name by SHA-256, each name beyond ASCII flagged UTF-8.
check_zip() {
  local zip=$1 folder=$2
  shift 2
  unzip -tqq "$zip" >unzip.out 2>&1 || { cat unzip.out >&2; fail "unzip -t rejects $zip"; }
  7z t "$zip" >7z.out 2>&1 || { cat 7z.out >&2; fail "7z t rejects $zip"; }
  grep -q '^Everything is Ok' 7z.out || fail "7z t does not find $zip whole"
  /usr/bin/python3 - "$zip" "$folder" "$@" <<'EOF' || fail "Python's zipfile: $zip differs from $folder"
import hashlib, os, sys, zipfile
zip_path, folder, expected = sys.argv[1], sys.argv[2], sorted(sys.argv[3:])
with zipfile.ZipFile(zip_path) as z:
    names = sorted(i.filename for i in z.infolist())
    if names != expected:
        sys.exit(f"entries {names} instead of {expected}")
    for info in z.infolist():
        if not info.filename.isascii() and not info.flag_bits & 0x800:
            sys.exit(f"{info.filename}: no UTF-8 flag")
        if info.compress_type != zipfile.ZIP_STORED:
            sys.exit(f"{info.filename}: compressed")
        if info.is_dir():
            continue
        digests = []
        for source in (z.open(info), open(os.path.join(folder, info.filename), 'rb')):
            h = hashlib.sha256()
            with source:
                for block in iter(lambda: source.read(1 << 22), b''):
                    h.update(block)
            digests.append(h.hexdigest())
        if digests[0] != digests[1]:
            sys.exit(f"{info.filename}: other bytes")
EOF
}

tree_entries=("Zażółć gęślą jaźń.txt" "Привет.txt" "日本語.txt" ".ukryta-kropka.txt" "dane.bin" "pusty/"
              "Привет мир/" "Привет мир/Łódź.txt" "Привет мир/深い/" "Привет мир/深い/日本.txt"
              "Ćma #1 & 50%?/" "Ćma #1 & 50%?/ćma.txt")

# The listing's line, followed as a browser resolves it, from a shared folder, a sub-folder
# whose name needs escapes and the top level.
follow_archive_line() {
  local page=$1 href
  curl -s -o page.html "$page" || fail "listing $page"
  grep -q '>Pobierz cały folder (ZIP)</a>' page.html || fail "no archive line on $page"
  href=$(sed -n 's/.*<a href="\([^"]*\)"[^>]*>Pobierz cały folder (ZIP)<.*/\1/p' page.html)
  /usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.urljoin(sys.argv[1], sys.argv[2]))' "$page" "$href"
}
url=$(follow_archive_line "$E2E_URL/drzewo/")
expect_eq "archive line of a shared folder" "$E2E_URL/drzewo/?zip" "$url"
curl -s -D h.txt -o drzewo.zip "$url" || fail "download of $url"
expect_eq "status" "HTTP/1.1 200 OK" "$(head -1 h.txt | tr -d '\r')"
expect_eq "Content-Type" "application/zip" "$(header Content-Type h.txt)"
expect_eq "Content-Disposition" "attachment; filename=\"drzewo.zip\"; filename*=UTF-8''drzewo.zip" \
  "$(header Content-Disposition h.txt)"
expect_eq "Content-Length" "$(stat -c %s drzewo.zip)" "$(header Content-Length h.txt)"
[ -z "$(header Transfer-Encoding h.txt)" ] || fail "chunks for a body of known length"
etag=$(header ETag h.txt)
[[ "$etag" =~ ^\"zip-[0-9a-f]{32}\"$ ]] || fail "ETag [$etag]"
check_zip drzewo.zip "$tree" "${tree_entries[@]}"
pass "shared folder: what its listings show, by hash, in all three tools"
/usr/bin/python3 - drzewo.zip "$tree/dane.bin" <<'EOF' || fail "modification time of dane.bin"
import os, sys, time, zipfile
info = zipfile.ZipFile(sys.argv[1]).getinfo('dane.bin')
assert info.date_time == time.localtime(os.stat(sys.argv[2]).st_mtime)[:6], info.date_time
EOF
pass "modification time kept"

sub=$(utf8_escape "Ćma #1 & 50%?")
url=$(follow_archive_line "$E2E_URL/drzewo/$sub/")
expect_eq "archive line of a sub-folder with escapes" "$E2E_URL/drzewo/$sub/?zip" "$url"
curl -s -D h.txt -o sub.zip "$url"
expect_eq "Content-Disposition of a Polish name" \
  "attachment; filename=\"_ma #1 & 50_?.zip\"; filename*=UTF-8''%C4%86ma%20#1%20&%2050%25%3F.zip" \
  "$(header Content-Disposition h.txt)"
check_zip sub.zip "$tree/Ćma #1 & 50%?" "ćma.txt"

url=$(follow_archive_line "$E2E_URL/")
expect_eq "archive line of the top level" "$E2E_URL/?zip" "$url"
curl -s -D h.txt -o top.zip "$url"
expect_eq "top level archive name" "attachment; filename=\"127.0.0.1.zip\"; filename*=UTF-8''127.0.0.1.zip" \
  "$(header Content-Disposition h.txt)"
names=$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(sorted({n.split("/")[0] for n in zipfile.ZipFile(sys.argv[1]).namelist()})))' top.zip)
expect_eq "top level: main folder's files and the open shared folders" "drzewo główny.txt publiczny" "$names"

# A protected folder: 401 without its login, its archive with it; never inside another's.
expect_eq "protected folder without login" 401 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/prywatny/?zip")"
curl -s -u jan:tajne -o prywatny.zip "$E2E_URL/prywatny/?zip"
check_zip prywatny.zip "$E2E_PRIVATE" "tajne.txt"
expect_eq "a link into it from an open folder" 401 \
  "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL/drzewo/do-prywatnego/?zip")"

# HTTP/1.0: its length, then the close; a Range is answered like a file's (206, 416), an
# If-Range of another version of the folder gets the whole; never gzip; HEAD gives the
# headers alone; the connection is kept for the next request.
curl -s -0 -D h.txt -o http10.zip "$E2E_URL/drzewo/$(utf8_escape "Привет мир")/?zip"
expect_eq "HTTP/1.0 ends with the close" "close" "$(header Connection h.txt)"
expect_eq "HTTP/1.0 length" "$(stat -c %s http10.zip)" "$(header Content-Length h.txt)"
check_zip http10.zip "$tree/Привет мир" "Łódź.txt" "深い/" "深い/日本.txt"
size=$(stat -c %s drzewo.zip)
curl -s -D h.txt -r 100-299999 --compressed -o range.zip "$E2E_URL/drzewo/?zip"
expect_eq "Range" "HTTP/1.1 206 Partial Content" "$(head -1 h.txt | tr -d '\r')"
expect_eq "Content-Range" "bytes 100-299999/$size" "$(header Content-Range h.txt)"
[ -z "$(header Content-Encoding h.txt)" ] || fail "the archive was compressed"
cmp -s range.zip <(tail -c +101 drzewo.zip | head -c 299900) || fail "the range differs from the whole archive's bytes"
expect_eq "Range past the end" 416 "$(curl -s -o /dev/null -w '%{http_code}' -r "$size-" "$E2E_URL/drzewo/?zip")"
expect_eq "If-Range of this version" 206 \
  "$(curl -s -o /dev/null -w '%{http_code}' -H "If-Range: $etag" -r 0-9 "$E2E_URL/drzewo/?zip")"
curl -s -D h.txt -H 'If-Range: "zip-00000000000000000000000000000000"' -r 0-9 -o stale.zip "$E2E_URL/drzewo/?zip"
expect_eq "If-Range of another version: the whole" "HTTP/1.1 200 OK" "$(head -1 h.txt | tr -d '\r')"
cmp -s stale.zip drzewo.zip || fail "the whole archive after a stale If-Range differs"
curl -s -I -o /dev/null -D h.txt "$E2E_URL/drzewo/?zip"
expect_eq "HEAD length" "$size" "$(header Content-Length h.txt)"
expect_eq "HEAD ETag" "$etag" "$(header ETag h.txt)"
connects=$(curl -s -o a.zip -o b.zip -w '%{num_connects}\n' "$E2E_URL/drzewo/?zip" "$E2E_URL/drzewo/?zip" | tr '\n' ' ')
expect_eq "two archives on one connection" "1 0 " "$connects"
cmp -s b.zip drzewo.zip || fail "the second archive on the connection differs"
curl -s -o /dev/null "$E2E_URL/drzewo/pusty/?zip"
grep -q "|/drzewo/pusty/|" "$E2E_APP/logs/access.log" || fail "the archive's request is not logged"
pass "HTTP/1.0, Range, If-Range, gzip, HEAD, kept connection, log"

# A file that changes between two requests changes the validator; a resumed download with
# the old one gets the new archive whole.
printf 'zmieniony\n' >>"$tree/Привет.txt"
curl -s -D h.txt -H "If-Range: $etag" -r 0-9 -o changed.zip "$E2E_URL/drzewo/?zip"
expect_eq "changed folder: the whole" "HTTP/1.1 200 OK" "$(head -1 h.txt | tr -d '\r')"
[ "$(header ETag h.txt)" != "$etag" ] || fail "the ETag stayed after a file changed"
check_zip changed.zip "$tree" "${tree_entries[@]}"
pass "a changed file: a new ETag, and If-Range with the old one gives the new archive whole"

# Cut half-way (the client gone in the middle of a file) and resumed: the very bytes of a
# whole download, which every tool takes as whole.
curl -s -u wznow:z -o whole.zip "$E2E_URL/wznow/?zip" || fail "download of the archive to resume"
total=$(stat -c %s whole.zip)
# cut_download NAME BYTES: a client that takes the archive's first BYTES bytes into NAME and
# then drops the connection in the middle of the body.
cut_download() {
  /usr/bin/python3 - "$E2E_PORT" "$1" "$2" <<'EOF_PY' || fail "the cut download of $1"
import base64, socket, sys
port, name, want = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
s = socket.create_connection(("127.0.0.1", port), timeout=30)
login = base64.b64encode(b"wznow:z").decode()
s.sendall(f"GET /wznow/?zip HTTP/1.1\r\nHost: x\r\nAuthorization: Basic {login}\r\n\r\n".encode())
data = b""
while b"\r\n\r\n" not in data:
    data += s.recv(65536)
body = data.split(b"\r\n\r\n", 1)[1]
while len(body) < want:
    body += s.recv(min(65536, want - len(body)))
open(name, "wb").write(body[:want])
s.close()
EOF_PY
}
resume_with() {  # NAME COMMAND...: the download cut half-way, then resumed by COMMAND
  local name=$1
  shift
  cut_download "$name" $((total / 2 + 12345))
  "$@" || fail "$name: resuming failed"
  cmp -s "$name" whole.zip || fail "$name: the resumed archive differs from the whole"
  check_zip "$name" "$resumed" "a.bin" "środek/" "środek/1.txt" "środek/2.txt" "środek/3.txt" "środek/z.bin"
  pass "$name: cut at $((total / 2 + 12345)) of $total bytes, resumed into the whole archive"
}
resume_with curl.zip curl -s -u wznow:z -C - -o curl.zip "$E2E_URL/wznow/?zip"
resume_with wget.zip wget -q -c --user wznow --password z -O wget.zip "$E2E_URL/wznow/?zip"
# A Range from the middle of the central directory, asked of a program that has forgotten
# nothing: the same bytes again.
curl -s -u wznow:z -r $((total - 300))- -o tail.zip "$E2E_URL/wznow/?zip"
cmp -s tail.zip <(tail -c 300 whole.zip) || fail "the end of the archive by Range differs"
pass "the central directory by Range"

# Over 4 GiB: ZIP64 sizes and offsets.
curl -s -u duzy:d -o duzy.zip "$E2E_URL/duzy/?zip" || fail "download of the large archive"
check_zip duzy.zip "$big" "a-duzy.bin" "b-po.txt"
/usr/bin/python3 -c 'import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).getinfo("a-duzy.bin"); assert i.file_size == 4097 << 20 and i.extract_version >= 45' duzy.zip ||
  fail "no ZIP64 entry"
rm -f duzy.zip
pass "a file over 4 GiB (ZIP64)"

# A file that shrinks while it is read: the download ends without the last chunk, an error
# for the client, never a whole archive.
curl -s -u wolny:w --limit-rate 20M -o wolny.zip "$E2E_URL/wolny/?zip" &
curl_pid=$!
E2E_PIDS+=("$curl_pid")
sleep 1
truncate -s 1M "$slow/znika.bin"
wait_exit "$curl_pid" 30
[ "$E2E_STATUS" -ne 0 ] || fail "a shrunk file ended as a whole download"
unzip -tqq wolny.zip >/dev/null 2>&1 && fail "the cut archive passes for whole"
pass "a file that shrinks cuts the download short (curl status $E2E_STATUS)"
