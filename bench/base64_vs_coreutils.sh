#!/usr/bin/env bash
# ovBase64EncodeFile and ovBase64DecodeFile on a file of random bytes (64 MiB by default),
# run by the stand-in host under Wine, against coreutils `base64 -w0` and `base64 -d` on the
# same file, written to a file as the action's result is kept; then the actions' own time and
# memory inside one process (base64_memory_win: a call measured for its memory, then RUNS
# calls for the in-call time).
#   bench/base64_vs_coreutils.sh [BUILD_DIR] [MIB] [RUNS]
# BUILD_DIR is the Windows build tree (default build/windows). The decoding runs from a
# script file, since its Base64 text is far longer than a command line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mib=${2:-64}
runs=${3:-10}
. "$here/wine-bench.sh"
wine_bench_setup "${1:-$here/../build/windows}" bench-base64

head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/in.bin"
base64 -w0 "$work/in.bin" > "$work/in.b64"
{ printf 'ovBase64DecodeFile "'; cat "$work/in.b64"; printf '" "%s" "R"\r\n' "$(winpath "$work/out.bin")"; } > "$work/decode.nbs"

host="'$env_sh' '$wine_dir' run '$build/nbhost.exe' '$build/ovKitR.nbr'"
hyperfine --warmup 2 --runs "$runs" --export-markdown "$build/bench-base64.md" \
  -n "nbhost start alone (ovGUIDStr)" "$host ovGUIDStr R" \
  -n "ovBase64EncodeFile (nbhost under Wine)" "$host ovBase64EncodeFile '$(winpath "$work/in.bin")' R" \
  -n "base64 -w0 > file" "base64 -w0 '$work/in.bin' > '$work/coreutils.b64'" \
  -n "ovBase64DecodeFile (nbhost under Wine, script)" "$host --script '$(winpath "$work/decode.nbs")'" \
  -n "base64 -d" "base64 -d '$work/in.b64' > '$work/out-coreutils.bin'"
cmp "$work/in.bin" "$work/out.bin"
cmp "$work/in.bin" "$work/out-coreutils.bin"

cmp "$work/in.b64" "$work/coreutils.b64"

# Inside one process, with a host that keeps no copy of the result.
probe="$build/base64_memory_win.exe"
"$env_sh" "$wine_dir" run "$probe" "$build/ovKitR.nbr" encode "$(winpath "$work/in.bin")" "$runs"
"$env_sh" "$wine_dir" run "$probe" "$build/ovKitR.nbr" decode "$(winpath "$work/in.b64")" "$(winpath "$work/out.bin")" "$runs"
cmp "$work/in.bin" "$work/out.bin"
