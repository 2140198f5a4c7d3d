#!/usr/bin/env bash
# Every file name a user has is listed, served and logged: a shared folder of names in
# Polish, Cyrillic, CJK, with "ñ", an emoji, and UTF-8 whose Windows-1250 reading looks like a
# Polish letter ("Ä…"). wget -r mirrors it whole; Chromium follows every link of the listing
# and every name typed as an address; curl logs in with a login and a password that hold
# Polish letters, sent as UTF-8 as today's browsers send them.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
names="$E2E_WORK/nazwy"
locked="$E2E_WORK/zamkniety"
mkdir -p "$names/Привет мир/深い" "$locked"
# every file holds its own name: a wrong file can never pass for the right one
for name in "Привет.txt" "日本.mp3" "café ñ.txt" "żółw.txt" "🐢 żółw.txt" "Ä…x.txt" "Mañana #1 & 50%.txt" \
            "Привет мир/Łódź.txt" "Привет мир/深い/日本語.txt"; do
  printf '%s' "${name##*/}" >"$names/$name"
done
printf 'tylko dla Józefa' >"$locked/sekret.txt"
printf '/\r\n%s\r\nnazwy\r\n\r\n\r\n/\r\n%s\r\nzamkniety\r\nJózef\r\nZażółć gęślą jaźń\r\n' \
  "${names#/}" "${locked#/}" >"$E2E_APP/conf/httpd.addr.conf"
start_server
cd "$E2E_WORK"

# tree DIR: every entry below DIR, a trailing "/" on folders, sorted; the listing pages wget
# saves as index.html are left out.
tree() {
  (cd "$1" && find . -mindepth 1 ! -name index.html \( -type d -printf '%P/\n' -o -printf '%P\n' \)) | sort
}

# wget -r: the links carry the names' UTF-8 bytes, which wget writes back as the names (the
# archive each listing offers is left out).
timeout 60 wget -q -r -np -nH -e robots=off --restrict-file-names=nocontrol --reject-regex '[?]zip$' -P mirror \
  "$E2E_URL/nazwy/" ||
  fail "wget -r of /nazwy/ (status $?)"
diff <(tree "$names") <(tree mirror/nazwy) >&2 || fail "the mirror lacks or adds names"
while IFS= read -r entry; do
  case "$entry" in */) continue ;; esac
  cmp -s "$names/$entry" "mirror/nazwy/$entry" || fail "$entry differs in the mirror"
done < <(tree "$names")
pass "wget -r mirrors $(tree "$names" | wc -l) entries of every script whole"

# Every request was logged with its name readable, as UTF-8.
grep -q "|/nazwy/Привет мир/深い/日本語.txt|" "$E2E_APP/logs/access.log" || fail "the log lacks the Cyrillic and CJK path"
grep -q "|/nazwy/🐢 żółw.txt|" "$E2E_APP/logs/access.log" || fail "the log lacks the emoji name"
pass "names logged as they are"

# Chromium: a page of the main folder (same origin) reads the listing, follows every link
# the way the browser resolves it, and also asks for every plain name as a typed address.
cat >"$E2E_APP/httpd/sprawdz.html" <<'EOF'
<!DOCTYPE html>
<meta charset="utf-8">
<pre id="out">running</pre>
<script>
(async () => {
  const lines = [];
  async function visit(folder) {
    const page = await (await fetch(folder)).text();
    const doc = new DOMParser().parseFromString(page, 'text/html');
    for (const a of doc.querySelectorAll('td.filename a')) {
      const url = new URL(a.getAttribute('href'), new URL(folder, location.href));
      const name = a.textContent;
      if (url.pathname.endsWith('/')) {
        lines.push('folder ' + decodeURIComponent(url.pathname));
        await visit(url.pathname);
        continue;
      }
      const response = await fetch(url);
      const body = await response.text();
      lines.push('link ' + response.status + ' ' + (body === name ? 'same' : 'other') + ' ' + name);
      if (!/[#%?&]/.test(name)) {
        const typed = await fetch(decodeURIComponent(url.pathname));
        lines.push('typed ' + typed.status + ' ' + ((await typed.text()) === name ? 'same' : 'other') + ' ' + name);
      }
    }
  }
  await visit('/nazwy/');
  document.getElementById('out').textContent = lines.sort().join('\n') + '\ndone';
})().catch(e => { document.getElementById('out').textContent = 'error ' + e; });
</script>
EOF
timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$E2E_WORK/chromium-profile" --virtual-time-budget=20000 \
  --dump-dom "$E2E_URL/sprawdz.html" >chromium.html 2>>"$E2E_WORK/chromium.err" ||
  fail "chromium could not run the check page"
grep -q '^done</pre>' chromium.html || { cat chromium.html >&2; fail "the check page did not finish"; }
sed -n '/<pre id="out">/,/^done/p' chromium.html | sed 's/.*<pre id="out">//' | grep -v '^done' >got.txt
{
  printf 'folder /nazwy/Привет мир/\nfolder /nazwy/Привет мир/深い/\n'
  while IFS= read -r entry; do
    case "$entry" in */) continue ;; esac
    name=${entry##*/}
    printf 'link 200 same %s\n' "$name"
    case "$name" in *[#%?\&]*) ;; *) printf 'typed 200 same %s\n' "$name" ;; esac
  done < <(tree "$names")
} | sed 's/&/\&amp;/g' | sort >want.txt
diff want.txt got.txt >&2 || fail "chromium did not open every name"
pass "chromium opens $(grep -c '^link' got.txt) links and $(grep -c '^typed' got.txt) typed addresses"

# A login and a password with Polish letters, sent by curl as UTF-8.
status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
expect_eq "Polish login, right password" 200 \
  "$(status -u 'Józef:Zażółć gęślą jaźń' "$E2E_URL/zamkniety/sekret.txt")"
expect_eq "its body" "tylko dla Józefa" "$(curl -s -u 'Józef:Zażółć gęślą jaźń' "$E2E_URL/zamkniety/sekret.txt")"
expect_eq "Polish login, wrong password" 401 "$(status -u 'Józef:Zazolc gesla jazn' "$E2E_URL/zamkniety/sekret.txt")"
expect_eq "no login" 401 "$(status "$E2E_URL/zamkniety/sekret.txt")"
grep -q "|/zamkniety/sekret.txt|Józef" "$E2E_APP/logs/access.log" || fail "the login is not logged as UTF-8"
pass "the login logged as it was sent"

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
echo "names: all passed"
