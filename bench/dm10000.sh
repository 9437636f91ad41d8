#!/usr/bin/env bash
# grivlet-cli converting a generated 1:10,000 folder (200 sheets, about 100 MB)
# against cat of the same input bytes, measured side by side in one run: cat
# into a file on the same disk (beside the converter's output) and cat to
# /dev/null. RUNS rounds (default 3), the three commands interleaved in each;
# the best wall and CPU (user + system) times count. Prints the times, the
# ratios to both baselines (target: within 4x of cat) and the peak memory.
#
# Note on the baselines: GNU cat copies file to file with copy_file_range, so
# "cat > file" moves the bytes inside the kernel and never through a user
# buffer; "cat > /dev/null" only reads. The converter also writes about twice
# the input volume (binary doubles for the decimal text).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
helper="$GRIVLET_BUILD/bench/bench_dm10000"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}  # GRIVLET_CLI: another build to compare
cmake --build "$GRIVLET_BUILD" --target bench_dm10000 >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
sheets=${SHEETS:-200}
kb=${KB_PER_SHEET:-512}
data=bench/out/dm10000/in-$sheets-$kb
out=bench/out/dm10000/out
copy=bench/out/dm10000/copy
if [ ! -d "$data" ]; then
  rm -rf bench/out/dm10000
  "$helper" gen "$data" "$sheets" "$kb"
fi
bytes=$(cat "$data"/* | wc -c)
echo "input: $sheets sheets, $bytes bytes"
cat "$data"/* > /dev/null  # every run starts from a warm page cache

runs=${RUNS:-3}
best_cat=""; best_null=""; best_cli=""; cpu_cat=""; cpu_null=""; cpu_cli=""; peak=0
least() { awk -v a="$1" -v b="$2" 'BEGIN{print (a=="" || b<a) ? b : a}'; }
for i in $(seq "$runs"); do
  rm -f "$copy"; rm -rf "$out"
  read -r t_cat c_cat _ < <("$helper" measure /bin/sh -c "cat \"$data\"/* > \"$copy\"")
  read -r t_null c_null _ < <("$helper" measure /bin/sh -c "cat \"$data\"/* > /dev/null")
  read -r t_cli c_cli rss < <("$helper" measure "$cli" convert 10000 "$data" "$out" --quiet)
  best_cat=$(least "$best_cat" "$t_cat"); cpu_cat=$(least "$cpu_cat" "$c_cat")
  best_null=$(least "$best_null" "$t_null"); cpu_null=$(least "$cpu_null" "$c_null")
  best_cli=$(least "$best_cli" "$t_cli"); cpu_cli=$(least "$cpu_cli" "$c_cli")
  [ "$rss" -gt "$peak" ] && peak=$rss
done
outbytes=$(cat "$out"/* | wc -c)
echo "output: $(ls "$out" | wc -l) files, $outbytes bytes"
awk -v c="$best_cat" -v n="$best_null" -v g="$best_cli" -v cc="$cpu_cat" -v cn="$cpu_null" -v cg="$cpu_cli" \
    -v b="$bytes" -v p="$peak" -v runs="$runs" '
  function r(a, b) { return a / (b > 0 ? b : 0.001) }
  BEGIN {
  printf "cat > file (same disk):   %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", c, cc, b/c/1e6;
  printf "cat > /dev/null:          %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", n, cn, b/n/1e6;
  printf "grivlet-cli convert:      %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", g, cg, b/g/1e6;
  printf "ratio to cat > file:      %7.2f wall  %7.2f cpu  (target <= 4)\n", r(g, c), r(cg, cc);
  printf "ratio to cat > /dev/null: %7.2f wall  %7.2f cpu\n", r(g, n), r(cg, cn);
  printf "peak memory grivlet-cli:  %7.1f MB\n", p/1024;
  printf "(best of %d interleaved rounds; cpu = user + system)\n", runs;
}'
rm -f "$copy"
