#!/usr/bin/env bash
# The real Portlotse.exe under Wine on the display scripts/test-windows made:
# Enter sweeps, and a screenshot shows COM1 and COM2 green, the rest red; the
# taskbar's entry is the application's window, titled "Portlotse".
# e2e_wine.sh PORTLOTSE_EXE, or any Wine command line that starts it, such as
# e2e_wine.sh start /unix SHORTCUT.
set -euo pipefail
shot_tool=${PORTLOTSE_SCREENSHOT:?set to the screenshot tool of the Linux build}
out=${PORTLOTSE_SHOT_DIR:-/tmp}/portlotse-wine-e2e.png
log=$(mktemp /tmp/portlotse-wine-e2e.XXXXXX)
"$(dirname "$0")/wine_run" "$@" >"$log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true; wait $app 2>/dev/null || true; rm -f "$log"' EXIT
# Wine starts a program slowly on a busy machine.
if ! timeout 90 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null; then
  echo "the window did not appear within 90 s"; cat "$log"; exit 1
fi
sleep 1
# Wine puts the client area at the designed place plus its frame: find it.
read -r x y < <(xdotool search --name 'Portlotse [(]RS232 Diagnostik[)]' getwindowgeometry --shell |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
# Without a window manager, keys go to the window under the pointer.
xdotool mousemove $((x + 300)) $((y + 300)) key Return
# Each field's point where the designer put it in the client area.
points=()
while read -r fx fy; do points+=("$((x + fx)),$((y + fy))"); done < <(awk '/^COM/ {print $2, $3}' "$(dirname "$0")/../support/result_fields.txt")
expected=("#008000" "#008000" "#ff0000" "#ff0000" "#ff0000" "#ff0000" "#ff0000" "#ff0000")
for attempt in $(seq 60); do
  sleep 0.5
  mapfile -t colours < <("$shot_tool" "$out" "${points[@]}" | awk '{print $2}')
  [ "${colours[*]}" = "${expected[*]}" ] && break
done
echo "screenshot: $out"
fail=0
for i in "${!expected[@]}"; do
  if [ "${colours[$i]:-none}" != "${expected[$i]}" ]; then
    echo "COM$((i + 1)): ${colours[$i]:-none}, expected ${expected[$i]}"; fail=1
  fi
done
white=$("$shot_tool" "$out" "$((x + 5)),$((y + 5))" | awk '{print $2}')
[ "$white" = "#ffffff" ] || { echo "the window is $white, not white"; fail=1; }
# What Wine tells a taskbar: the application's window is listed, the form
# (owned by it) is not.
form=$(xdotool search --name 'Portlotse [(]RS232 Diagnostik[)]' | head -n 1)
entry=$(xdotool search --name '^Portlotse$' | head -n 1)
if [ -z "$entry" ] || xprop -id "$entry" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; then
  echo "no taskbar entry titled Portlotse"; fail=1
fi
xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  { echo "the form has a taskbar entry of its own"; fail=1; }
[ $fail -eq 0 ] && echo "under Wine: COM1 and COM2 vorhanden, COM3 to COM8 nicht verfügbar; the taskbar says Portlotse"
exit $fail
