#!/usr/bin/env bash
# rclone's http remote copies a shared folder as a sync tool would: it reads the listings,
# takes every file with its modification time from Last-Modified, and a second copy finds
# nothing to do. Names with "+", blanks and Polish letters included.
. "$(dirname "$0")/lib.sh" "$1" "$2"
command -v rclone >/dev/null || { echo "SKIP: rclone is not installed"; exit 77; }

make_app_folder
make_shared_folders
printf 'plus\n' >"$E2E_PUBLIC/C++ notatki.txt"
# Times of their own, far from now, so a copy that takes the download time shows.
touch -d '2021-03-04 05:06:07 UTC' "$E2E_PUBLIC/C++ notatki.txt" "$E2E_PUBLIC/Źródła/Łódź.txt"
touch -d '2019-12-31 23:59:58 UTC' "$E2E_PUBLIC/dane.bin"
start_server
cd "$E2E_WORK"

copy() {
  timeout 60 rclone copy --config /dev/null --http-url "$E2E_URL/publiczny/" :http: copied \
    --stats-one-line -v "$@" 2>rclone.log || { cat rclone.log >&2; fail "rclone copy (status $?)"; }
}
copy
for name in "C++ notatki.txt" "Zażółć gęślą jaźń.txt" "dane.bin" "Źródła/Łódź.txt" "Źródła/Głęboko/dno.txt"; do
  cmp -s "$E2E_PUBLIC/$name" "copied/$name" || fail "$name differs or is missing in the copy"
  expect_eq "time of $name" "$(stat -c %Y "$E2E_PUBLIC/$name")" "$(stat -c %Y "copied/$name")"
done
pass "rclone copied the folder with its names, bytes and times"

copy
grep -q "There was nothing to transfer" rclone.log ||
  { cat rclone.log >&2; fail "a second copy transferred something"; }
pass "a second copy finds nothing to do"
echo "rclone: all passed"
