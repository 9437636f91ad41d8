#!/usr/bin/env bash
# grivlet-cli converting a generated 1:2,500 folder (25 sheets, about 105 MB of
# record files, 20 building images of 6 MB) against cat of the same input
# bytes, measured side by side in one run: the record layers (1 to 22) against
# cat of the record files, with --jobs 1, --jobs 2 and one job per core (the
# default), each with the .qix index and with --no-index; the image layer
# (23) against cat of the images; cat writes into a file on the same disk.
# RUNS rounds (default 3), the commands interleaved in each; the best wall
# and CPU (user + system) times count. Prints the times, the ratios (target:
# within 4x of cat for the record files) and the peak memory of each (target:
# below 64 MB).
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
most() { [ "$2" -gt "$1" ] && echo "$2" || echo "$1"; }
# The record-layer variants: name and extra options.
# The default, one job per core, too where there are more than two.
variants=("jobs 1" "jobs 2" "jobs 1 --no-index" "jobs 2 --no-index")
cores=$(nproc)
[ "$cores" -gt 2 ] && variants+=("jobs $cores" "jobs $cores --no-index")
declare -A wall cpu peak
bc=""; cc=""; bic=""; cic=""; big=""; cig=""; ipeak=0
for i in $(seq "$runs"); do
  rm -f "$copy"
  read -r t c _ < <("$measure" measure /bin/sh -c "find \"$data\" -type f ! -name '*.IMG' -print0 | sort -z | xargs -0 cat > \"$copy\"")
  bc=$(least "$bc" "$t"); cc=$(least "$cc" "$c")
  rm -f "$copy"
  for v in "${variants[@]}"; do
    rm -rf "$out"
    # shellcheck disable=SC2086
    read -r t c rss < <("$measure" measure "$cli" convert 2500 "$data" "$out" --quiet "${layers[@]}" --$v)
    wall[$v]=$(least "${wall[$v]:-}" "$t"); cpu[$v]=$(least "${cpu[$v]:-}" "$c"); peak[$v]=$(most "${peak[$v]:-0}" "$rss")
  done
  rm -rf "$out"
  read -r t c _ < <("$measure" measure /bin/sh -c "find \"$data\" -type f -name '*.IMG' -print0 | sort -z | xargs -0 cat > \"$copy\"")
  bic=$(least "$bic" "$t"); cic=$(least "$cic" "$c")
  read -r t c rss < <("$measure" measure "$cli" convert 2500 "$data" "$out" --quiet --layer 23)
  big=$(least "$big" "$t"); cig=$(least "$cig" "$c"); ipeak=$(most "$ipeak" "$rss")
done
echo "image output: $(ls "$out" | grep -c '\.TIF$') TIFF files, $(cat "$out"/*.TIF | wc -c) bytes"
r() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 0.001) }'; }
printf 'record files: %-22s %7.3f s wall %7.3f s cpu  %8.1f MB/s\n' "cat > file" "$bc" "$cc" \
  "$(awk -v b="$rbytes" -v t="$bc" 'BEGIN { print b / t / 1e6 }')"
for v in "${variants[@]}"; do
  printf 'record files: %-22s %7.3f s wall %7.3f s cpu  ratio %5s wall %5s cpu  peak %6.1f MB\n' "--$v" \
    "${wall[$v]}" "${cpu[$v]}" "$(r "${wall[$v]}" "$bc")" "$(r "${cpu[$v]}" "$cc")" \
    "$(awk -v p="${peak[$v]}" 'BEGIN { print p / 1024 }')"
done
echo "(record-file targets: ratio <= 4 to cat, peak < 64 MB)"
printf 'images:       %-22s %7.3f s wall %7.3f s cpu\n' "cat > file" "$bic" "$cic"
printf 'images:       %-22s %7.3f s wall %7.3f s cpu  ratio %5s wall %5s cpu  peak %6.1f MB\n' "grivlet-cli" \
  "$big" "$cig" "$(r "$big" "$bic")" "$(r "$cig" "$cic")" "$(awk -v p="$ipeak" 'BEGIN { print p / 1024 }')"
echo "(best of $runs interleaved rounds; cpu = user + system)"
rm -f "$copy"
