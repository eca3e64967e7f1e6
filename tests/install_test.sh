#!/usr/bin/env bash
# cmake --install into a temporary prefix puts the program, its icons, its
# desktop entry and its metainfo where freedesktop desktops look; the metainfo
# validates. install_test.sh BUILD APP_ID
set -euo pipefail
build=$1 id=$2
prefix=$(mktemp -d /tmp/portlotse-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
fail=0
for f in bin/Portlotse share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/64x64/apps/$id.png \
         share/icons/hicolor/128x128/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg; do
  if [ ! -e "$prefix/$f" ]; then echo "missing: $f"; fail=1; fi
done
[ -x "$prefix/bin/Portlotse" ] || { echo "Portlotse is not executable"; fail=1; }
desktop=$prefix/share/applications/$id.desktop
grep -qx 'Exec=Portlotse' "$desktop" || { echo "the desktop entry does not start Portlotse"; fail=1; }
grep -qx "Icon=$id" "$desktop" || { echo "the desktop entry names another icon"; fail=1; }
grep -qx 'Type=Application' "$desktop" || { echo "the desktop entry is no application"; fail=1; }
grep -qx 'Categories=Utility;' "$desktop" || { echo "the desktop entry has not one main category"; fail=1; }
for size in 48 64 128; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  # PNG signature, then IHDR's width and height.
  header=$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')
  printf -v want '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size"
  [ "$header" = "$want" ] || { echo "the ${size}px icon is no ${size}x${size} PNG"; fail=1; }
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || { echo "the scalable icon is no SVG"; fail=1; }
if ! appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"; then
  echo "the metainfo does not validate"; fail=1
fi
if file "$prefix/bin/Portlotse" | grep -q 'not stripped'; then echo "--strip left symbols"; fail=1; fi
[ $fail -eq 0 ] && echo "installed: program, icons, desktop entry, metainfo"
exit $fail
