#!/usr/bin/env bash
# Converts a generated 2500a-style file of at least 50 MB (MEGABYTES) with
# grivlet-cli and, in the same interleaved rounds, parses it with
# "xmllint --noout". Each command runs RUNS times (default 3); the best wall
# and CPU (user + system) times count. Prints the times, the ratio of the
# conversion to xmllint (target: within 2x), the converter's peak memory and
# the size of the largest feature (the memory should follow it, not the file).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/dm2500a_gen"
timer="$GRIVLET_BUILD/bench/boundary_gen"  # its "measure" times a command
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}
cmake --build "$GRIVLET_BUILD" --target dm2500a_gen boundary_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
mb=${MEGABYTES:-50}
runs=${RUNS:-3}
base=bench/out/dm2500a
in=$base/in
out=$base/out
mkdir -p "$in"
if [ ! -f "$in/big.xml" ] || [ "$(stat -c %s "$in/big.xml")" -lt $((mb * 1000000)) ]; then
  "$gen" "$in/big.xml" "$mb" > "$base/gen.txt"
fi
read -r size largest lines areas < "$base/gen.txt"
cat "$in/big.xml" >/dev/null  # warm the page cache for both sides
measure() { "$timer" measure "$@" || true; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
tc= cc= tx= cx= peak=0 xpeak=0
for _ in $(seq "$runs"); do
  rm -rf "$out"; mkdir -p "$out"
  read -r w c m < <(measure "$cli" convert 2500a "$in" "$out" --quiet)
  tc=$(least "$tc" "$w"); cc=$(least "$cc" "$c"); [ "$m" -gt "$peak" ] && peak=$m
  read -r w c m < <(measure xmllint --noout "$in/big.xml")
  tx=$(least "$tx" "$w"); cx=$(least "$cx" "$c"); [ "$m" -gt "$xpeak" ] && xpeak=$m
done
awk -v size="$size" -v largest="$largest" -v lines="$lines" -v areas="$areas" -v tc="$tc" -v cc="$cc" \
    -v tx="$tx" -v cx="$cx" -v peak="$peak" -v xpeak="$xpeak" '
  function r(a, b) { return a / (b > 0 ? b : 0.001) }
  BEGIN {
    printf "input %.1f MB (%d boundary lines, %d areas), largest feature %d bytes\n", size / 1e6, lines, areas, largest
    printf "convert       wall %6.3f s  cpu %6.3f s  peak %7.1f MB\n", tc, cc, peak / 1024
    printf "xmllint       wall %6.3f s  cpu %6.3f s  peak %7.1f MB\n", tx, cx, xpeak / 1024
    printf "convert / xmllint: wall %.2fx  cpu %.2fx (target within 2x)\n", r(tc, tx), r(cc, cx) }'
[ -f "$out/errorlog.txt" ] && { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }
echo "(seconds, best of $runs interleaved rounds; cpu = user + system)"
