#!/usr/bin/env bash
# make-tree.sh DIR: the site both servers publish: DIR/1k.bin (1 KiB) and DIR/big/ with
# 10,000 small files of a few common extensions, so a listing looks up one icon per
# extension and a 10,000-row page comes out at some megabytes.
set -euo pipefail
dir=$1
count=${FILES:-10000}
mkdir -p "$dir/big"
head -c 1024 /dev/urandom >"$dir/1k.bin"
extensions=(txt jpg mp3 pdf zip html dat)
(
  cd "$dir/big"
  for ((i = 1; i <= count; i++)); do
    printf 'plik %d\n' "$i" >"plik-$(printf '%05d' "$i").${extensions[i % ${#extensions[@]}]}"
  done
)
