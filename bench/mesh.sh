#!/usr/bin/env bash
# Mesh conversions with grivlet-cli, side by side with baselines in one run:
#  1. one full 250 m sheet (320 x 320 values, 102,400 points) and sixteen of
#     them, to a point shapefile, against cat of the same input bytes;
#  2. a mosaic of 4 x 4 sheets of the 5 m mesh to one ASCII grid, against cat of
#     the input bytes and against GDAL writing the same grid from the same
#     values (gdal_translate of a float raster to AAIGrid);
#  3. the peak memory of mosaics of 4 x 4, 4 x 8 and 8 x 4 sheets: the grid is
#     written band by band (one band read while the one before is written), so
#     the peak follows the width of a band (one row of sheets), not the number
#     of sheets.
# Times are the best of RUNS runs (default 11: the machine is shared and short
# runs vary), in milliseconds, each conversion into an
# empty output folder (as a user converts; overwriting earlier output makes the
# file system flush the replaced files first); peak memory from /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/mesh_bench_gen"
cli="$GRIVLET_BUILD/grivlet-cli"
[ -x "$gen" ] || cmake --build "$GRIVLET_BUILD" --target mesh_bench_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
base=bench/out/mesh
mkdir -p "$base"
tmp=$base/time.txt

best_ms() {  # best wall time of RUNS runs, milliseconds; FRESH=<folder> empties it before each
  local best=
  for _ in $(seq "${RUNS:-11}"); do
    local s e t
    if [ -n "${FRESH:-}" ]; then rm -rf "$FRESH"; mkdir -p "$FRESH"; fi
    s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N)
    t=$(( (e - s) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}
peak_mb() {  # peak resident memory, MB
  /usr/bin/time -f '%M' -o "$tmp" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' "$tmp"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / (b > 0 ? b : 0.01) }'; }
mb() { du -sb "$@" | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'; }

# ---- 250 m points ----------------------------------------------------------------------
printf '%-22s %7s %8s %8s %9s %8s\n' "250 m to points" in-MB conv-ms cat-ms conv/cat peak-MB
for n in 1 16; do
  in=$base/250m-$n; out=$base/250m-$n-out
  [ -d "$in" ] || "$gen" 250m "$in" "$n"
  rm -rf "$out"; mkdir -p "$out"
  cat "$in"/* >/dev/null
  tc=$(FRESH=$out best_ms "$cli" convert 250m "$in" "$out" --quiet)
  tk=$(best_ms sh -c 'cat "$1"/* >/dev/null' sh "$in")
  printf '%-22s %7s %8s %8s %9s %8s\n' "$n sheet(s)" "$(mb "$in")" "$tc" "$tk" "$(ratio "$tc" "$tk")" \
    "$(peak_mb "$cli" convert 250m "$in" "$out" --quiet)"
  [ ! -f "$out/errorlog.txt" ] || { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }
done

# ---- 5 m mosaic to an ASCII grid -----------------------------------------------------------
echo
in=$base/5m-4x4; out=$base/5m-4x4-out
[ -d "$in" ] || "$gen" 5m "$in" 4 4
rm -rf "$out"; mkdir -p "$out"
cat "$in"/DATA/* "$in.flt" >/dev/null
tc=$(FRESH=$out best_ms "$cli" convert 5m "$in" "$out" --set output=grid --quiet)
tk=$(best_ms sh -c 'cat "$1"/DATA/* >/dev/null' sh "$in")
printf '%-22s %7s %8s %8s %9s %8s\n' "5 m mosaic to grid" in-MB conv-ms cat-ms conv/cat peak-MB
printf '%-22s %7s %8s %8s %9s %8s\n' "4 x 4 sheets" "$(mb "$in"/DATA)" "$tc" "$tk" "$(ratio "$tc" "$tk")" \
  "$(peak_mb "$cli" convert 5m "$in" "$out" --set output=grid --quiet)"
if command -v gdal_translate >/dev/null; then
  tg=$(FRESH=$base/gdal best_ms gdal_translate -q -of AAIGrid -co DECIMAL_PRECISION=1 "$in.flt" "$base/gdal/gdal.asc")
  printf '%-22s %7s %8s %8s %9s %8s\n' "GDAL, same grid" "$(mb "$in.flt")" "$tg" "" \
    "$(ratio "$tg" "$tc") of ours" "$(peak_mb gdal_translate -q -of AAIGrid -co DECIMAL_PRECISION=1 "$in.flt" "$base/gdal/gdal.asc")"
  printf '  grid sizes: ours %s MB, GDAL %s MB\n' "$(mb "$out"/mesh.asc)" "$(mb "$base/gdal/gdal.asc")"
else
  echo "  gdal_translate not installed: no GDAL comparison"
fi
[ ! -f "$out/errorlog.txt" ] || { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }

# ---- peak memory against the mosaic's shape ---------------------------------------------------
echo
printf '%-22s %7s %9s %8s\n' "mosaic shape" sheets band-MB peak-MB
for shape in "4 4" "4 8" "8 4"; do
  set -- $shape
  in=$base/5m-${1}x${2}; out=$in-out
  [ -d "$in" ] || "$gen" 5m "$in" "$1" "$2"
  rm -rf "$out"; mkdir -p "$out"
  band=$(awk -v w="$1" 'BEGIN { printf "%.1f", w * 400 * 300 * 4 / 1048576 }')
  printf '%-22s %7s %9s %8s\n' "$1 wide x $2 tall" "$(( $1 * $2 ))" "$band" \
    "$(peak_mb "$cli" convert 5m "$in" "$out" --set output=grid --quiet)"
done
