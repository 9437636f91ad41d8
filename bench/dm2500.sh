#!/usr/bin/env bash
# grivlet-cli converting a generated 1:2,500 folder (25 sheets, about 105 MB of
# record files, 20 building images of 6 MB) against cat of the same input
# bytes, measured side by side in one run: the record layers (1 to 22) against
# cat of the record files, the image layer (23) against cat of the images;
# cat writes into a file on the same disk. RUNS rounds (default 3), the
# commands interleaved in each; the best wall and CPU (user + system) times
# count. Prints the times, the ratios (target: within 4x of cat for the record
# files) and the peak memory (target: below 64 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/bench_dm2500"
measure="$GRIVLET_BUILD/bench/bench_dm10000"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}
cmake --build "$GRIVLET_BUILD" --target bench_dm2500 bench_dm10000 >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
sheets=${SHEETS:-25}
polygons=${POLYGONS:-4000}
images=${IMAGES:-20}
data=bench/out/dm2500/in-$sheets-$polygons-$images
out=bench/out/dm2500/out
copy=bench/out/dm2500/copy
if [ ! -d "$data" ]; then
  rm -rf bench/out/dm2500
  "$gen" gen "$data" "$sheets" "$polygons" "$images"
fi
records() { find "$data" -type f ! -name '*.IMG' -print0 | sort -z; }
pictures() { find "$data" -type f -name '*.IMG' -print0 | sort -z; }
rbytes=$(records | xargs -0 cat | wc -c)
ibytes=$(pictures | xargs -0 cat | wc -c)
echo "input: $sheets sheets, $rbytes bytes of record files, $images images ($ibytes bytes)"
records | xargs -0 cat > /dev/null; pictures | xargs -0 cat > /dev/null  # a warm page cache

layers=()
for n in $(seq 22); do layers+=(--layer "$n"); done
runs=${RUNS:-3}
least() { awk -v a="$1" -v b="$2" 'BEGIN{print (a=="" || b<a) ? b : a}'; }
bc=""; cc=""; bg=""; cg=""; bic=""; cic=""; big=""; cig=""; peak=0
for i in $(seq "$runs"); do
  rm -f "$copy"; rm -rf "$out"
  read -r t c _ < <("$measure" measure /bin/sh -c "find \"$data\" -type f ! -name '*.IMG' -print0 | sort -z | xargs -0 cat > \"$copy\"")
  bc=$(least "$bc" "$t"); cc=$(least "$cc" "$c")
  read -r t c rss < <("$measure" measure "$cli" convert 2500 "$data" "$out" --quiet "${layers[@]}")
  bg=$(least "$bg" "$t"); cg=$(least "$cg" "$c"); [ "$rss" -gt "$peak" ] && peak=$rss
  rm -f "$copy"; rm -rf "$out"
  read -r t c _ < <("$measure" measure /bin/sh -c "find \"$data\" -type f -name '*.IMG' -print0 | sort -z | xargs -0 cat > \"$copy\"")
  bic=$(least "$bic" "$t"); cic=$(least "$cic" "$c")
  read -r t c rss < <("$measure" measure "$cli" convert 2500 "$data" "$out" --quiet --layer 23)
  big=$(least "$big" "$t"); cig=$(least "$cig" "$c"); [ "$rss" -gt "$peak" ] && peak=$rss
done
echo "image output: $(ls "$out" | grep -c '\.TIF$') TIFF files, $(cat "$out"/*.TIF | wc -c) bytes"
awk -v c="$bc" -v cc="$cc" -v g="$bg" -v cg="$cg" -v ic="$bic" -v icc="$cic" -v ig="$big" -v icg="$cig" \
    -v rb="$rbytes" -v ib="$ibytes" -v p="$peak" -v runs="$runs" '
  function r(a, b) { return a / (b > 0 ? b : 0.001) }
  BEGIN {
  printf "record files: cat > file  %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", c, cc, rb/c/1e6;
  printf "record files: grivlet-cli %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", g, cg, rb/g/1e6;
  printf "record files: ratio       %7.2f wall  %7.2f cpu  (target <= 4)\n", r(g, c), r(cg, cc);
  printf "images:       cat > file  %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", ic, icc, ib/ic/1e6;
  printf "images:       grivlet-cli %7.3f s wall %7.3f s cpu  %8.1f MB/s\n", ig, icg, ib/ig/1e6;
  printf "images:       ratio       %7.2f wall  %7.2f cpu\n", r(ig, ic), r(icg, icc);
  printf "peak memory grivlet-cli:  %7.1f MB (target < 64)\n", p/1024;
  printf "(best of %d interleaved rounds; cpu = user + system)\n", runs;
}'
rm -f "$copy"
