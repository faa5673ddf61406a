#!/usr/bin/env bash
# Every benchmark in one run, each printing the module's figure beside its peer's from the same
# run and cross-checking the answers; first the machine and its load, which the figures depend on.
#   bench/run_all.sh [BUILD_DIR]      (after: cmake --preset windows && cmake --build build/windows)
# OV_BENCH_QUICK=1 runs each with fewer repetitions and smaller files (a check that all of them
# still run, not figures to quote).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/windows}" && pwd)
quick=${OV_BENCH_QUICK:-0}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%FT%TZ)"
run() {
  echo
  echo "=== $*"
  "$@"
}
if [ "$quick" = 1 ]; then
  run "$here/line_number.sh" 10 3
  run "$here/files_from_clipboard.sh" "$build" 3
  run "$here/plugin_name_vs_loadlibrary.sh" "$build" 10
  run "$here/module_load.sh" "$build" 10
  run "$here/screen_shot.sh" "$build" 5
  run "$here/base64_vs_coreutils.sh" "$build" 4 3
  run "$here/wipe_vs_shred.sh" "$build" 16 2
else
  run "$here/line_number.sh"
  run "$here/files_from_clipboard.sh" "$build"
  run "$here/plugin_name_vs_loadlibrary.sh" "$build"
  run "$here/module_load.sh" "$build"
  run "$here/screen_shot.sh" "$build"
  run "$here/base64_vs_coreutils.sh" "$build"
  run "$here/wipe_vs_shred.sh" "$build"
fi
echo
echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
