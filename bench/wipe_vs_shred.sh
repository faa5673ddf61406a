#!/usr/bin/env bash
# ovWipeFile with the repeat count 1 (six passes, a flush after each) on a 256 MiB file, run
# by the stand-in host under Wine, against `shred -n 6 -u` on a copy of the same file.
#   bench/wipe_vs_shred.sh [BUILD_DIR] [MIB] [RUNS]
# BUILD_DIR is the Windows build tree (default build/windows); the files live below it, so
# both programs write to the same file system.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mib=${2:-256}
runs=${3:-5}
. "$here/wine-bench.sh"
wine_bench_setup "${1:-$here/../build/windows}" bench-wipe

head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/master.bin"
target=$(winpath "$work/wipe.bin")

hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/../bench-wipe.md" \
  --prepare "cp '$work/master.bin' '$work/wipe.bin'; sync" \
  -n "ovWipeFile 1 (nbhost under Wine)" \
  "'$env_sh' '$wine_dir' run '$build/nbhost.exe' '$build/ovKitR.nbr' ovWipeFile '$target' 1 R" \
  --prepare "cp '$work/master.bin' '$work/shred.bin'; sync" \
  -n "shred -n 6 -u" \
  "shred -n 6 -u '$work/shred.bin'"
