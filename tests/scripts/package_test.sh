#!/usr/bin/env bash
# The Debian package of a build tree, as a user gets it:
#   - cpack makes it; dpkg-deb shows its fields: dependencies found by
#     dpkg-shlibdeps (the Qt, libxml2 and TIFF libraries) and the recommended
#     helpers; apt-get --simulate finds every dependency installable here;
#   - it installs with dpkg into an empty root (no dependencies there, so
#     those are forced), and dpkg lists the files it owns;
#   - the installed grivlet-cli lists the data sets and converts a sample,
#     which ogrinfo reads back; the installed programs find all their libraries;
#   - the desktop entry passes desktop-file-validate, its icon is there in the
#     icon theme's sizes, the manual is where the program looks for it;
#   - the man pages render without warnings and name every command and flag of
#     the usage text; lintian, where installed, finds no error.
# Usage: package_test.sh <build tree> <source dir> [<package>]
# (with a package, for example the one of ./run package, that one is checked
# instead of making one from the build tree)
set -uo pipefail
build=$1
src=$2
given=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if [ -n "$given" ]; then
  mkdir -p "$work/pkg" && cp "$given" "$work/pkg/"
elif ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.txt" 2>&1; then
  cat "$work/cpack.txt" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# ---- control fields ------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = grivlet ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project version $version"
[ "$(basename "$deb")" = "grivlet_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
depends=$(field Depends)
# libgdal: needed by the GDAL module (the GeoPackage and GeoTIFF outputs), not by the programs.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libxml2 libtiff6 libgeotiff5 libgdal32 libc6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends has no $lib: $depends"
done
recommends=$(field Recommends)
for p in xdg-utils fonts-noto-cjk; do
  grep -qw "$p" <<<"$recommends" || fail "Recommends has no $p: $recommends"
done
[ -n "$(field Description)" ] && [ -n "$(field Maintainer)" ] || fail "no Description or Maintainer"
sim=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "apt-get --simulate cannot install the package: $sim"
grep -q "^Inst grivlet\|grivlet is already the newest\|^Conf grivlet" <<<"$sim" || fail "apt-get --simulate does not install grivlet: $sim"

# ---- install into an empty root -------------------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
not_root=()
[ "$(id -u)" -eq 0 ] || not_root=(--force-not-root)
if ! out=$(dpkg --root="$root" --log=/dev/null --force-depends "${not_root[@]}" -i "$deb" 2>&1); then
  fail "dpkg -i into an empty root failed: $out"
fi
owned=$(dpkg --root="$root" -L grivlet 2>&1)
for f in /usr/bin/grivlet /usr/bin/grivlet-cli /usr/lib/grivlet/modules/libgrivlet-gdal.so /usr/share/applications/grivlet.desktop \
         /usr/share/icons/hicolor/48x48/apps/grivlet.png /usr/share/man/man1/grivlet-cli.1.gz \
         /usr/share/man/man1/grivlet.1.gz /usr/share/grivlet/help/index.html \
         /usr/share/grivlet/help/dataset-10000.html /usr/share/grivlet/help/cli.html; do
  grep -qxF "$f" <<<"$owned" || fail "the package does not own $f"
  [ -f "$root$f" ] || fail "$f is not installed"
done
bad_owner=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '$2 != "root/root"')
[ -z "$bad_owner" ] || fail "files not owned by root: $bad_owner"
writable=$(find "$root/usr" -perm -o+w ! -type l)
[ -z "$writable" ] || fail "world-writable files: $writable"

# ---- the installed programs ----------------------------------------------------
for p in grivlet grivlet-cli; do
  missing=$(ldd "$root/usr/bin/$p" 2>&1 | grep "not found")
  [ -z "$missing" ] || fail "$p: libraries not found: $missing"
done
cli="$root/usr/bin/grivlet-cli"
datasets=$("$cli" datasets) || fail "installed grivlet-cli datasets failed"
grep -qP '^10000\t数値地図10000\(総合\)$' <<<"$datasets" || fail "datasets: no 10000 line: $datasets"
[ "$datasets" = "$("$build/grivlet-cli" datasets)" ] || fail "installed datasets differs from the build's"
"$cli" convert 10000 "$src/samples/10000" "$work/out" --quiet
rc=$?
[ $rc -eq 0 ] || fail "installed grivlet-cli convert 10000 exit $rc"
shapes=("$work"/out/*.shp)
[ -f "${shapes[0]}" ] || fail "the sample conversion wrote no shapefile"
for shp in "${shapes[@]}"; do
  [ -f "$shp" ] || continue
  info=$(ogrinfo -ro -so -al "$shp" 2>&1) || fail "ogrinfo cannot read $(basename "$shp"): $info"
  n=$(sed -n 's/^Feature Count: //p' <<<"$info")
  [ "${n:-0}" -gt 0 ] || fail "$(basename "$shp"): no features: $info"
done
# GDAL is loaded only for the GeoPackage and GeoTIFF outputs: the programs do
# not link it, and the installed grivlet-cli finds the installed module.
for p in grivlet grivlet-cli; do
  ! readelf -d "$root/usr/bin/$p" | grep -q 'NEEDED.*libgdal' || fail "$p links GDAL"
done
"$cli" convert 10000 "$src/samples/10000" "$work/gpkg" --quiet --format gpkg
rc=$?
[ $rc -eq 0 ] || fail "installed grivlet-cli convert 10000 --format gpkg exit $rc"
info=$(ogrinfo -ro -so "$work/gpkg/10000.gpkg" 2>&1) || fail "ogrinfo cannot read the GeoPackage: $info"
grep -q "road (Line String)" <<<"$info" || fail "the GeoPackage has no road layer: $info"
# The desktop program looks for its manual at ../share/grivlet/help from its folder.
[ -f "$root/usr/bin/../share/grivlet/help/index.html" ] || fail "no manual at the installed program's ../share/grivlet/help"

# ---- desktop entry and icons ---------------------------------------------------
desktop="$root/usr/share/applications/grivlet.desktop"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  echo "note: desktop-file-validate not installed; the desktop entry is checked by hand only"
fi
grep -qx "Exec=grivlet" "$desktop" || fail "desktop entry: Exec is not grivlet"
grep -qx "Name\[ja\]=グリヴレット" "$desktop" || fail "desktop entry: no Japanese name"
grep -qx "Icon=grivlet" "$desktop" || fail "desktop entry: Icon is not grivlet"
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/grivlet.png"
  kind=$(file -b "$png" 2>&1)
  grep -q "PNG image data, $size x $size" <<<"$kind" || fail "icon ${size}x$size: $kind"
done

# ---- man pages -----------------------------------------------------------------
for page in grivlet-cli grivlet; do
  man_file="$root/usr/share/man/man1/$page.1.gz"
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$man_file" 2>"$work/man.err")
  [ -s "$work/man.err" ] && fail "man $page: warnings: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "man $page: no NAME section"
  grep -q "$version" <<<"$text" || fail "man $page: no version $version"
done
text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/grivlet-cli.1.gz" 2>/dev/null)
for section in SYNOPSIS COMMANDS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$section" <<<"$text" || fail "man grivlet-cli: no $section section"
done
usage=$("$cli" --help)
for word in datasets describe scan convert $(grep -oE -- '--[a-z-]+' <<<"$usage" | sort -u); do
  grep -qF -- "$word" <<<"$text" || fail "man grivlet-cli does not name $word of the usage text"
done

# ---- lintian -------------------------------------------------------------------
# Tags left out: the project has not chosen its licence yet (no copyright
# file), and a package made by cpack has no Debian changelog.
if command -v lintian >/dev/null; then
  out=$(lintian --fail-on error --suppress-tags no-copyright-file,no-changelog,debian-changelog-file-missing \
        "$deb" 2>&1) || fail "lintian: $out"
  echo "lintian:"; echo "$out"
else
  echo "note: lintian not installed; its checks are left out"
fi

[ $failures -eq 0 ] && echo "all passed ($(basename "$deb"))"
exit $((failures > 0))
