#!/usr/bin/env bash
# The Debian package, made by CPack from the build tree of the binary: checked by the tools of
# the ecosystem, its file list compared with what belongs in it, and the unpacked program
# started as a user's would be (its own folder in XDG_DATA_HOME, laid out at the first start).
# The old rule still holds beside it: an executable whose folder holds conf/ serves that folder.
. "$(dirname "$0")/lib.sh" "$1" "$2"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man curl flock; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages.sh installs it)"
done

# --- The package.
[ -f "$E2E_BUILD/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $E2E_BUILD"
cpack --config "$E2E_BUILD/CPackConfig.cmake" -B "$E2E_WORK/package" >"$E2E_WORK/cpack.log" 2>&1 ||
  { cat "$E2E_WORK/cpack.log" >&2; fail "cpack"; }
deb="$E2E_WORK/package/tolvex-mirrowind_1.1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$E2E_WORK/package" >&2; fail "no package $(basename "$deb")"; }
pass "package $(basename "$deb"), $(stat -c %s "$deb") bytes"

expect_eq "package name" tolvex-mirrowind "$(dpkg-deb -f "$deb" Package)"
expect_eq "package version" 1.1 "$(dpkg-deb -f "$deb" Version)"
# The dependencies come from dpkg-shlibdeps, with the versions the libraries demand.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *"libc6 (>= "* ]] || fail "dependencies not computed: [$depends]"
pass "dependencies computed: $depends"

# --- The file list: exactly these, every one owned by root.
{
  printf '%s\n' /usr/bin/tolvex-mirrowind \
    /usr/lib/systemd/user/tolvex-mirrowind.service \
    /usr/share/applications/tolvex-mirrowind.desktop \
    /usr/share/metainfo/org.example.tolvex_mirrowind.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/tolvex-mirrowind.svg \
    /usr/share/man/man1/tolvex-mirrowind.1.gz \
    /usr/share/doc/tolvex-mirrowind/copyright \
    /usr/share/doc/tolvex-mirrowind/changelog.gz \
    /usr/share/tolvex-mirrowind/httpd/ /usr/share/tolvex-mirrowind/logs/ /usr/share/tolvex-mirrowind/no-ip/
  for size in 16 22 24 32 48 64 128 256; do
    echo "/usr/share/icons/hicolor/${size}x${size}/apps/tolvex-mirrowind.png"
  done
  (cd "$E2E_SOURCE/dist" && find . -type f | sed 's|^\.|/usr/share/tolvex-mirrowind|')
} >"$E2E_WORK/files"
# Every folder on the way to those is listed too.
awk '{ print; p = $0; sub(/\/$/, "", p); sub(/\/[^\/]*$/, "", p)
       while (p != "") { print p "/"; sub(/\/[^\/]*$/, "", p) } }' \
  "$E2E_WORK/files" | sort -u >"$E2E_WORK/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '^/$' | sort -u >"$E2E_WORK/actual"
diff -u "$E2E_WORK/expected" "$E2E_WORK/actual" >&2 || fail "the package's file list differs (- expected, + packaged)"
pass "file list ($(wc -l <"$E2E_WORK/actual") entries)"
owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{ print $2 }' | sort -u)
expect_eq "owner of every file" root/root "$owners"

root="$E2E_WORK/root"
dpkg -x "$deb" "$root"
for built in "$E2E_SOURCE" "$E2E_BUILD"; do
  if grep -rlF "$built" "$root" >&2; then
    fail "installed files name the build machine's $built"
  fi
done
pass "no path of the build machine inside the installed files"

# The manual page, the changelog and the AppStream metadata name the package's own version.
version=$(dpkg-deb -f "$deb" Version)
expect_eq "AppStream release" "$version" \
  "$(grep -oP '<release version="\K[^"]+' "$root/usr/share/metainfo/org.example.tolvex_mirrowind.metainfo.xml")"
expect_eq "manual page title" "Tolvex Mirrowind $version" \
  "$(zcat "$root/usr/share/man/man1/tolvex-mirrowind.1.gz" | sed -n '1s/^\.TH [^"]*"\([^"]*\)".*/\1/p')"
expect_eq "changelog entry" "tolvex-mirrowind ($version)" \
  "$(zcat "$root/usr/share/doc/tolvex-mirrowind/changelog.gz" | head -1 | cut -d' ' -f1-2)"

# --- The tools of the ecosystem.
lintian --fail-on error "$deb" >"$E2E_WORK/lintian.log" 2>&1 ||
  { cat "$E2E_WORK/lintian.log" >&2; fail "lintian reports errors"; }
grep -E '^[EW]: ' "$E2E_WORK/lintian.log" || true
pass "lintian: no errors"

desktop-file-validate "$root/usr/share/applications/tolvex-mirrowind.desktop" ||
  fail "desktop-file-validate"
pass "desktop-file-validate"

# validate-tree also follows the metadata to its desktop entry and its icon.
appstreamcli validate-tree --no-net "$root" >"$E2E_WORK/appstream.log" 2>&1 ||
  { cat "$E2E_WORK/appstream.log" >&2; fail "appstreamcli validate-tree"; }
pass "appstreamcli validate-tree --no-net"

man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man1/tolvex-mirrowind.1.gz" 2>&1 >/dev/null)
expect_eq "manual page warnings" "" "$man_warnings"
man_text=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tolvex-mirrowind.1.gz" 2>/dev/null)
for section in OPTIONS "APPLICATION FOLDER" FILES "EXIT STATUS" SIGNALS; do
  grep -q "^$section\$" <<<"$man_text" || fail "manual page without $section"
done
pass "manual page sections"

unit="$root/usr/lib/systemd/user/tolvex-mirrowind.service"
expect_eq "unit command" "ExecStart=/usr/bin/tolvex-mirrowind --headless" "$(grep '^ExecStart=' "$unit")"
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze verify: systemd-analyze is not installed"
else
  # The unit as it stands, only pointed at the unpacked program; the manual page it names is
  # looked up in the unpacked tree too. systemd-analyze prints its findings and still exits 0.
  mkdir -p "$E2E_WORK/unit"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$E2E_WORK/unit/tolvex-mirrowind.service"
  if MANPATH="$root/usr/share/man" systemd-analyze --user verify \
       "$E2E_WORK/unit/tolvex-mirrowind.service" >"$E2E_WORK/verify.log" 2>&1 &&
     [ ! -s "$E2E_WORK/verify.log" ]; then
    pass "systemd-analyze --user verify"
  elif grep -q "Failed to initialize manager" "$E2E_WORK/verify.log"; then
    echo "SKIP: systemd-analyze verify cannot run here (no user manager can be set up):"
    cat "$E2E_WORK/verify.log"
  else
    cat "$E2E_WORK/verify.log" >&2
    fail "systemd-analyze --user verify"
  fi
fi

# The unit's sandbox, as systemd rates it: "OK" (4.0 or less) at the most.
if systemd-analyze security --help 2>/dev/null | grep -q -- '--offline'; then
  exposure=$(systemd-analyze security --offline=true "$unit" 2>/dev/null |
             sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 4.0) }' || fail "unit exposure $exposure above 4.0"
  pass "unit exposure $exposure"
else
  echo "SKIP: systemd-analyze security --offline is not available"
fi

# --- The unpacked program, started by a user who has never run it.
program="$root/usr/bin/tolvex-mirrowind"
shipped="$root/usr/share/tolvex-mirrowind"
export HOME="$E2E_WORK/home"
export XDG_DATA_HOME="$E2E_WORK/data"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
folder="$XDG_DATA_HOME/tolvex-mirrowind"

# run_unpacked: starts the unpacked program headless and waits (bounded) until it listens on
# E2E_PORT; sets E2E_PID.
run_unpacked() {
  local i
  "$program" --headless 2>>"$E2E_WORK/server.err" &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
  for i in $(seq 1 100); do
    port_open "$E2E_PORT" && return 0
    kill -0 "$E2E_PID" 2>/dev/null || fail "the unpacked program ended at start"
    sleep 0.1
  done
  fail "the unpacked program does not listen on port $E2E_PORT after 10 s"
}

write_config_to() {
  printf '[Tolvex]\r\nStart=1\r\nPort=%s\r\nIcons=1\r\nMessage=1\r\nMessageTime=2\r\nMessageLayered=0\r\nNoIP=0\r\n' \
    "$E2E_PORT" >"$1"
}

# The first start meets an instance that already runs (its lock held here), so it lays the
# folder out and ends without listening anywhere: the shipped port 8080 may belong to someone
# else on this machine.
exec 9>"$XDG_RUNTIME_DIR/TolvexMirrowind"
flock -n 9 || fail "cannot hold the instance lock"
"$program" --headless 2>"$E2E_WORK/first.err" &
first=$!
E2E_PIDS+=("$first")
wait_exit "$first" 10
exec 9>&-
expect_eq "first start beside a running instance: exit status" 0 "$E2E_STATUS"
grep -q "Program jest już uruchomiony!" "$E2E_WORK/first.err" || { cat "$E2E_WORK/first.err" >&2; fail "no message"; }
while read -r f; do
  cmp -s "$shipped/$f" "$folder/$f" || fail "not laid out: $f"
done < <(cd "$shipped" && find . -type f)
for sub in conf htdocs httpd logs no-ip; do
  [ -d "$folder/$sub" ] || fail "not laid out: $sub/"
done
pass "application folder laid out under XDG_DATA_HOME at the first start"
expect_eq "mode of the folder" 700 "$(stat -c %a "$folder")"
expect_eq "mode of conf/httpd.addr.conf" 600 "$(stat -c %a "$folder/conf/httpd.addr.conf")"
[ ! -e "$HOME/.local/share/tolvex-mirrowind" ] || fail "a folder in ~/.local/share despite XDG_DATA_HOME"

# The user sets a port, changes a page, removes another and puts a file in the main folder;
# the next start keeps every change and brings back only what is missing.
E2E_PORT=$(free_port)
write_config_to "$folder/conf/config.conf"
cp "$folder/conf/config.conf" "$E2E_WORK/config.conf"
printf '<!-- moja strona -->\r\n' >>"$folder/htdocs/header.html"
cp "$folder/htdocs/header.html" "$E2E_WORK/header.html"
rm "$folder/htdocs/404.html"
printf 'cześć\n' >"$folder/httpd/witaj.txt"
run_unpacked
cmp -s "$E2E_WORK/config.conf" "$folder/conf/config.conf" || fail "the user's config.conf was replaced"
cmp -s "$E2E_WORK/header.html" "$folder/htdocs/header.html" || fail "the user's header.html was replaced"
cmp -s "$shipped/htdocs/404.html" "$folder/htdocs/404.html" || fail "404.html not brought back"
pass "second start: the changed files kept, the missing one back"
url="http://127.0.0.1:$E2E_PORT"
listing=$(curl -s --max-time 10 "$url/") || fail "no answer on /"
grep -q "<title>Tolvex Mirrowind</title>" <<<"$listing" || fail "no listing page on /: $listing"
pass "the top-level listing is served"
grep -q "moja strona" <<<"$listing" || fail "the listing does not use the user's header.html"
grep -q "witaj.txt" <<<"$listing" || fail "the listing does not show httpd/witaj.txt"
expect_eq "a file of the main folder" "cześć" "$(curl -s --max-time 10 "$url/witaj.txt")"
kill -TERM "$E2E_PID"
wait_exit "$E2E_PID" 10
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"

# A data home that cannot hold the folder: a clear message and status 1.
: >"$E2E_WORK/a-file"
XDG_DATA_HOME="$E2E_WORK/a-file/data" "$program" --headless 2>"$E2E_WORK/unwritable.err" &
unwritable=$!
E2E_PIDS+=("$unwritable")
wait_exit "$unwritable" 10
expect_eq "folder that cannot be made: exit status" 1 "$E2E_STATUS"
grep -q "^tolvex-mirrowind: Nie można przygotować folderu programu $E2E_WORK/a-file/data/tolvex-mirrowind: " \
  "$E2E_WORK/unwritable.err" || { cat "$E2E_WORK/unwritable.err" >&2; fail "no clear message"; }
pass "folder that cannot be made: $(cat "$E2E_WORK/unwritable.err")"

# --- An executable whose folder holds conf/ (an unpacked archive) serves that folder.
archive="$E2E_WORK/archive"
mkdir -p "$archive"
cp "$E2E_BINARY" "$archive/"
cp -r "$E2E_SOURCE/dist/." "$archive/"
mkdir -p "$archive/httpd" "$archive/logs"
printf 'z archiwum\n' >"$archive/httpd/archiwum.txt"
E2E_PORT=$(free_port)
write_config_to "$archive/conf/config.conf"
rm -rf "$XDG_DATA_HOME"
program="$archive/$(basename "$E2E_BINARY")"
run_unpacked
expect_eq "a file of the archive's main folder" "z archiwum" "$(curl -s --max-time 10 "http://127.0.0.1:$E2E_PORT/archiwum.txt")"
[ -s "$archive/logs/access.log" ] || fail "no access log in the archive's folder"
[ ! -e "$XDG_DATA_HOME" ] || fail "a folder in XDG_DATA_HOME for an archive"
kill -TERM "$E2E_PID"
wait_exit "$E2E_PID" 10
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"

echo "package: all passed"
