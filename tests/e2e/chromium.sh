#!/usr/bin/env bash
# Headless Chromium: a listing draws one icon <img> per row, addressed from the root and
# without a script, its rows in Polish order (folders first, digits by value), and a
# screenshot of a listing is kept in the build folder (listing.png) for a person to look at.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

browser() {
  timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$E2E_WORK/chromium-$RANDOM" "$@" 2>>"$E2E_WORK/chromium.err"
}

# icons FILE...: the icon addresses of the <img> elements in a dumped DOM, one per line.
icons() {
  grep -ho '<img src="[^"]*"' "$@" | sed 's/^<img src="//; s/"$//'
}

browser --dump-dom "$E2E_URL/publiczny/" >public.html || fail "chromium could not dump the listing"
base="/htdocs/icons"
grep -q '<script' public.html && fail "a listing row carries a script"
icons public.html | sort >got.txt
txt_icon=file
[ -f "$E2E_APP/htdocs/icons/txt.gif" ] && txt_icon=txt
bin_icon=file
[ -f "$E2E_APP/htdocs/icons/bin.gif" ] && bin_icon=bin
printf '%s\n' "$base/folder.gif" "$base/$txt_icon.gif" "$base/$txt_icon.gif" "$base/$bin_icon.gif" |
  sort >want.txt
diff want.txt got.txt >&2 || fail "the icons written in the shared folder's listing"
pass "one icon per row in a shared folder"

browser --dump-dom "$E2E_URL/" >top.html || fail "chromium could not dump the top level"
expect_eq "shared folders at the top" "$base/folder2.gif $base/folder2auth.gif" \
  "$(icons top.html | head -2 | tr '\n' ' ' | sed 's/ $//')"

# Every icon the page asks for is there to be served.
for icon in $(icons public.html top.html | sort -u); do
  expect_eq "icon $icon" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL$icon")"
done

# The order a person looks for a name in, as the browser draws it.
mkdir -p "$E2E_PUBLIC/kolejność/Zeszyty" "$E2E_PUBLIC/kolejność/ala"
for name in plik10.txt Plik2.txt ąa ab Ćma cz źdźbło żaba zebra łąka жук; do : >"$E2E_PUBLIC/kolejność/$name"; done
browser --dump-dom "$E2E_URL/publiczny/$(utf8_escape kolejność)/" >order.html || fail "chromium could not dump the listing"
expect_eq "rows in Polish order" "ala/ Zeszyty/ ab ąa cz Ćma łąka Plik2.txt plik10.txt zebra źdźbło żaba жук" \
  "$(grep -o "<td class=\"filename\">&nbsp;<a href=\"[^\"]*\">[^<]*</a>" order.html | sed 's/.*">//; s/<.a>$//' |
    while read -r n; do case $n in ala | Zeszyty) printf '%s/ ' "$n" ;; *) printf '%s ' "$n" ;; esac; done | sed 's/ $//')"

rm -f "$E2E_BUILD/listing.png"
browser --screenshot="$E2E_BUILD/listing.png" --window-size=1024,768 "$E2E_URL/publiczny/" ||
  fail "chromium could not take the screenshot"
[ -s "$E2E_BUILD/listing.png" ] || fail "no screenshot written"
pass "screenshot in $E2E_BUILD/listing.png"

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"

# The other icon set: every address in icons2, every icon there.
E2E_ICONS=2 start_server
browser --dump-dom "$E2E_URL/publiczny/" >public2.html || fail "chromium could not dump the listing"
expect_eq "icons of set 2" 5 "$(icons public2.html | grep -c "^/htdocs/icons2/")"
for icon in $(icons public2.html | sort -u); do
  expect_eq "icon $icon" 200 "$(curl -s -o /dev/null -w '%{http_code}' "$E2E_URL$icon")"
done
stop_server
echo "chromium: all passed"
