#!/usr/bin/env bash
# One million points with two fields, written side by side by ShapeWriter, by
# GDAL's shapefile driver (ogr2ogr from a CSV of the same points) and by a plain
# buffered write of the same number of bytes. Prints times, ratios, peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
exe="$GRIVLET_BUILD/bench/bench_shape_writer"
[ -x "$exe" ] || cmake --build "$GRIVLET_BUILD" --target bench_shape_writer >/dev/null
out=bench/out/shape_writer
rm -rf "$out"
mkdir -p "$out"
"$exe" "$out" "${POINTS:-1000000}"
