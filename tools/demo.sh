#!/usr/bin/env bash
# Builds ovKitR.nbr and shows it in the stand-in host: identity, catalogue, a short script.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset windows >/dev/null
cmake --build build/windows --target ovKitR nbhost -j"$(nproc)"
run=(tests/win/wine-env.sh build/windows/wine)
"${run[@]}" setup
trap '"${run[@]}" cleanup' EXIT
echo "== ovKitR.nbr in the stand-in host"
"${run[@]}" run build/windows/nbhost.exe build/windows/ovKitR.nbr
echo
echo "== demo script (tools/demo.nbs)"
"${run[@]}" run build/windows/nbhost.exe build/windows/ovKitR.nbr --script tools/demo.nbs
