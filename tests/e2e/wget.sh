#!/usr/bin/env bash
# wget -r -np over the listings of the shared folders: the mirrored tree equals the folder on
# disk, Polish and special names included, which proves that every link of every listing
# opens. Links carry the names' UTF-8 bytes, so wget (told to keep every byte) writes the
# names as they are on disk.
. "$(dirname "$0")/lib.sh" "$1" "$2"

make_app_folder
make_shared_folders
start_server
cd "$E2E_WORK"

# tree DIR: every entry below DIR (names as UTF-8), a trailing "/" on folders, sorted; the
# listing pages wget saves as index.html are left out.
tree() {
  (cd "$1" && find . -mindepth 1 ! -name index.html \( -type d -printf '%P/\n' -o -printf '%P\n' \)) | sort
}

# mirror LINK [wget options...]: the shared folder LINK mirrored into mirror-LINK/; the archive
# each listing offers ("?zip") is no part of a mirror.
mirror() {
  local link=$1
  shift
  timeout 60 wget -q -r -np -nH -e robots=off --restrict-file-names=nocontrol --reject-regex '[?]zip$' \
    -P "raw-$link" "$@" \
    "$E2E_URL/$link/" || fail "wget -r of /$link/ (status $?)"
  mv "raw-$link/$link" "mirror-$link"
}

# same_tree ORIGINAL MIRROR: the same entries and the same bytes in every file.
same_tree() {
  diff <(tree "$1") <(tree "$2") >&2 || fail "the mirror of $1 lacks or adds entries"
  local entry
  while IFS= read -r entry; do
    case "$entry" in */) continue ;; esac
    cmp -s "$1/$entry" "$2/$entry" || fail "$entry differs in the mirror"
  done < <(tree "$1")
  pass "$(tree "$1" | wc -l) entries of $1 mirrored whole"
}

mirror publiczny
same_tree "$E2E_PUBLIC" mirror-publiczny
[ -f "mirror-publiczny/Źródła/Głęboko/dno.txt" ] || fail "the deepest file is missing"
pass "Polish names two levels down"

mirror prywatny --user=jan --password=tajne
same_tree "$E2E_PRIVATE" mirror-prywatny

# wget -N: the file's time comes with it, and an unchanged file is not fetched again.
mkdir -p stamps && cd stamps
timeout 30 wget -q -N "$E2E_URL/publiczny/dane.bin" || fail "wget -N (status $?)"
expect_eq "the file's time kept" "$(stat -c %Y "$E2E_PUBLIC/dane.bin")" "$(stat -c %Y dane.bin)"
second=$(timeout 30 wget -N "$E2E_URL/publiczny/dane.bin" 2>&1) || fail "second wget -N (status $?)"
case "$second" in
  *"not retrieving"* | *"not modified on server"*) pass "wget -N skips an unchanged file" ;;
  *) fail "wget -N fetched an unchanged file again: $second" ;;
esac
touch -d '2030-01-01 00:00' "$E2E_PUBLIC/dane.bin"
timeout 30 wget -q -N "$E2E_URL/publiczny/dane.bin" || fail "third wget -N (status $?)"
expect_eq "a changed file fetched again" "$(stat -c %Y "$E2E_PUBLIC/dane.bin")" "$(stat -c %Y dane.bin)"
cd ..

stop_server
expect_eq "exit status after SIGTERM" 0 "$E2E_STATUS"
echo "wget: all passed"
