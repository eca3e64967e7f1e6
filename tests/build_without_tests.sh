#!/usr/bin/env bash
# Packagers build without tests (and without benchmarks, their default).
# build_without_tests.sh SOURCE
set -euo pipefail
build=$(mktemp -d /tmp/portlotse-notests.XXXXXX)
trap 'rm -rf "$build"' EXIT
cmake -S "$1" -B "$build" -DBUILD_TESTING=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log"; exit 1; }
[ -x "$build/app/Portlotse" ] || { echo "no program was built"; exit 1; }
[ ! -e "$build/tests" ] || { echo "tests were built although they are off"; exit 1; }
echo "built without tests: $build/app/Portlotse"
