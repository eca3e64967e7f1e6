#!/usr/bin/env bash
# Builds the Debian package in a build folder of its own, the way Debian
# builds its packages: without tests, with the flags of dpkg-buildflags
# (fortified functions, stack protector, relro and bindnow) and none of
# CMake's own; then cpack -G DEB. The last line names the package.
# build_deb.sh BUILD_FOLDER
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."

# bindnow is not among dpkg-buildflags' defaults; CMake reads no CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$(cd "$build" && pwd)"/*.deb
