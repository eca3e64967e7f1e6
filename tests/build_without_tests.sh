#!/usr/bin/env bash
# Packagers build without tests (and without benchmarks, their default): the
# packaged build made the program and no test.
# build_without_tests.sh PACKAGE_BUILD
set -euo pipefail
build=$1
grep -qx 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" || { echo "the packaged build has testing on"; exit 1; }
[ -x "$build/app/Portlotse" ] || { echo "no program was built"; exit 1; }
[ ! -e "$build/tests" ] && [ ! -e "$build/bench" ] || { echo "tests or benchmarks were built although they are off"; exit 1; }
echo "built without tests: $build/app/Portlotse"
