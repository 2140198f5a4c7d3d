# Sourced by the benchmark scripts.

# bench_work_folder NAME: a fresh folder in $work for one run, removed at the end together
# with every process whose number the script adds to $pids.
bench_work_folder() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
