#!/usr/bin/env bash
# ovLineNumber on a 100 MB text file whose only match is in its last line, run by nbhost.exe
# under Wine, against grep on the same file; with and without case sensitivity.
#   bench/line_number.sh [SIZE_MB]     (after: cmake --preset windows && cmake --build build/windows)
# Also times nbhost.exe on a tiny text: the cost of starting a Wine process, which every
# ovLineNumber run carries and grep does not.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows
size=${1:-100}
data=$root/build/bench-data
mkdir -p "$data"
file=$data/lines-${size}mb.txt
marker=zebra-QUOKKA-42
[ -f "$file" ] || python3 "$root/bench/make_lines.py" "$file" "$size" "$marker"
winfile="Z:$(echo "$file" | tr / '\\')"
env="$root/tests/win/wine-env.sh $build/wine"
$env setup
host="$env run $build/nbhost.exe $build/ovKitR.nbr"

# Sanity: both find the last line.
lines=$(wc -l < "$file")
$host ovLineNumber "$winfile" "$marker" 1 R | grep -q "R = $lines" || { echo "ovLineNumber did not find line $lines" >&2; exit 1; }
$host ovLineNumber "$winfile" "Zebra-Quokka-42" 0 R | grep -q "R = $lines" || { echo "ovLineNumber (any case) did not find line $lines" >&2; exit 1; }

out=$root/build/bench-results
mkdir -p "$out"
hyperfine --warmup 2 --runs 15 --export-markdown "$out/line_number.md" \
  -n "grep -n -m1 -F" "grep -n -m1 -F '$marker' '$file'" \
  -n "ovLineNumber, case-sensitive" "$host ovLineNumber '$winfile' '$marker' 1 R" \
  -n "grep -n -m1 -i -F" "grep -n -m1 -i -F 'Zebra-Quokka-42' '$file'" \
  -n "ovLineNumber, any case" "$host ovLineNumber '$winfile' 'Zebra-Quokka-42' 0 R" \
  -n "nbhost start only (tiny text)" "$host ovLineNumber abc b 1 R"
cat "$out/line_number.md"

# The search alone, without the Wine start: one host process running the action 1 and 11
# times; the difference over 10 is the time of one search.
for flag in 1 0; do
  needle=$marker; [ $flag = 0 ] && needle=Zebra-Quokka-42
  for n in 1 11; do
    s=$data/search-$flag-$n.nbs
    : > "$s"
    for _ in $(seq $n); do echo "ovLineNumber \"$winfile\" \"$needle\" \"$flag\" \"[R]\"" >> "$s"; done
  done
done
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
hyperfine --warmup 1 --runs 8 --export-markdown "$out/line_number_in_process.md" \
  -n "1 search, case-sensitive" "$host --script '$(winpath "$data/search-1-1.nbs")'" \
  -n "11 searches, case-sensitive" "$host --script '$(winpath "$data/search-1-11.nbs")'" \
  -n "1 search, any case" "$host --script '$(winpath "$data/search-0-1.nbs")'" \
  -n "11 searches, any case" "$host --script '$(winpath "$data/search-0-11.nbs")'"
cat "$out/line_number_in_process.md"
