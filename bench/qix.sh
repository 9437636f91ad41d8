#!/usr/bin/env bash
# The cost of the .qix spatial index: each benchmark folder converted with the
# index (the default) and with --no-index side by side, the rounds interleaved
# (RUNS, default 3), the best wall time of each counts. Prints the input size,
# the index bytes written, both wall and CPU times, the ratio (with / without)
# and the peak memory of each. The folders are made by the other benchmarks'
# generators (MEGABYTES, default 20, per folder) in the jobs benchmark's
# folder unless they exist already. JOBS (default 1) is the --jobs of both runs:
# with more, the sets are closed together and an index is built on the threads
# its set's share gives it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_targets bench_dm10000 mesh_bench_gen
mb=${MEGABYTES:-20}
base=bench/out/jobs  # the folders of the jobs benchmark
jobs=${JOBS:-1}
mkdir -p "$base"
folder "$base/10000" "$bin/bench_dm10000" gen "$base/10000" $((mb * 2)) 512
folder "$base/25000" "$bin/boundary_gen" 25000 "$base/25000" "$mb"
folder "$base/250m" "$bin/mesh_bench_gen" 250m "$base/250m" 30

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; --jobs $jobs"
printf '%-7s %7s %7s | %8s %8s %6s | %8s %8s | %8s %8s\n' id in-MB qix-MB "index s" "none s" ratio \
  "cpu ix s" "cpu no s" "peak ix" "peak no"
for id in 10000 25000 250m; do
  in=$base/$id
  out=$base/qix-out-$id
  cat "$in"/* > /dev/null 2>&1 || true  # a warm page cache for both
  w1=""; w2=""; c1=""; c2=""; p1=0; p2=0; qix=0
  for _ in $(seq "$runs"); do
    for index in yes no; do
      rm -rf "$out"
      if [ "$index" = yes ]; then
        read -r wall cpu peak < <(measure "$cli" convert "$id" "$in" "$out" --quiet --jobs "$jobs")
        w1=$(least "$w1" "$wall"); c1=$(least "$c1" "$cpu"); p1=$peak
        qix=$(size_mb "$out"/*.qix)
      else
        read -r wall cpu peak < <(measure "$cli" convert "$id" "$in" "$out" --quiet --jobs "$jobs" --no-index)
        w2=$(least "$w2" "$wall"); c2=$(least "$c2" "$cpu"); p2=$peak
      fi
    done
  done
  rm -rf "$out"
  awk -v id="$id" -v i="$(size_mb "$in")" -v q="$qix" -v a="$w1" -v b="$w2" -v c="$c1" -v d="$c2" \
      -v p="$p1" -v r="$p2" 'BEGIN {
    printf "%-7s %7s %7s | %8.3f %8.3f %5.2fx | %8.3f %8.3f | %8.1f %8.1f\n", id, i, q, a, b, a / b, c, d, p / 1024, r / 1024 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
