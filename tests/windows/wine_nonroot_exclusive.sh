#!/usr/bin/env bash
# Wine refuses a port that a Linux program holds with TIOCEXCL only when it
# runs as a user other than root (root opens past the flag). So: a prefix of
# its own for user nobody, COM1 a pseudo-terminal that a Linux program holds
# with the flag set, and the probe test that expects COM1 not available.
# Everything nobody runs is copied into the work folder: the checkout may lie
# below a folder that others cannot search (root's home, a mktemp -d folder).
# wine_nonroot_exclusive.sh WINE_PROBE_TESTS_EXE
set -euo pipefail
tests_exe=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root, to run Wine as another user"; exit 1; }
work=$(mktemp -d /tmp/portlotse-nonroot.XXXXXX)
chmod 755 "$work"
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home" WINEPREFIX="$work/home/prefix" \
    wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/coms" "$work/home" "$work/folder" "$work/bin"
install -m 755 "$tests_exe" "$here/wine_run" "$work/bin/"
install -m 644 "$top/scripts/wine-prefix.sh" "$work/bin/"
for n in 2 3 4 5 6 7 8; do ln -s "$work/folder" "$work/coms/com$n"; done
# The Linux holder: opens the pty's slave, sets TIOCEXCL, keeps it.
/usr/bin/python3 - "$work/coms/com1" "$work/ready" <<'PY' &
import fcntl, os, signal, sys, termios
master, slave = os.openpty()
name = os.ttyname(slave)
os.chmod(name, 0o666)
fcntl.ioctl(slave, termios.TIOCEXCL)
os.symlink(name, sys.argv[1])
open(sys.argv[2], "w").close()
signal.pause()
PY
holder=$!
for _ in $(seq 600); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || { echo "the Linux holder of COM1 did not start within 60 s"; exit 1; }
chown -R 65534:65534 "$work/home" "$work/coms"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$work/home" bash -c '
  set -e
  source "$1/wine-prefix.sh"
  wine_prefix "$2/home/prefix" "$2/coms"
  PORTLOTSE_HELD_COM=1 timeout 120 "$1/wine_run" "$1/$3" --gtest_filter=HeldPort.* >"$2/home/run.log" 2>&1 ||
    { status=$?; cat "$2/home/run.log"; [ $status -ne 124 ] || echo "the test under Wine did not finish within 120 s"; exit $status; }
  cat "$2/home/run.log"' _ "$work/bin" "$work" "$(basename "$tests_exe")" || status=$?
[ $status -eq 0 ] || exit $status
# A test that was skipped, or no test at all, passes too: it must have run.
grep -q '^\[  PASSED  \] 1 test' "$work/home/run.log" || { echo "the held-port test did not run"; exit 1; }
