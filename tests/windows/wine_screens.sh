#!/usr/bin/env bash
# The window under Wine on screens where it does not fit as designed: 144 DPI
# on 1024x768 and 800x600, 96 DPI on 800x600. Each in a Wine prefix of its
# own (the resolution is the prefix's) on an Xvfb of that size, running the
# tests that hold on every screen. wine_screens.sh WINE_WINDOW_TESTS_EXE
set -euo pipefail
tests_exe=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/portlotse-screens.XXXXXX)
xvfb=
cleanup() {
  for prefix in "$work"/prefix-*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# No port is opened here: every COM name is a link to a folder.
mkdir -p "$work/coms" "$work/folder"
for n in 1 2 3 4 5 6 7 8; do ln -s "$work/folder" "$work/coms/com$n"; done
source "$top/scripts/wine-prefix.sh"
fail=0
for screen in 144:1024x768 144:800x600 96:800x600; do
  dpi=${screen%%:*} size=${screen#*:}
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(cat "$work/display")
  wine_prefix "$work/prefix-$dpi-$size" "$work/coms" "$dpi"
  echo "== $dpi DPI on $size"
  "$top/tests/windows/wine_run" "$tests_exe" --gtest_filter='AnyScreen.*' || fail=1
  wineserver -k 2>/dev/null || true
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  xvfb=
done
exit $fail
