#!/usr/bin/env bash
# The folder archive ("?zip") beside the plain download of the same program, one client (curl,
# body to /dev/null): a folder holding a 1 GiB file and 1,000 small files as a ZIP, against the
# 1 GiB file alone; the second half of that archive by Range, from a program that knows the
# CRCs already and from a fresh one that must read the files before it again; and the
# program's memory while it sends that archive and the archive of a folder of 10,000 small
# files.
# Usage: bench/zip.sh. TOLVEX_BINARY=path uses a built program; otherwise it is built Release
# into build-bench-site/. ROUNDS (3 by default): downloads of each kind, the median counts.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
port=${TOLVEX_PORT:-18093}
rounds=${ROUNDS:-3}

ensure_packages curl

. bench/lib.sh
binary=$(bench_program_binary)
bench_work_folder tolvex-zip-bench

# The 1 GiB file holds random bytes, so nothing is faster for being zeros or sparse.
mkdir -p "$work/www/duzy/male" "$work/www/wiele"
head -c 1G /dev/urandom >"$work/www/duzy/1g.bin"
head -c 4M /dev/urandom >"$work/seed"
for i in $(seq 1000); do
  dd if="$work/seed" of="$work/www/duzy/male/plik$i.bin" bs=4096 count=1 skip=$((i % 1024)) status=none
done
for i in $(seq 10000); do
  printf 'plik %s\n' "$i" >"$work/www/wiele/plik$i.txt"
done
: >"$work/www/1k.bin"  # bench_wait_for asks for it

bench_app_folder "$work/app" "$port" "$work/www"
bench_start_program "$binary" "$work/app"
bench_wait_for "$port"

# speed PATH: bytes and seconds of one download, as "bytes seconds".
speed() { curl -sf -o /dev/null -w '%{size_download} %{time_total}\n' "http://127.0.0.1:$port$1"; }
# megabytes PATH: MB/s (10^6 bytes) of ROUNDS downloads, the median.
megabytes() {
  for _ in $(seq "$rounds"); do speed "$1"; done | awk '{printf "%.0f\n", $1 / $2 / 1e6}' | bench_median
}
memory() { awk -v k="$1" '$1 == k ":" {printf "%.1f", $2 / 1024}' "/proc/$program_pid/status"; }

speed /www/duzy/1g.bin >/dev/null  # the file in the page cache, for both
file_rate=$(megabytes /www/duzy/1g.bin)
rss_before=$(memory VmRSS)
peak_before=$(memory VmHWM)
zip_rate=$(megabytes '/www/duzy/?zip')
zip_bytes=$(speed '/www/duzy/?zip' | cut -d' ' -f1)
peak_big=$(memory VmHWM)
many_time=$(speed '/www/wiele/?zip' | cut -d' ' -f2)
peak_many=$(memory VmHWM)
# range PATH FIRST: seconds for the bytes from FIRST to the end
range() { curl -sf -o /dev/null -r "$2-" -w '%{time_total}\n' "http://127.0.0.1:$port$1"; }
half_known=$(range '/www/duzy/?zip' $((zip_bytes / 2)))
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
bench_start_program "$binary" "$work/app"
bench_wait_for "$port"
half_fresh=$(range '/www/duzy/?zip' $((zip_bytes / 2)))

printf '%-44s %10s\n' "plain download of the 1 GiB file, MB/s" "$file_rate"
printf '%-44s %10s\n' "ZIP of 1 GiB + 1,000 files, MB/s" "$zip_rate"
printf '%-44s %10s\n' "ratio" "$(awk -v a="$zip_rate" -v b="$file_rate" 'BEGIN {printf "%.2f", a / b}')"
printf '%-44s %10s\n' "archive bytes" "$zip_bytes"
printf '%-44s %10s\n' "ZIP of 10,000 small files, seconds" "$many_time"
printf '%-44s %10s\n' "second half by Range, CRCs known, seconds" "$half_known"
printf '%-44s %10s\n' "second half by Range, fresh program, seconds" "$half_fresh"
printf '%-44s %10s\n' "RSS before the archives, MiB" "$rss_before"
printf '%-44s %10s\n' "peak RSS before the archives, MiB" "$peak_before"
printf '%-44s %10s\n' "peak RSS after the 1 GiB archive, MiB" "$peak_big"
printf '%-44s %10s\n' "peak RSS after the 10,000-file archive, MiB" "$peak_many"
