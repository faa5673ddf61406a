#!/usr/bin/env bash
# A full-screen shot to a BMP file: ovScreenShot's in-call time against the plain GDI
# copy-and-write of the same screen by a small program of the bench's own, both inside one
# process under Wine on the build tree's Xvfb display.
#   bench/screen_shot.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-30}
. "$here/wine-bench.sh"
wine_bench_setup "${1:-$here/../build/windows}" bench-screen-shot

"$env_sh" "$wine_dir" run "$build/screen_shot_win.exe" "$build/ovKitR.nbr" "$(winpath "$work")" "$runs"
