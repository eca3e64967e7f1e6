#!/usr/bin/env bash
# A Windows test program run inside Wine's virtual desktop (one X window
# holding Wine's own desktop) rather than straight on the display that
# scripts/test-windows made. wine_desktop.sh TEST_EXE [ARGUMENT...]
# Wine's explorer does not pass the program's exit status on: GoogleTest's
# report says how it went.
set -euo pipefail
here=$(dirname "$0")
log=$(mktemp /tmp/portlotse-desktop.XXXXXX)
trap 'rm -f "$log"' EXIT
exe=$("$here/wine_run" winepath -w "$1" 2>/dev/null | tr -d '\r')
shift
"$here/wine_run" explorer /desktop=portlotse,1024x768 "$exe" "$@" 2>&1 | tee "$log"
grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"
