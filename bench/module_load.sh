#!/usr/bin/env bash
# Loading the module as the host does at a publication's start (LoadLibrary, identity, the
# three registrations, one ovStartsStr) against the same on an empty library built by the same
# compiler with the same options, in alternated pairs inside one process under Wine
# (module_load_win): once with the libraries an authoring host has loaded already, once in a
# bare process. Copies of both files, so that no other load shares them.
#   bench/module_load.sh [BUILD_DIR] [RUNS]     (after: cmake --preset windows && cmake --build build/windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-200}
. "$here/wine-bench.sh"
wine_bench_setup "${1:-$here/../build/windows}" bench-module-load
cp "$build/ovKitR.nbr" "$work/ovKitR-copy.nbr"
cp "$build/empty_plugin.nbr" "$work/empty-copy.nbr"
echo "nproc $(nproc), load average $(cut -d' ' -f1-3 /proc/loadavg)"
for libs in host bare; do
  "$env_sh" "$wine_dir" run "$build/module_load_win.exe" "$(winpath "$work/ovKitR-copy.nbr")" \
    "$(winpath "$work/empty-copy.nbr")" "$runs" "$libs" | { [ "$libs" = host ] && cat || tail -n +2; }
done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
