#!/usr/bin/env bash
# ./run and scripts/install-deps, each run in a copy of the checkout with the
# programs they call (cmake, cpack, dpkg-query, apt-get) replaced by stand-ins on PATH:
#   - a failed build shows the build's output and fails;
#   - ./run <args> hands grivlet-cli the arguments in the caller's folder;
#   - ./run package runs cpack and prints the package's path;
#   - install-deps asks for the test tools (GDAL, libtiff) only with --test.
# Usage: run_and_install_test.sh <source dir>
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

checkout="$work/checkout"
mkdir -p "$checkout/scripts" "$work/bin" "$work/user"
cp "$src/run" "$checkout/run"
cp "$src/scripts/install-deps" "$checkout/scripts/install-deps"

# cmake: configuring does nothing; building fails when FAKE_BUILD_FAIL is set,
# else it leaves a grivlet-cli that prints its folder and its arguments.
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = "--build" ]; then
  echo "compiling grivlet"
  if [ -n "${FAKE_BUILD_FAIL:-}" ]; then echo "broken.cpp:7: error: expected ';'"; exit 1; fi
  mkdir -p "$2"
  printf '#!/usr/bin/env bash\necho "cwd=$(pwd)"\nfor a in "$@"; do echo "arg=$a"; done\n' > "$2/grivlet-cli"
  chmod +x "$2/grivlet-cli"
fi
exit 0
STUB
# dpkg-query: nothing is installed. apt-get: records what it is asked for.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1
STUB
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "\$*" >> "$work/apt-get.calls"
exit 0
STUB
# cpack: leaves a package in the folder given with -B.
cat > "$work/bin/cpack" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  if [ "$1" = -B ]; then mkdir -p "$2" && touch "$2/grivlet_1.0_amd64.deb"; fi
  shift
done
echo "CPack: packaging"
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

# The build output is shown when the build fails, and ./run fails.
out=$(FAKE_BUILD_FAIL=1 "$checkout/run" 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "a failed build: ./run exits 0"
grep -q "broken.cpp:7: error" <<<"$out" || fail "a failed build: its output is not shown: $out"

# A successful build says nothing; relative paths are the caller's.
out=$(cd "$work/user" && "$checkout/run" convert 10000 disc result 2>/dev/null)
rc=$?
[ $rc -eq 0 ] || fail "./run convert: exit $rc: $out"
grep -q "compiling grivlet" <<<"$out" && fail "a good build prints its output: $out"
cwd=$(sed -n 's/^cwd=//p' <<<"$out")
args=$(sed -n 's/^arg=//p' <<<"$out" | tr '\n' ' ')
[ "$args" = "convert 10000 disc result " ] || fail "./run convert: arguments changed: $args"
[ "$cwd" = "$work/user" ] || fail "./run convert: relative paths resolve in $cwd, not in the caller's folder $work/user"

# ./run package: builds, packages, prints the .deb's path and runs no grivlet-cli.
out=$(cd "$work/user" && "$checkout/run" package 2>/dev/null)
rc=$?
[ $rc -eq 0 ] || fail "./run package: exit $rc: $out"
[ "$out" = "$checkout/build/release/package/grivlet_1.0_amd64.deb" ] || fail "./run package printed: $out"

# install-deps: build and run packages only; the test tools with --test.
rm -f "$work/apt-get.calls"
"$checkout/scripts/install-deps" 2>/dev/null || fail "install-deps failed"
installed=$(grep '^install' "$work/apt-get.calls")
for p in qt6-base-dev dpkg-dev file; do
  grep -qw "$p" <<<"$installed" || fail "install-deps: no $p in: $installed"
done
grep -qw "gdal-bin" <<<"$installed" && fail "install-deps installs the test tool gdal-bin: $installed"
grep -qw "libtiff-tools" <<<"$installed" && fail "install-deps installs the test tool libtiff-tools: $installed"
rm -f "$work/apt-get.calls"
"$checkout/scripts/install-deps" --test 2>/dev/null || fail "install-deps --test failed"
installed=$(grep '^install' "$work/apt-get.calls")
for p in qt6-base-dev libgtest-dev gdal-bin libtiff-tools; do
  grep -qw "$p" <<<"$installed" || fail "install-deps --test: no $p in: $installed"
done

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
