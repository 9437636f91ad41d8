#!/usr/bin/env bash
# Converts a generated sheet of the 1:25,000 spatial data framework, JPGIS
# edition (one XML file of at least 60 MB, MEGABYTES= to change) with
# grivlet-cli and, side by side in the same rounds, parses the same file with
# libxml2's own `xmllint --noout` (a full parse into a tree, nothing written).
# Each command runs RUNS times (default 3), the rounds interleaved; the best
# wall and CPU (user + system) times count. Prints the times, the ratio of the
# conversion to xmllint, and the peak memory of both against the file size.
# Targets: the conversion within 2x of xmllint, its peak memory below 3x the
# file size.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/sdf25k_gen"
timer="$GRIVLET_BUILD/bench/boundary_gen"  # its "measure" runs and times a command
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}  # GRIVLET_CLI: another build to compare
cmake --build "$GRIVLET_BUILD" --target sdf25k_gen boundary_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
command -v xmllint >/dev/null || { echo "xmllint is missing (Debian libxml2-utils)"; exit 1; }
mb=${MEGABYTES:-60}
runs=${RUNS:-3}
base=bench/out/sdf25k
in=$base/in
out=$base/out
xml=$in/sdf25k_bench.xml
if [ ! -f "$xml" ] || [ "$(stat -c %s "$xml")" -lt $((mb * 1000000)) ]; then
  rm -rf "$in"
  "$gen" "$in" "$mb" >/dev/null
fi
size=$(stat -c %s "$xml")
cat "$xml" >/dev/null  # warm the page cache for both sides

measure() { "$timer" measure "$@" || true; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
most() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 > a + 0) ? b : a }'; }

tc= cc= tx= cx= pc=0 px=0
for _ in $(seq "$runs"); do
  rm -rf "$out"; mkdir -p "$out"
  read -r w c m < <(measure "$cli" convert 25000b "$in" "$out" --quiet)
  tc=$(least "$tc" "$w"); cc=$(least "$cc" "$c"); pc=$(most "$pc" "$m")
  read -r w c m < <(measure xmllint --noout "$xml")
  tx=$(least "$tx" "$w"); cx=$(least "$cx" "$c"); px=$(most "$px" "$m")
done
outsize=$(du -sb "$out" | cut -f1)
awk -v size="$size" -v osize="$outsize" -v tc="$tc" -v cc="$cc" -v tx="$tx" -v cx="$cx" \
    -v pc="$pc" -v px="$px" '
  function r(a, b) { return a / (b > 0 ? b : 0.001) }
  BEGIN {
    printf "input %.1f MB, output %.1f MB\n", size / 1e6, osize / 1e6
    printf "%-22s %8s %8s %10s %12s\n", "", "wall s", "cpu s", "peak MB", "peak / file"
    printf "%-22s %8.3f %8.3f %10.1f %11.2fx\n", "grivlet-cli convert", tc, cc, pc / 1024, pc * 1024 / size
    printf "%-22s %8.3f %8.3f %10.1f %11.2fx\n", "xmllint --noout", tx, cx, px / 1024, px * 1024 / size
    printf "convert / xmllint: wall %.2fx, cpu %.2fx (target: within 2x)\n", r(tc, tx), r(cc, cx)
    printf "convert peak memory: %.2fx the file size (target: below 3x)\n", pc * 1024 / size }'
[ -f "$out/errorlog.txt" ] && { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }
echo "(best of $runs interleaved rounds; cpu = user + system)"
