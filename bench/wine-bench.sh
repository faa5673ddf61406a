# Sourced by the benchmark scripts that run the stand-in host under Wine:
#   wine_bench_setup BUILD_DIR WORK_NAME
# sets env_sh, wine_dir, build (absolute) and work (a scratch folder below the build tree,
# removed at exit), makes the Wine prefix and display ready, and defines winpath PATH (the
# Windows form Z:\... of a Linux path).
wine_bench_setup() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  build=$(cd "$1" && pwd)
  env_sh="$here/../tests/win/wine-env.sh"
  wine_dir="$build/wine"
  work="$build/$2"
  mkdir -p "$work"
  "$env_sh" "$wine_dir" setup
  trap '"$env_sh" "$wine_dir" cleanup; rm -rf "$work"' EXIT
}

winpath() { echo "Z:${1//\//\\}"; }
