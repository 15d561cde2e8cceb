#!/usr/bin/env bash
# Runs every libFuzzer target built under <build>/fuzz for <seconds> each, starting from its
# seed corpus in fuzz/<target>/corpus. What a run discovers is kept under <build>/fuzz-corpus
# (the seeds in the repository stay as they are); a crash leaves its input under
# <build>/fuzz-crashes and makes the script fail once every target has run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
failed=()
mkdir -p "$build/fuzz-corpus" "$build/fuzz-crashes"
for seeds in "$root"/fuzz/*/corpus; do
  name=$(basename "$(dirname "$seeds")")
  program="$build/fuzz/$name/fuzz_$name"
  [ -x "$program" ] || continue
  found=1
  grown="$build/fuzz-corpus/$name"
  mkdir -p "$grown"
  echo "== fuzz_$name: ${seconds}s"
  # The map corpus holds one seed of ~120 KB: without a bound libFuzzer takes its size as the
  # input bound and runs slowly; 16 KiB is more than any other target's inputs need.
  if ! "$program" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
       -artifact_prefix="$build/fuzz-crashes/$name-" "$grown" "$seeds" </dev/null; then
    failed+=("fuzz_$name")
  fi
done
[ "$found" -eq 1 ] || { echo "no fuzz targets built under $build/fuzz (clang builds them)"; exit 1; }
if [ ${#failed[@]} -gt 0 ]; then
  echo "crashed: ${failed[*]} (inputs in $build/fuzz-crashes)"
  exit 1
fi
echo "every fuzz target ran ${seconds}s without a crash"
