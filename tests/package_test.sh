#!/usr/bin/env bash
# The Debian package of the packaged build: lintian finds no error or warning
# and no missing hardening; it names what the program needs at run time, and
# apt can resolve that on this system; installed with dpkg into a throwaway
# root, the program starts from its desktop entry under Xvfb, and a purge
# leaves nothing behind. package_test.sh PACKAGE_BUILD APP_ID
set -euo pipefail
build=$(cd "$1" && pwd) id=$2
work=$(mktemp -d /tmp/portlotse-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
deb=$(ls "$build"/portlotse_*.deb)
fail=0

# lintian's own verdict (E and W fail), and its notes on hardening.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 || fail=1
grep -v '^running with root privileges' "$work/lintian.log" || true
if grep -q 'hardening-' "$work/lintian.log"; then echo "the program lacks some of Debian's hardening"; fail=1; fi
dpkg-deb -x "$deb" "$work/unpacked"
# The one flag lintian does not look for: the stack protector.
grep -q ' __stack_chk_fail@' <<<"$(readelf --dyn-syms -W "$work/unpacked/usr/bin/Portlotse")" ||
  { echo "the program was built without the stack protector"; fail=1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package names alone, without their versions.
names=" $(sed -E 's/ \([^)]*\)//g; s/,//g' <<<"$depends") "
for need in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libstdc++6 libc6 fonts-liberation2 qt6-qpa-plugins qt6-translations-l10n; do
  [[ $names == *" $need "* ]] || { echo "Depends lacks $need"; fail=1; }
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || { echo "the package does not recommend qt6-wayland"; fail=1; }
# What apt would do, without locking or changing anything.
if ! apt-get install --simulate -o Debug::NoLocking=1 "$deb" >"$work/apt.log" 2>&1; then
  echo "apt cannot install the package here:"; cat "$work/apt.log"; fail=1
fi

# A throwaway root with an empty dpkg database; the libraries come from this system.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail=1; }
for f in usr/bin/Portlotse usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/64x64/apps/$id.png usr/share/man/man1/Portlotse.1.gz \
         usr/share/doc/portlotse/copyright usr/share/doc/portlotse/changelog.gz; do
  [ -e "$root/$f" ] || { echo "the package lacks /$f"; fail=1; }
done

bash "$(dirname "$0")/start_from_desktop_entry.sh" "$root/usr/share/applications/$id.desktop" "$root/usr/bin" || fail=1

dpkg --root="$root" --purge portlotse >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail=1; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || { echo "the purge left: $left"; fail=1; }
[ $fail -eq 0 ] && echo "packaged: $(basename "$deb"), lintian-clean, starts from its desktop entry, purged without a trace"
exit $fail
