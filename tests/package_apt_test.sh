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
export DEBIAN_FRONTEND=noninteractive
cleanup() {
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

bash "$(dirname "$0")/start_from_desktop_entry.sh" "/usr/share/applications/$id.desktop" /usr/bin || fail=1

apt_get purge -y portlotse >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail=1; }
absent || { echo "after the purge dpkg still has it: $(state)"; fail=1; }
while read -r path; do
  [ ! -e "$path" ] || grep -qxF "$path" "$work/there-before" || { echo "the purge left $path"; fail=1; }
done <"$work/paths"
[ $fail -eq 0 ] && echo "installed with apt, started from its desktop entry, purged without a trace"
exit $fail
