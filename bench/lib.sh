# Sourced by the benchmark scripts (from the top of the source tree): the
# build tree check, the program under test and the helpers they share.
: "${GRIVLET_BUILD:?run through bench/run, or set GRIVLET_BUILD to a tree built with -DGRIVLET_BUILD_BENCH=ON}"
cli=${GRIVLET_CLI:-$GRIVLET_BUILD/grivlet-cli}  # GRIVLET_CLI: another build to compare
bin=$GRIVLET_BUILD/bench
runs=${RUNS:-3}

# bench_targets target...: builds the generators a script uses (boundary_gen,
# which holds the timer, always) and grivlet-cli when it is missing.
bench_targets() {
  cmake --build "$GRIVLET_BUILD" --target boundary_gen "$@" >/dev/null
  [ -x "$cli" ] || cmake --build "$GRIVLET_BUILD" --target grivlet-cli >/dev/null
}
# "wall cpu peak-KB" of a command (getrusage of the child)
measure() { "$bin/boundary_gen" measure "$@" || true; }
# the smaller of a (empty: none yet) and b
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
# megabytes of files and folders
size_mb() { du -sbL "$@" | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'; }
# folder dir generator-command...: the generator makes dir unless it exists
folder() {
  local dir=$1; shift
  [ -d "$dir" ] || "$@" >/dev/null
}
