#!/usr/bin/env bash
# GeoPackage output against the way a user gets one without it: grivlet-cli
# converting a generated boundary folder (1:25,000 ".mby", 1:200,000 ".sby")
# with --format gpkg, side by side with grivlet-cli writing shapefiles
# followed by GDAL's ogr2ogr turning those shapefiles into one GeoPackage
# (-nlt PROMOTE_TO_MULTI, as our polygon layers are). RUNS rounds (default 3),
# interleaved; the best wall and CPU (user + system) times count. Prints the
# times, the ratio (target: gpkg no slower than shape + ogr2ogr, ratio <= 1)
# and the peak memory of each side.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/boundary_gen"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}
cmake --build "$GRIVLET_BUILD" --target boundary_gen >/dev/null  # the timer is in it too
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
command -v ogr2ogr >/dev/null || { echo "gpkg: ogr2ogr not found (gdal-bin)"; exit 1; }
mb=${MEGABYTES:-50}
runs=${RUNS:-3}
base=bench/out/gpkg
mkdir -p "$base"

measure() { "$gen" measure "$@" || true; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

printf '%-7s %6s %8s | %-13s %-13s | %-9s %-9s | %8s %8s\n' id in-MB features "gpkg" "shape+ogr2ogr" \
  "ratio" "ratio" "peak-MB" "peak-MB"
printf '%-7s %6s %8s | %-13s %-13s | %-9s %-9s | %8s %8s\n' "" "" "" "wall   cpu" "wall   cpu" "wall" "cpu" \
  "gpkg" "shape+o"
for id in 25000 200000; do
  in=$base/in-$id
  if [ ! -d "$in" ] || [ "$(du -sb "$in" | cut -f1)" -lt $((mb * 1000000)) ]; then
    rm -rf "$in"
    "$gen" "$id" "$in" "$mb" >/dev/null
  fi
  size=$(du -sb "$in" | cut -f1)
  cat "$in"/* >/dev/null
  tg= cg= ts= cs= pg=0 ps=0
  for _ in $(seq "$runs"); do
    rm -rf "$base/g" "$base/s"; mkdir -p "$base/g" "$base/s"
    read -r w c m < <(measure "$cli" convert "$id" "$in" "$base/g" --quiet --format gpkg)
    tg=$(least "$tg" "$w"); cg=$(least "$cg" "$c"); [ "$m" -gt "$pg" ] && pg=$m
    read -r w c m < <(measure sh -c '"$1" convert "$2" "$3" "$4" --quiet &&
        ogr2ogr -f GPKG -nlt PROMOTE_TO_MULTI "$4/all.gpkg" "$4"' sh "$cli" "$id" "$in" "$base/s")
    ts=$(least "$ts" "$w"); cs=$(least "$cs" "$c"); [ "$m" -gt "$ps" ] && ps=$m
  done
  features=$(ogrinfo -ro -so -al "$base/g/$id.gpkg" | awk '/^Feature Count:/ { n += $3 } END { print n + 0 }')
  awk -v id="$id" -v size="$size" -v n="$features" -v tg="$tg" -v cg="$cg" -v ts="$ts" -v cs="$cs" \
      -v pg="$pg" -v ps="$ps" '
    function r(a, b) { return a / (b > 0 ? b : 0.001) }
    BEGIN {
      printf "%-7s %6.1f %8d | %6.2f %6.2f %6.2f %6.2f | %8.2fx %8.2fx | %8.1f %8.1f\n",
        id, size / 1e6, n, tg, cg, ts, cs, r(tg, ts), r(cg, cs), pg / 1024, ps / 1024 }'
done
echo "(seconds, best of $runs interleaved rounds; cpu = user + system; ratio = gpkg / (shape + ogr2ogr))"
