#!/usr/bin/env bash
# Converts a generated folder of at least 100 MB in each boundary format
# (1:200,000 ".sby", 1:25,000 ".mby", JMC ".dat") with grivlet-cli and, side by
# side in the same rounds, copies the same input bytes with cat into a file of
# the output folder (same disk) and to /dev/null. The converter writes several
# times the input volume (the points of every line once more in each polygon,
# binary doubles for decimal text), so a third baseline cats the output it
# wrote into a file. Each command runs RUNS times (default 3), the rounds
# interleaved; the best wall and CPU (user + system) times count. Prints the
# times, the ratios to each baseline and the converter's peak memory.
#
# Note on the baselines: GNU cat copies file to file with copy_file_range, so
# "cat > file" moves the bytes inside the kernel and never through a user
# buffer; "cat > /dev/null" only reads. Both are lower bounds that no program
# reading text and writing other bytes can reach.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
gen="$GRIVLET_BUILD/bench/boundary_gen"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}  # GRIVLET_CLI: another build to compare
cmake --build "$GRIVLET_BUILD" --target boundary_gen >/dev/null  # the timer is in it too
[ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
mb=${MEGABYTES:-100}
runs=${RUNS:-3}
base=bench/out/boundary
mkdir -p "$base"

# "wall cpu peak-KB" of a command (to the millisecond; getrusage of the child
# and of what it waited for)
measure() { "$gen" measure "$@" || true; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

printf '%-7s %6s %6s | %-11s %-11s %-11s %-11s | %-11s %-11s %-11s | %7s\n' id in-MB out-MB \
  "convert" "cat > file" "cat > null" "cat output" "convert /" "convert /" "convert /" peak-MB
printf '%-7s %6s %6s | %-11s %-11s %-11s %-11s | %-11s %-11s %-11s | %7s\n' "" "" "" \
  "wall  cpu" "wall  cpu" "wall  cpu" "wall  cpu" "cat > file" "cat > null" "cat output" ""
for id in 200000 25000 jmc; do
  in=$base/in-$id
  out=$base/out-$id
  # The generator writes at least mb * 10^6 bytes; a smaller folder is made anew.
  if [ ! -d "$in" ] || [ "$(du -sb "$in" | cut -f1)" -lt $((mb * 1000000)) ]; then
    rm -rf "$in"
    "$gen" "$id" "$in" "$mb" >/dev/null
  fi
  size=$(du -sb "$in" | cut -f1)
  cat "$in"/* >/dev/null  # warm the page cache for every side
  tc= cc= tf= cf= tn= cn= to= co= peak=0
  for _ in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    read -r w c m < <(measure "$cli" convert "$id" "$in" "$out" --quiet)
    tc=$(least "$tc" "$w"); cc=$(least "$cc" "$c"); [ "$m" -gt "$peak" ] && peak=$m
    outsize=$(du -sb "$out" | cut -f1)
    read -r w c _ < <(measure sh -c 'cat "$1"/*.* > "$1"/copy.bin' sh "$out")
    to=$(least "$to" "$w"); co=$(least "$co" "$c")
    rm -f "$out/copy.bin"
    read -r w c _ < <(measure sh -c 'cat "$1"/* > "$2"/copy.bin' sh "$in" "$out")
    tf=$(least "$tf" "$w"); cf=$(least "$cf" "$c")
    rm -f "$out/copy.bin"
    read -r w c _ < <(measure sh -c 'cat "$1"/* > /dev/null' sh "$in")
    tn=$(least "$tn" "$w"); cn=$(least "$cn" "$c")
  done
  awk -v id="$id" -v size="$size" -v osize="$outsize" -v tc="$tc" -v cc="$cc" -v tf="$tf" -v cf="$cf" \
      -v tn="$tn" -v cn="$cn" -v to="$to" -v co="$co" -v mc="$peak" '
    function r(a, b) { return a / (b > 0 ? b : 0.001) }
    BEGIN {
      printf "%-7s %6.1f %6.1f | %5.3f %5.3f %5.3f %5.3f %5.3f %5.3f %5.3f %5.3f | %4.1fx %4.1fx %4.1fx %4.1fx %4.1fx %4.1fx | %7.1f\n",
        id, size / 1e6, osize / 1e6, tc, cc, tf, cf, tn, cn, to, co,
        r(tc, tf), r(cc, cf), r(tc, tn), r(cc, cn), r(tc, to), r(cc, co), mc / 1024 }'
  [ -f "$out/errorlog.txt" ] && { echo "  errorlog.txt:"; head -3 "$out/errorlog.txt" | iconv -f CP932 -t UTF-8; }
done
echo "(seconds, best of $runs interleaved rounds; cpu = user + system)"
