#!/usr/bin/env bash
# Runs every benchmark and load program built under <build>/bench, one after another.
set -euo pipefail
build=${1:-build}
found=0
while IFS= read -r -d '' program; do
  found=1
  echo "== ${program#"$build"/}"
  # The battle's memory is measured in a window too: give it a virtual display when there is none.
  if [ "$(basename "$program")" = bench_battle_memory ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" "$program" </dev/null
  else
    "$program" </dev/null
  fi
done < <(find "$build/bench" -maxdepth 2 -type f -perm -u+x -name 'bench_*' -print0 2>/dev/null | sort -z)
[ "$found" -eq 1 ] || echo "no benchmarks built under $build/bench"
