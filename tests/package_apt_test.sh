#!/usr/bin/env bash
# The package as a user installs it, on this machine itself: apt installs it,
# the program starts from the installed desktop entry under Xvfb, apt purges
# it, and none of its files or folders is left. This changes the machine for
# a minute, so it runs only when PORTLOTSE_APT_TEST=1 asks for it (else it is
# skipped); it waits for the package manager's lock and always purges.
# package_apt_test.sh PACKAGE_BUILD APP_ID
set -euo pipefail
build=$(cd "$1" && pwd) id=$2
[ "${PORTLOTSE_APT_TEST:-}" = 1 ] || { echo "skipped: PORTLOTSE_APT_TEST=1 lets it install into this machine"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root, to install"; exit 1; }
source "$(dirname "$0")/../scripts/apt-wait.sh"
deb=$(ls "$build"/portlotse_*.deb)
# dpkg's word for the package here: empty or not-installed when it is absent.
state() { dpkg-query -W -f='${db:Status-Status}' portlotse 2>/dev/null || true; }
absent() { [ -z "$(state)" ] || [ "$(state)" = not-installed ]; }
if ! absent; then
  echo "portlotse is installed on this machine already: not touching it"; exit 1
fi
# Nothing but the package itself may come or go: its dependencies must be there.
others=$(apt-get install --simulate -o Debug::NoLocking=1 --no-install-recommends "$deb" 2>&1 |
  awk '/^Inst / && $2 != "portlotse" {print $2}')
[ -z "$others" ] || { echo "installing would bring other packages too ($others): not on this machine"; exit 1; }

work=$(mktemp -d /tmp/portlotse-apt.XXXXXX)
pids=()
export DEBIAN_FRONTEND=noninteractive
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if ! absent; then
    apt_get purge -y portlotse >>"$work/apt.log" 2>&1 || { echo "purge failed"; cat "$work/apt.log"; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# The package's paths, and which of its folders this machine has already.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep . >"$work/paths"
while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/paths" >"$work/there-before"

fail=0
apt_get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
[ "$(state)" = installed ] || { echo "apt did not install it: $(state)"; fail=1; }

exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
mkdir -p "$work/prefix/dosdevices"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start within 30 s"; exit 1; }
mkdir -m 700 "$work/runtime"
env PATH=/usr/bin:/bin DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb WINEPREFIX="$work/prefix" \
  XDG_RUNTIME_DIR="$work/runtime" $exec_line >"$work/portlotse.log" 2>&1 &
pids+=($!)
if ! DISPLAY=:$(cat "$work/display") timeout 60 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null; then
  echo "the installed program showed no window from its desktop entry"; cat "$work/portlotse.log"; fail=1
fi
kill "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true

apt_get purge -y portlotse >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail=1; }
absent || { echo "after the purge dpkg still has it: $(state)"; fail=1; }
while read -r path; do
  [ ! -e "$path" ] || grep -qxF "$path" "$work/there-before" || { echo "the purge left $path"; fail=1; }
done <"$work/paths"
[ $fail -eq 0 ] && echo "installed with apt, started from its desktop entry, purged without a trace"
exit $fail
