#!/usr/bin/env bash
# The real Portlotse on Xvfb with an accessibility bus of its own, COM1 and
# COM2 on pseudo-terminals: atspi_check.py reads it as a screen reader does.
# atspi_test.sh PORTLOTSE PTY_PAIR
set -euo pipefail
portlotse=$1 pty_pair=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/portlotse-atspi.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX/dosdevices"
"$pty_pair" "$WINEPREFIX/dosdevices/com1" "$WINEPREFIX/dosdevices/com2" &
pids+=($!)
for _ in $(seq 50); do [ -e "$WINEPREFIX/dosdevices/com2" ] && break; sleep 0.1; done

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

# A session bus of our own; the accessibility bus is started on it by
# activation. All of it runs in a session of its own, ended as a whole, so
# that no bus daemon outlives the test (or holds the test's output open).
setsid dbus-run-session -- bash -c '
  "$0" >"$1/portlotse.log" 2>&1 &
  app=$!
  status=0
  timeout 60 /usr/bin/python3 "$2/atspi_check.py" || status=$?
  kill $app 2>/dev/null; wait $app 2>/dev/null
  [ $status -eq 0 ] || cat "$1/portlotse.log" >&2
  exit $status' "$portlotse" "$work" "$here" >"$work/session.log" 2>&1 &
session=$!
status=0
wait $session || status=$?
pkill -KILL -s "$session" 2>/dev/null || true
grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" "$work/session.log" || true
exit $status
