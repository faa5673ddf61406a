#!/usr/bin/env bash
# ovLineNumber on text files of SIZE_MB megabytes (100 by default) whose only match is in the
# last line, against grep on the same files, with and without letter case significant.
#   bench/line_number.sh [SIZE_MB] [RUNS]     (after: cmake --preset windows && cmake --build build/windows)
# Four kinds of text (bench/make_lines.py): random short words; the same words in lines of
# 20,000 to 200,000 bytes; the words with a search text whose first and last bytes are among
# the commonest of the text; the words in mixed letter case in lines of 1,000 to 4,000 bytes.
# The action is timed inside one process (line_number_win: the module loaded by a minimal
# host, RUNS calls, no Wine start counted), alternated with reading the file alone the way the
# action reads it; grep by hyperfine as `grep -n -m1 -F` and `grep -n -m1 -i -F`, the any-case
# search text in the other letter case. The mixed corpus also given as a text (the source
# parameter holding the whole file), in-call.
# Then, for the words, whole runs of nbhost.exe under Wine, which carry Wine's start.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
size=${1:-100}
runs=${2:-15}
. "$here/wine-bench.sh"
wine_bench_setup "$root/build/windows" bench-lines
data=$root/build/bench-data
out=$root/build/bench-results
mkdir -p "$data" "$out"
probe="$env_sh $wine_dir run $build/line_number_win.exe $build/ovKitR.nbr"
swap_case() { echo "$1" | tr 'a-zA-Z' 'A-Za-z'; }

table=$out/line_number.txt
printf '%-9s %-14s %-22s %9s %9s %9s %9s %7s %7s %9s %7s\n' text mode "search text" "grep mean" "grep min" \
  "ov median" "ov min" "median" "min" "read med" "/read" > "$table"
for kind in words long frequent mixed; do
  marker=zebra-QUOKKA-42
  [ "$kind" = frequent ] && marker=e-QUOKKA-zebra-42-e
  file=$data/lines-$kind-${size}mb.txt
  [ -f "$file" ] || python3 "$here/make_lines.py" "$file" "$size" "$marker" "$kind"
  lines=$(wc -l < "$file")
  for flag in 1 0; do
    needle=$marker mode=case-sensitive grep_flags="-n -m1 -F"
    if [ "$flag" = 0 ]; then needle=$(swap_case "$marker") mode=any-case grep_flags="-n -m1 -i -F"; fi
    # Both must find the last line.
    [ "$(grep $grep_flags -- "$needle" "$file" | cut -d: -f1)" = "$lines" ] || { echo "grep did not find line $lines" >&2; exit 1; }
    result=$($probe "$(winpath "$file")" "$needle" "$flag" "$runs" | tr -d '\r')
    echo "$kind, $mode: $result"
    echo "$result" | grep -q "line $lines\$" || { echo "ovLineNumber did not find line $lines" >&2; exit 1; }
    ov_median=$(echo "$result" | sed -n 's/^one call:.*median \([0-9.]*\) ms.*/\1/p')
    ov_min=$(echo "$result" | sed -n 's/^one call: fastest \([0-9.]*\) ms.*/\1/p')
    read_median=$(echo "$result" | sed -n 's/^reading alone:.*median \([0-9.]*\) ms.*/\1/p')
    json=$out/grep-$kind-$flag.json
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$json" "grep $grep_flags -- '$needle' '$file'" > /dev/null
    read -r grep_mean grep_min < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.1f %.1f" % (r["mean"]*1000, r["min"]*1000))' "$json")
    printf '%-9s %-14s %-22s %9s %9s %9s %9s %6.2fx %6.2fx %9s %6.2fx\n' "$kind" "$mode" "$needle" "$grep_mean" "$grep_min" \
      "$ov_median" "$ov_min" "$(echo "$ov_median / $grep_mean" | bc -l)" "$(echo "$ov_min / $grep_min" | bc -l)" \
      "$read_median" "$(echo "$ov_median / $read_median" | bc -l)" >> "$table"
  done
done
# The mixed corpus once more, given as a text: the source parameter holds the 100 MB itself.
file=$data/lines-mixed-${size}mb.txt
lines=$(wc -l < "$file")
text_result=$($probe "$(winpath "$file")" zebra-QUOKKA-42 1 "$runs" text | tr -d '\r')
echo "$text_result" | grep -q "line $lines\$" || { echo "ovLineNumber on the text did not find line $lines" >&2; exit 1; }

echo
echo "In-call time in ms of ovLineNumber (median and fastest of $runs calls in one process) against grep"
echo "(mean and fastest of $runs runs); then ovLineNumber / grep, median and fastest; the median of"
echo "reading the file alone in the same process, and ovLineNumber's median over it:"
cat "$table"
echo
echo "The mixed corpus given as a text (case-sensitive), in-call:"
echo "$text_result" | grep '^one call'

# Whole processes: nbhost.exe under Wine carries Wine's start, which grep does not.
file=$data/lines-words-${size}mb.txt
host="$env_sh $wine_dir run $build/nbhost.exe $build/ovKitR.nbr"
hyperfine --warmup 2 --runs "$runs" --export-markdown "$out/line_number_processes.md" \
  -n "grep -n -m1 -F" "grep -n -m1 -F zebra-QUOKKA-42 '$file'" \
  -n "ovLineNumber, case-sensitive (nbhost under Wine)" "$host ovLineNumber '$(winpath "$file")' zebra-QUOKKA-42 1 R" \
  -n "grep -n -m1 -i -F" "grep -n -m1 -i -F ZEBRA-quokka-42 '$file'" \
  -n "ovLineNumber, any case (nbhost under Wine)" "$host ovLineNumber '$(winpath "$file")' ZEBRA-quokka-42 0 R" \
  -n "nbhost start only (tiny text)" "$host ovLineNumber abc b 1 R" > /dev/null
cat "$out/line_number_processes.md"
