#!/usr/bin/env bash
# Converts a generated folder of at least 100 MB in each boundary format
# (1:200,000 ".sby", 1:25,000 ".mby", JMC ".dat") with grivlet-cli and, side by
# side, copies the same input bytes with cat (into a file of the output folder,
# and to /dev/null). The converter writes several times the input volume (the
# points of every line once more in each polygon, binary doubles for decimal
# text), so a third baseline cats the output it wrote into a file. Prints the
# times, the ratios and the converter's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/boundary_gen"
cli="$GRIVLET_BUILD/grivlet-cli"
[ -x "$gen" ] || cmake --build "$GRIVLET_BUILD" --target boundary_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
mb=${MEGABYTES:-100}
base=bench/out/boundary
mkdir -p "$base"

# seconds and peak resident kilobytes of a command, from /usr/bin/time
measure() {
  local log=$base/time.txt
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null 2>&1 || true
  cat "$log"
}

printf '%-7s %7s %7s %9s %8s %8s %8s %9s %9s %9s %8s\n' id in-MB out-MB convert-s cat-in-s cat-null cat-out ratio/in ratio/null ratio/out peak-MB
for id in 200000 25000 jmc; do
  in=$base/in-$id
  out=$base/out-$id
  if [ ! -d "$in" ] || [ "$(du -sm "$in" | cut -f1)" -lt "$mb" ]; then
    rm -rf "$in"
    "$gen" "$id" "$in" "$mb" >/dev/null
  fi
  rm -rf "$out"; mkdir -p "$out"
  size=$(du -sb "$in" | cut -f1)
  cat "$in"/* >/dev/null  # warm the page cache for both sides
  read -r tc mc < <(measure "$cli" convert "$id" "$in" "$out" --quiet)
  read -r tf _ < <(measure sh -c 'cat "$1"/* > "$2"/copy.bin' sh "$in" "$out")
  read -r tn _ < <(measure sh -c 'cat "$1"/* > /dev/null' sh "$in")
  rm -f "$out/copy.bin"
  outsize=$(du -sb "$out" | cut -f1)
  read -r to _ < <(measure sh -c 'cat "$1"/*.* > "$1"/copy.bin' sh "$out")
  rm -f "$out/copy.bin"
  awk -v id="$id" -v size="$size" -v osize="$outsize" -v tc="$tc" -v tf="$tf" -v tn="$tn" -v to="$to" \
      -v mc="$mc" 'function r(a, b) { return a / (b > 0 ? b : 0.01) } BEGIN {
    printf "%-7s %7.1f %7.1f %9s %8s %8s %8s %8.1fx %8.1fx %8.1fx %8.1f\n", id, size / 1e6, osize / 1e6,
      tc, tf, tn, to, r(tc, tf), r(tc, tn), r(tc, to), mc / 1024 }'
  [ -f "$out/errorlog.txt" ] && { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }
done
