#!/bin/sh
# Builds the Debian package with cpack and inspects it the way dpkg sees it:
# control fields derived from the packaged library itself (ELF machine ->
# Architecture, newest GLIBC symbol version -> libc6 dependency) and the
# contents a host build needs, relocated to /usr.
# Usage: deb.sh BUILD_DIR WORK_DIR VERSION READELF
set -eu
build_dir=$1 work=$2 version=$3 readelf=$4

fail() { echo "deb: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >/dev/null
set -- "$work"/*.deb
{ [ $# -eq 1 ] && [ -f "$1" ]; } || fail "expected one package in $work, found: $*"
deb=$1
dpkg-deb -x "$deb" "$work/root"
library=$work/root/usr/lib/liblightsensor.so
[ -f "$library" ] || fail "no /usr/lib/liblightsensor.so in the package"

# Architecture from what the library is built for.
header=$("$readelf" -h "$library")
case $header in
  *"Machine:"*"ARM"*"hard-float ABI"*) arch=armhf ;;
  *"Machine:"*"AArch64"*) arch=arm64 ;;
  *"Machine:"*"X86-64"*) arch=amd64 ;;
  *) fail "no Debian architecture known for this ELF header: $header" ;;
esac
newest=$("$readelf" --version-info --wide "$library" |
  sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' | sort -V | tail -n 1)
[ -n "$newest" ] || fail "the packaged library needs no GLIBC symbol version"

check_field() {
  got=$(dpkg-deb -f "$deb" "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
check_field Package liblightsensor
check_field Version "$version"
check_field Architecture "$arch"
check_field Depends "libc6 (>= $newest)"
[ "$(basename "$deb")" = "liblightsensor_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"

listing=$(dpkg-deb -c "$deb")
for file in \
    ./usr/lib/liblightsensor.so \
    ./usr/include/lightsensor.h \
    ./usr/lib/pkgconfig/lightsensor.pc \
    ./usr/lib/cmake/lightsensor/lightsensorConfig.cmake \
    ./usr/lib/cmake/lightsensor/lightsensorConfigVersion.cmake \
    ./usr/lib/cmake/lightsensor/lightsensorTargets.cmake; do
  echo "$listing" | awk '{print $6}' | grep -qxF "$file" || fail "missing $file"
done
echo "$listing" | awk '$2 != "root/root" || $6 !~ /^\.\/usr\// {bad=1; print} END {exit bad}' >&2 ||
  fail "entries not owned by root or outside /usr (above)"

# Installed under /usr, not under the build's own prefix or cpack's scratch dir.
prefix=$(PKG_CONFIG_LIBDIR=$work/root/usr/lib/pkgconfig pkg-config --variable=prefix lightsensor)
[ "$prefix" = /usr ] || fail "lightsensor.pc has prefix '$prefix'"
if grep -rlF "$build_dir" "$work/root" >&2; then
  fail "the files above name the build directory"
fi
if "$readelf" -S "$library" | grep -q '\.symtab'; then
  fail "the packaged library is not stripped"
fi
echo "deb: ok ($(basename "$deb"), Depends: libc6 (>= $newest))"
