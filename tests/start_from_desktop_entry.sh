#!/usr/bin/env bash
# Starts the program the way a desktop does, from its desktop entry: the Exec
# line, its command found on PATH with BIN_FOLDER first; on a fresh Xvfb, with
# no COM ports; true when its window appears within 60 s. Ends both again.
# start_from_desktop_entry.sh DESKTOP_ENTRY BIN_FOLDER
set -euo pipefail
entry=$1 bin=$2
work=$(mktemp -d /tmp/portlotse-desktop-entry.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || { echo "$entry has no Exec line"; exit 1; }
mkdir -p "$work/prefix/dosdevices"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start within 30 s"; exit 1; }
export DISPLAY=:$(cat "$work/display")
mkdir -m 700 "$work/runtime"
# The Exec line is a command line: split into words, as a desktop does.
env PATH="$bin:/usr/bin:/bin" QT_QPA_PLATFORM=xcb WINEPREFIX="$work/prefix" XDG_RUNTIME_DIR="$work/runtime" \
  $exec_line >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
for _ in $(seq 300); do
  xdotool search --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null && break
  kill -0 $program 2>/dev/null || { echo "started from $entry ($exec_line), the program ended:"; cat "$work/program.log"; exit 1; }
  sleep 0.2
done
if ! xdotool search --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null; then
  echo "started from $entry ($exec_line), the program showed no window within 60 s:"
  cat "$work/program.log"
  exit 1
fi
echo "started from its desktop entry: $exec_line"
