#!/usr/bin/env bash
# Builds the module and writes the release package into OUTDIR (default build/):
#   ovKitR-VERSION.zip with ovKitR.nbr, the HTML reference, the installation notes and the
#   licence. VERSION is read back from the built file's version resource.
#   tools/package.sh [OUTDIR]
# With OV_PACKAGE_BUILT=1 it packages what build/windows already holds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ "${OV_PACKAGE_BUILT:-0}" != 1 ]; then
  tools/setup.sh
  cmake --preset windows >/dev/null
  cmake --build build/windows -j"${OV_JOBS:-6}" --target ovKitR reference
fi

module=build/windows/ovKitR.nbr
page=build/windows/reference/ovKitR-reference.html
version=$(python3 tools/package_version.py "$module" src/resources/version.h)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir="$stage/ovKitR-$version"
mkdir -p "$dir"
cp "$module" "$dir/ovKitR.nbr"
cp "$page" "$dir/ovKitR-reference.html"
cp LICENSE "$dir/LICENSE.txt"
# The README's installation section, as plain text with Windows line ends.
awk '/^## Installing it in NeoBook/{on=1} on && /^## / && !/^## Installing/{exit} on' README.md \
  | sed 's/$/\r/' > "$dir/INSTALL.txt"
[ -s "$dir/INSTALL.txt" ] || { echo "package: README.md has no installation section" >&2; exit 1; }

zip="$out/ovKitR-$version.zip"
rm -f "$zip"
(cd "$stage" && python3 -m zipfile -c "$zip" "ovKitR-$version")
echo "package: $zip"
python3 -m zipfile -l "$zip"
