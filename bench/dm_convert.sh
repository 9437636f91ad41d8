#!/usr/bin/env bash
# A generated DM folder (default 4 sheets x 28 MB, over 100 MB) converted by
# grivlet-cli (scan + every item), against cat of the same files measured in
# the same run. Prints times, the throughput ratio and the peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/bench_dm_gen"
cli="$GRIVLET_BUILD/grivlet-cli"
[ -x "$gen" ] || cmake --build "$GRIVLET_BUILD" --target bench_dm_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null

sheets=${SHEETS:-4}
mb=${MB_PER_SHEET:-28}
in=bench/out/dm/in-$sheets-$mb
out=bench/out/dm/out
if [ ! -d "$in" ]; then
  rm -rf bench/out/dm
  "$gen" "$in" "$sheets" "$mb"
fi
bytes=$(cat "$in"/* | wc -c)

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc -l; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
cat "$in"/* >/dev/null  # warm the page cache for all three

# RUNS rounds (default 5; the machine is shared and runs vary), each: cat
# reading the files, cat copying them into a file (the same bytes read and
# written, as a converter must at least do), and the conversion into an empty
# folder. The best time of each counts.
c= w= g=
for _ in $(seq "${RUNS:-5}"); do
  t=$(now); cat "$in"/* >/dev/null; c=$(least "$c" "$(since "$t")")
  rm -rf "$out"; mkdir -p "$out"
  t=$(now); cat "$in"/* >"$out/copy.dm"; w=$(least "$w" "$(since "$t")")
  rm -rf "$out"; mkdir -p "$out"
  t=$(now); "$cli" convert dm "$in" "$out" --quiet || true; g=$(least "$g" "$(since "$t")")
done
rm -rf "$out"; mkdir -p "$out"
/usr/bin/time -v -o bench/out/dm/time.txt "$cli" convert dm "$in" "$out" --quiet || true
rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' bench/out/dm/time.txt)
cpu=$(awk -F: '/User time|System time/ {s += $2} END {print s}' bench/out/dm/time.txt)
outbytes=$(cat "$out"/* | wc -c)

awk -v b="$bytes" -v o="$outbytes" -v c="$c" -v w="$w" -v g="$g" -v cpu="$cpu" -v rss="$rss" -v folder="$in" 'BEGIN {
  printf "input                  %.1f MB in %s\n", b / 1048576, folder
  printf "output                 %.1f MB (every item of every sheet)\n", o / 1048576
  printf "cat > /dev/null        %.3f s  %6.0f MB/s\n", c, b / 1048576 / c
  printf "cat > file             %.3f s  %6.0f MB/s\n", w, b / 1048576 / w
  printf "grivlet-cli convert    %.3f s  %6.0f MB/s  (%.3f s CPU in a separate run)\n", g, b / 1048576 / g, cpu
  printf "ratio to cat > file    %.2f x (target: within 4x)\n", g / w
  printf "ratio to cat > null    %.2f x\n", g / c
  printf "peak memory            %.1f MB\n", rss / 1024
  printf "(best of each over the rounds)\n"
}'
