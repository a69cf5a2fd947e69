#!/usr/bin/env bash
# Builds the Debian package build/package/zevro_VERSION_ARCH.deb and prints
# its path: the programs alone, built with Debian's compiler flags
# (dpkg-buildflags, all hardening on) in build/package/build, installed in
# the package's layout (packaging/install.cmake) and stripped, with the
# dependencies that dpkg-shlibdeps finds in the binaries plus those of
# packaging/debian/control that are loaded at run time (Qt's platform
# plugins, the dialog font). The version is the project's (CMakeLists.txt);
# packaging/debian/changelog must have an entry for it.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
tools/install-deps.sh

out=build/package
build=$out/build
# Debian's tools want the package's files in debian/PACKAGE of the
# directory they run in, beside debian/control.
work=$out/work
stage=$work/debian/zevro

version=$(sed -n 's/^project(zevro VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ "$version" != "$logged" ]; then
  echo "package.sh: CMakeLists.txt says version $version, packaging/debian/changelog's" \
    "latest entry $logged: add an entry for $version (dch -v $version)" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$out/zevro_${version}_${arch}.deb

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DZEVRO_INSTALL_LAYOUT=debian -DZEVRO_TESTS=OFF -DZEVRO_BENCH=OFF >/dev/null
cmake --build "$build"
rm -rf "$work"
DESTDIR="$PWD/$stage" cmake --install "$build" >/dev/null
cp packaging/debian/control "$work/debian/control"
mkdir "$stage/DEBIAN"
# The programs, stripped as dh_strip strips them.
binaries=()
while IFS= read -r -d '' file; do
  [ "$(head -c4 "$work/$file")" = $'\x7fELF' ] && binaries+=("$file")
done < <(cd "$work" && find debian/zevro -type f -perm -u+x -print0 | sort -z)
(cd "$work" && strip --remove-section=.comment --remove-section=.note "${binaries[@]}" &&
  dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}")
dpkg-gencontrol -cpackaging/debian/control -lpackaging/debian/changelog \
  -T"$work/debian/substvars" -P"$stage" -f"$work/files" -pzevro
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$PWD/$deb"
