#!/usr/bin/env bash
# ovLineNumber on text files of SIZE_MB megabytes (100 by default), each searched for needles
# that stand only in its last lines, against grep on the same files, with and without letter
# case significant; RUNS rounds (15 by default) of each.
#   bench/line_number.sh [SIZE_MB] [RUNS]     (after: cmake --preset windows && cmake --build build/windows)
# The kinds of text and their needles are those of bench/make_lines.py: random short words;
# the words in long lines; the words with a needle whose first and last bytes are among the
# text's commonest; the words in mixed letter case; the words with every letter in a random
# case; UTF-8 Japanese; Base64; hex dump lines; DNA-like lines; lines of 1 to 5 bytes; one line
# without a break. The action is timed inside one process (line_number_win: the module loaded
# by a minimal host, no Wine start counted), each call followed by reading the file alone the
# way the action reads it, and each call and grep run in turns (bench/line_number.py); every
# answer is checked against grep's line. OV_BENCH_KINDS="caps dna" runs only those kinds.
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

echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
table=$out/line_number.txt
python3 "$here/line_number.py" "$env_sh $wine_dir run $build/line_number_win.exe $build/ovKitR.nbr" "$data" "$size" "$runs" "$table"
echo
echo "In-call time of ovLineNumber (median of $runs calls in one process), grep's time (median of"
echo "$runs runs, in turns with the calls), reading the file alone (median), and the medians of"
echo "ovLineNumber over grep and over reading alone, call by call; load average $(cut -d' ' -f1-3 /proc/loadavg):"
cat "$table"

# Whole processes: nbhost.exe under Wine carries Wine's start, which grep does not.
if [[ " ${OV_BENCH_KINDS:-words} " == *" words "* ]]; then
  file=$data/lines-words-${size}mb.txt
  host="$env_sh $wine_dir run $build/nbhost.exe $build/ovKitR.nbr"
  hyperfine --warmup 2 --runs "$runs" --export-markdown "$out/line_number_processes.md" \
    -n "grep -n -m1 -F" "grep -n -m1 -F zebra-QUOKKA-42 '$file'" \
    -n "ovLineNumber, case-sensitive (nbhost under Wine)" "$host ovLineNumber '$(winpath "$file")' zebra-QUOKKA-42 1 R" \
    -n "grep -n -m1 -i -F" "grep -n -m1 -i -F ZEBRA-quokka-42 '$file'" \
    -n "ovLineNumber, any case (nbhost under Wine)" "$host ovLineNumber '$(winpath "$file")' ZEBRA-quokka-42 0 R" \
    -n "nbhost start only (tiny text)" "$host ovLineNumber abc b 1 R" > /dev/null
  cat "$out/line_number_processes.md"
fi
