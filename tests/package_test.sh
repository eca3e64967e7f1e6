#!/usr/bin/env bash
# cpack -G DEB builds a Debian package that names what the program needs at
# run time; unpacked into a temporary root, the program starts from there
# under Xvfb. package_test.sh BUILD APP_ID
set -euo pipefail
build=$(cd "$1" && pwd) id=$2
work=$(mktemp -d /tmp/portlotse-package.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
fail=0
# The package names alone, without their versions.
names=" $(sed -E 's/ \([^)]*\)//g; s/,//g' <<<"$depends") "
for need in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libstdc++6 libc6 fonts-liberation2 qt6-qpa-plugins qt6-translations-l10n; do
  [[ $names == *" $need "* ]] || { echo "Depends lacks $need"; fail=1; }
done
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/Portlotse usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/64x64/apps/$id.png; do
  [ -e "$work/root/$f" ] || { echo "the package lacks /$f"; fail=1; }
done

mkdir -p "$work/prefix/dosdevices"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb WINEPREFIX=$work/prefix
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
"$work/root/usr/bin/Portlotse" >"$work/portlotse.log" 2>&1 &
pids+=($!)
if ! timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null; then
  echo "the packaged program showed no window"; cat "$work/portlotse.log"; fail=1
fi
[ $fail -eq 0 ] && echo "packaged: $(basename "$deb"), starts from its own root"
exit $fail
