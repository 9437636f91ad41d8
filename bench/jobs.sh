#!/usr/bin/env bash
# Each benchmark folder converted with --jobs 1 and --jobs 2 side by side: the
# two runs interleaved in RUNS rounds (default 3), the best wall time of each
# counts. Prints input and output sizes, both wall times, the ratio
# (jobs 1 / jobs 2: how much faster two threads are), the CPU time (user +
# system) and the peak memory of each. The folders are made by the generators of the other benchmarks, at a
# smaller size (MEGABYTES, default 40, per folder) unless they exist already.
# Only the drivers that read sheets in parallel can gain; the others are
# listed to show that they lose nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}
cmake --build "$GRIVLET_BUILD" --target boundary_gen bench_dm10000 mesh_bench_gen bench_dm_gen >/dev/null
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
bin=$GRIVLET_BUILD/bench
mb=${MEGABYTES:-40}
runs=${RUNS:-3}
base=bench/out/jobs
mkdir -p "$base"

# "wall cpu peak-KB" of a command
measure() { "$bin/boundary_gen" measure "$@" || true; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
size_mb() { du -sb "$1" | awk '{ printf "%.1f", $1 / 1e6 }'; }

# id folder generator-command... : made once
folder() {
  local dir=$1; shift
  [ -d "$dir" ] || "$@" >/dev/null
}
folder "$base/10000" "$bin/bench_dm10000" gen "$base/10000" $((mb * 2)) 512
folder "$base/200000" "$bin/boundary_gen" 200000 "$base/200000" "$mb"
folder "$base/25000" "$bin/boundary_gen" 25000 "$base/25000" "$mb"
folder "$base/jmc" "$bin/boundary_gen" jmc "$base/jmc" "$mb"
folder "$base/250m" "$bin/mesh_bench_gen" 250m "$base/250m" 30
folder "$base/5m" "$bin/mesh_bench_gen" 5m "$base/5m" 4 4
folder "$base/dm" "$bin/bench_dm_gen" "$base/dm" 4 "$((mb / 4))"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '%-7s %7s %7s | %8s %8s %6s | %8s %8s | %8s %8s\n' id in-MB out-MB "jobs 1 s" "jobs 2 s" ratio \
  "cpu 1 s" "cpu 2 s" "peak1 MB" "peak2 MB"
for id in 10000 200000 25000 jmc 250m 5m dm; do
  in=$base/$id
  out=$base/out-$id
  cat "$in"/* > /dev/null 2>&1 || true  # a warm page cache for both
  w1=""; w2=""; c1=""; c2=""; p1=0; p2=0
  for _ in $(seq "$runs"); do
    for jobs in 1 2; do
      rm -rf "$out"
      read -r wall cpu peak < <(measure "$cli" convert "$id" "$in" "$out" --quiet --jobs "$jobs")
      if [ "$jobs" = 1 ]; then
        w1=$(least "$w1" "$wall"); c1=$(least "$c1" "$cpu"); p1=$peak
      else
        w2=$(least "$w2" "$wall"); c2=$(least "$c2" "$cpu"); p2=$peak
      fi
    done
  done
  outmb=$(size_mb "$out")
  rm -rf "$out"
  awk -v id="$id" -v i="$(size_mb "$in")" -v o="$outmb" -v a="$w1" -v b="$w2" -v c="$c1" -v d="$c2" \
      -v p="$p1" -v q="$p2" 'BEGIN {
    printf "%-7s %7s %7s | %8.3f %8.3f %5.2fx | %8.3f %8.3f | %8.1f %8.1f\n", id, i, o, a, b, a / b, c, d, p / 1024, q / 1024 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
