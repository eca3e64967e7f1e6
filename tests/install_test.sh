#!/usr/bin/env bash
# cmake --install puts the program, its icons, desktop entry, metainfo, manual
# page, copyright and changelog where freedesktop desktops look; the metainfo
# validates. The uninstall target (the README's) then leaves the prefix as it
# was before, whatever it held: the files go, and the folders the install
# made, and nothing else. install_test.sh BUILD APP_ID
set -euo pipefail
build=$1 id=$2
work=$(mktemp -d /tmp/portlotse-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0

prefix=$work/fresh
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for f in bin/Portlotse share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/64x64/apps/$id.png \
         share/icons/hicolor/128x128/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg \
         share/man/man1/Portlotse.1.gz share/doc/portlotse/copyright share/doc/portlotse/changelog.gz; do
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
# man finds the page of the installed command under the prefix.
page=$(MANPATH=$prefix/share/man man -w Portlotse 2>&1) || true
[ "$page" = "$prefix/share/man/man1/Portlotse.1.gz" ] || { echo "man does not find the page of Portlotse: $page"; fail=1; }
[ $fail -eq 0 ] && echo "installed: program, icons, desktop entry, metainfo, manual page, copyright, changelog"

# What a prefix holds, folders and files, with their modes.
listing() { if [ -e "$1" ]; then (cd "$1" && find . -printf '%y %m %p\n' | sort); else echo absent; fi; }
# Each case lays out a prefix (or none), installs into it, and perhaps
# installs again (an update) or adds something of another program afterwards.
lived_in() {
  mkdir -p "$1/bin" "$1/share/applications" "$1/share/icons/hicolor/48x48/apps" "$1/share/man/man1"
  echo '[Desktop Entry]' >"$1/share/applications/other.desktop"
  echo 'keep' >"$1/share/man/man1/other.1"
  chmod 700 "$1/bin"
}
foreign_icon() {
  mkdir -p "$1/share/icons/hicolor/64x64/apps"
  echo 'another program' >"$1/share/icons/hicolor/64x64/apps/other.png"
}
for case in fresh lived_in updated foreign_icon_later; do
  prefix=$work/prefix-$case
  [ $case != lived_in ] || lived_in "$prefix"
  before=$(listing "$prefix")
  cmake --install "$build" --prefix "$prefix" >/dev/null
  [ $case != updated ] || cmake --install "$build" --prefix "$prefix" >/dev/null
  if [ $case = foreign_icon_later ]; then
    foreign_icon "$prefix"
    foreign_icon "$work/expected"
    before=$(listing "$work/expected")
  fi
  cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail=1; }
  after=$(listing "$prefix")
  if [ "$before" != "$after" ]; then
    echo "uninstall ($case) did not leave the prefix as it was:"
    diff <(echo "$before") <(echo "$after") || true
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "uninstalled: the files and the folders the install made, nothing else"
exit $fail
