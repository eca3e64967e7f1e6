#!/usr/bin/env bash
# The real Portlotse on Xvfb with an accessibility bus of its own, COM1,
# COM2 and COM33 on pseudo-terminals: atspi_check.py reads it as a screen
# reader does. Every open the program makes is traced: none may touch a port
# outside COM1..COM8. Given CHECK, that script runs in the same setting and
# starts the program itself: CHECK WORK_FOLDER PORTLOTSE, within
# PORTLOTSE_CHECK_SECONDS (150 unless given).
# atspi_test.sh PORTLOTSE PTY_PAIR [CHECK]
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
"$pty_pair" "$WINEPREFIX/dosdevices/com1" "$WINEPREFIX/dosdevices/com2" "$WINEPREFIX/dosdevices/com33" &
pids+=($!)
for _ in $(seq 50); do [ -e "$WINEPREFIX/dosdevices/com33" ] && break; sleep 0.1; done
outside=$(readlink "$WINEPREFIX/dosdevices/com33")
export PORTLOTSE_OUTSIDE=$outside
check=${3:-}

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
  [ -z "$3" ] || exec timeout "${PORTLOTSE_CHECK_SECONDS:-150}" /usr/bin/python3 "$3" "$1" "$0"
  strace -f -qq -e trace=open,openat,openat2 -o "$1/opens" "$0" >"$1/portlotse.log" 2>&1 &
  app=$!
  status=0
  timeout 110 /usr/bin/python3 "$2/atspi_check.py" || status=$?
  pkill -TERM -P $app 2>/dev/null; kill $app 2>/dev/null; wait $app 2>/dev/null
  [ $status -eq 0 ] || cat "$1/portlotse.log" >&2
  exit $status' "$portlotse" "$work" "$here" "$check" >"$work/session.log" 2>&1 &
session=$!
status=0
wait $session || status=$?
pkill -KILL -s "$session" 2>/dev/null || true
grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" "$work/session.log" || true
# COM33 is named in the hints, never opened, not even to look (O_PATH).
if [ -z "$check" ]; then
  [ -s "$work/opens" ] || { echo "atspi: no opens traced"; exit 1; }
  if grep -F -e "\"$outside\"" -e "dosdevices/com33\"" "$work/opens"; then
    echo "atspi: the program opened COM33 ($outside)"; status=1
  fi
fi
exit $status
