#!/usr/bin/env bash
# Each benchmark folder converted with --jobs 1 and --jobs 2 side by side: the
# two runs interleaved in RUNS rounds (default 3), the best wall time of each
# counts. Prints input and output sizes, both wall times, the ratio
# (jobs 1 / jobs 2: how much faster two threads are), the CPU time (user +
# system) and the peak memory of each. The folders are made by the generators of the other benchmarks, at a
# smaller size (MEGABYTES, default 40, per folder) unless they exist already.
# IDS="25000b 500" measures only those folders.
# The XML editions get folders of copies of a generated file (25000b, 2500a)
# or of their sample (the others). Only the drivers that read sheets in
# parallel can gain; the others are listed to show that they lose nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_targets bench_dm10000 mesh_bench_gen bench_dm_gen sdf25k_gen dm2500a_gen
mb=${MEGABYTES:-40}
base=bench/out/jobs
mkdir -p "$base"

folder "$base/10000" "$bin/bench_dm10000" gen "$base/10000" $((mb * 2)) 512
folder "$base/200000" "$bin/boundary_gen" 200000 "$base/200000" "$mb"
folder "$base/25000" "$bin/boundary_gen" 25000 "$base/25000" "$mb"
folder "$base/jmc" "$bin/boundary_gen" jmc "$base/jmc" "$mb"
folder "$base/250m" "$bin/mesh_bench_gen" 250m "$base/250m" 30
folder "$base/5m" "$bin/mesh_bench_gen" 5m "$base/5m" 4 4
folder "$base/dm" "$bin/bench_dm_gen" "$base/dm" 4 "$((mb / 4))"

# The XML editions: a folder of sheets, each a copy of one file under a sheet
# name of its own. xml_copies folder file count
xml_copies() {
  local dir=$1 file=$2 count=$3
  [ -d "$dir" ] && return
  mkdir -p "$dir.tmp"
  for k in $(seq -w 1 "$count"); do cp "$file" "$dir.tmp/sheet$k.xml"; done
  mv "$dir.tmp" "$dir"
}
# 25000b: 8 generated sheets; 2500a: 8 generated files of one area.
[ -d "$base/25000b" ] || { "$bin/sdf25k_gen" "$base/gen-25000b" "$((mb / 8))" >/dev/null &&
  xml_copies "$base/25000b" "$base/gen-25000b/sdf25k_bench.xml" 8; rm -rf "$base/gen-25000b"; }
[ -d "$base/2500a" ] || { "$bin/dm2500a_gen" "$base/gen-2500a.xml" "$((mb / 8))" >/dev/null &&
  xml_copies "$base/2500a" "$base/gen-2500a.xml" 8; rm -f "$base/gen-2500a.xml"; }
# The others: the sample of the data set as many times as makes a quarter of
# MEGABYTES (small sheets: the cost of a file counts as much as its features).
for sample in 25000x/sample.xml 25000tx/LC533945.xml 5000tx/LU09SHIBUYA.xml 25000a/marunouchi.xml 500/japan.xml; do
  id=${sample%%/*}
  xml_copies "$base/$id" "samples/$sample" $(( mb * 250000 / $(stat -c %s "samples/$sample") ))
done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '%-7s %7s %7s | %8s %8s %6s | %8s %8s | %8s %8s\n' id in-MB out-MB "jobs 1 s" "jobs 2 s" ratio \
  "cpu 1 s" "cpu 2 s" "peak1 MB" "peak2 MB"
for id in ${IDS:-10000 200000 25000 jmc 250m 5m dm 25000b 2500a 25000x 25000tx 5000tx 25000a 500}; do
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
