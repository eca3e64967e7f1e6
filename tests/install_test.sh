#!/usr/bin/env bash
# cmake --install into a temporary prefix puts the program, its icon and its
# desktop entry where freedesktop desktops look.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/portlotse-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/Portlotse share/applications/portlotse.desktop share/icons/hicolor/64x64/apps/portlotse.png; do
  if [ ! -e "$prefix/$f" ]; then echo "missing: $f"; fail=1; fi
done
[ -x "$prefix/bin/Portlotse" ] || { echo "Portlotse is not executable"; fail=1; }
desktop=$prefix/share/applications/portlotse.desktop
grep -qx 'Exec=Portlotse' "$desktop" || { echo "the desktop entry does not start Portlotse"; fail=1; }
grep -qx 'Icon=portlotse' "$desktop" || { echo "the desktop entry names another icon"; fail=1; }
grep -qx 'Type=Application' "$desktop" || { echo "the desktop entry is no application"; fail=1; }
head -c 8 "$prefix/share/icons/hicolor/64x64/apps/portlotse.png" | od -An -tx1 | grep -q '89 50 4e 47' || { echo "the icon is no PNG"; fail=1; }
[ $fail -eq 0 ] && echo "installed: program, icon, desktop entry"
exit $fail
