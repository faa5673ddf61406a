#!/usr/bin/env bash
# Builds everything and runs every test: the Windows tests of ovKitR.nbr under Wine, then
# the native unit tests (ASan + UBSan), then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)

cmake --preset windows >/dev/null
cmake --build build/windows -j"$jobs"
(cd build/windows && ctest --output-on-failure -j"$jobs" --timeout 600)

cmake --preset native >/dev/null
cmake --build build/native -j"$jobs"
(cd build/native && ctest --output-on-failure -j"$jobs")

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$jobs"
shopt -s nullglob
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  echo "fuzz smoke: $(basename "$f")"
  "$f" -max_total_time="${OV_FUZZ_SECONDS:-10}" -print_final_stats=0 >"$f.log" 2>&1 || { tail -40 "$f.log"; exit 1; }
done
echo "all tests passed"
