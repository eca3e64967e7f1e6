#!/usr/bin/env bash
# The x64 installer under Wine, in the prefix and on the display that
# scripts/test-windows made, as an administrator uses it:
#   msiexec /i installs Portlotse into Program Files\Portlotse, with a Start
#   menu entry and an entry under installed programs (version, publisher,
#   icon, folder, size); the program starts from that entry and sweeps;
#   another build of the same version, then the next version, each replace
#   what is installed; an older version is refused;
#   msiexec /x leaves no file and no registry key of ours;
#   the shipped x86 package installs (it is not started: Wine runs 64-bit
#   programs only here) into Program Files (x86)\Portlotse with its entry
#   in the 32-bit registry, and its msiexec /x too leaves nothing.
# msi_wine.sh MSI SAME_VERSION_MSI NEXT_VERSION_MSI PORTLOTSE_EXE X86_MSI I686_EXE
set -euo pipefail
export LC_ALL=C
here=$(dirname "$0")
msi=$1 rebuilt=$2 next=$3 exe=$4 x86_msi=$5 i686_exe=$6
drive=${WINEPREFIX:?set by scripts/test-windows}/drive_c
work=$(mktemp -d /tmp/portlotse-msi.XXXXXX)
fail=0
wine() { "$here/wine_run" "$@" 2>/dev/null | tr -d '\r'; }
cleanup() {
  wine taskkill /im Portlotse.exe >/dev/null || true
  for package in "$next" "$rebuilt" "$msi" "$x86_msi"; do wine msiexec /x "$package" /qn || true; done
  rm -rf "$work"
}
trap cleanup EXIT
problem() { echo "$*"; fail=1; }

property() { msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v p="$2" '$1 == p {print $2}'; }
# A GUID as Windows Installer names its keys: the first three groups and
# then each byte with its hex digits swapped.
packed() {
  local g=${1//[\{\}-]/}
  printf '%s%s%s%s\n' "$(rev <<<"${g:0:8}")" "$(rev <<<"${g:8:4}")" "$(rev <<<"${g:12:4}")" \
    "$(sed 's/\(.\)\(.\)/\2\1/g' <<<"${g:16}")"
}
# The registry below KEY as text.
registry() {
  wine reg export "$1" "$work/export.reg" /y >/dev/null || return 0
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'
}
# "PRODUCTCODE VERSION" for each entry named Portlotse under installed
# programs, of 64-bit packages or with the argument Wow6432Node of 32-bit ones.
entries() {
  registry "HKLM\\Software\\${1:+$1\\}Microsoft\\Windows\\CurrentVersion\\Uninstall" | awk '
    /^\[/ { key = $0; sub(/^.*\\/, "", key); sub(/\]$/, "", key) }
    $0 == "\"DisplayName\"=\"Portlotse\"" { name[key] = 1 }
    /^"DisplayVersion"=/ { v = $0; sub(/^"DisplayVersion"="/, "", v); sub(/"$/, "", v); version[key] = v }
    END { for (k in name) print k, version[k] }'
}
files() { (cd "$drive" && find . | sort); }
# A process that has ended but is not yet reaped holds nothing.
running() { [ -n "$1" ] && [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
install() { wine msiexec /i "$1" /qn; }
# value KEY NAME: the value's data as reg shows it.
value() { wine reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
# entry_shows KEY FOLDER EXE: the entry names FOLDER (as Windows writes it)
# and gives the size of EXE in KB.
entry_shows() {
  local key=$1 folder=$2 exe=$3 size
  [ "$(value "$key" InstallLocation)" = "$folder" ] ||
    problem "the entry's InstallLocation is '$(value "$key" InstallLocation)', not '$folder'"
  size=$(value "$key" EstimatedSize)
  [ -n "$size" ] && [ $((size)) -eq $((($(stat -c %s "$exe") + 1023) / 1024)) ] ||
    problem "the entry's EstimatedSize is '$size', not the program's $((($(stat -c %s "$exe") + 1023) / 1024)) KB"
}

code=$(property "$msi" ProductCode)
version=$(property "$msi" ProductVersion)
files >"$work/before"
for root in HKLM HKCU; do registry "$root" | grep -iF -e Portlotse | sort >"$work/$root.before" || true; done

install "$msi" || problem "msiexec /i $(basename "$msi") failed"
[ "$(entries)" = "$code $version" ] || problem "installed programs list: $(entries | tr '\n' ';'), not $code $version"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
wine reg query "$key" /v Publisher | grep -q 'REG_SZ *Portlotse-Werkstatt$' || problem "no publisher Portlotse-Werkstatt"
entry_shows "$key" 'C:\Program Files\Portlotse\' "$exe"
icon=$(wine reg query "HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$code")" /v ProductIcon |
  sed -n 's/^ *ProductIcon *REG_SZ *//p')
[ -n "$icon" ] && [ -f "$(wine winepath -u "$icon")" ] || problem "the entry's icon '$icon' is not there"
installed="$drive/Program Files/Portlotse/Portlotse.exe"
cmp -s "$exe" "$installed" || problem "Program Files\\Portlotse\\Portlotse.exe is not the program as built"
# The Start menu entry: Wine's Start menu for the machine is the user's.
files >"$work/installed"
mapfile -t links < <(comm -13 "$work/before" "$work/installed" | grep -i '\.lnk$')
if [ "${#links[@]}" -ne 1 ] || [[ ${links[0]} != */Start\ Menu/Programs/Portlotse.lnk ]]; then
  problem "Start menu entries: ${links[*]:-none}, not one Start Menu/Programs/Portlotse.lnk"
else
  # Started from there, it is the installed program, and it sweeps.
  bash "$here/e2e_wine.sh" start /unix "$drive/${links[0]#./}" || problem "started from the Start menu, it does not sweep"
  window=$(xdotool search --name 'Portlotse [(]RS232 Diagnostik[)]' | head -n 1 || true)
  pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
  started=$(tr '\0' '\n' 2>/dev/null </proc/"${pid:-0}"/cmdline | head -n 1 || true)
  [ "$started" = 'C:\Program Files\Portlotse\Portlotse.exe' ] || problem "the Start menu entry started '$started'"
  # Closed, it ends: until then Windows Installer cannot remove the running
  # exe. Without a window manager Wine waits 2 s for each window it hides,
  # so the process outlives its windows by seconds.
  wine taskkill /im Portlotse.exe >/dev/null || true
  for _ in $(seq 300); do running "$pid" || break; sleep 0.2; done
  ! running "$pid" || problem "Portlotse.exe did not end within 60 s of being closed"
fi

# Upgrades: each package replaces the one installed; an older one is refused.
codes=("$code")
for package in "$rebuilt" "$next"; do
  install "$package" || problem "msiexec /i $(basename "$package") over the installed one failed"
  codes+=("$(property "$package" ProductCode)")
  expected="${codes[-1]} $(property "$package" ProductVersion)"
  [ "$(entries)" = "$expected" ] || problem "after $(basename "$package"): $(entries | tr '\n' ';'), not $expected"
  cmp -s "$exe" "$installed" || problem "after $(basename "$package"): the program is gone"
  entry_shows "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${codes[-1]}" \
    'C:\Program Files\Portlotse\' "$exe"
done
install "$msi" && problem "version $version installed over a newer one"
[ "$(entries)" = "$expected" ] || problem "after refusing version $version: $(entries | tr '\n' ';'), not $expected"

wine msiexec /x "$next" /qn || problem "msiexec /x $(basename "$next") failed"
[ -z "$(entries)" ] || problem "still under installed programs after the uninstall: $(entries)"

# The shipped package, as far as a 64-bit Wine goes.
x86_code=$(property "$x86_msi" ProductCode)
codes+=("$x86_code")
install "$x86_msi" || problem "msiexec /i $(basename "$x86_msi") failed"
[ "$(entries Wow6432Node)" = "$x86_code $version" ] ||
  problem "32-bit installed programs list: $(entries Wow6432Node | tr '\n' ';'), not $x86_code $version"
[ -z "$(entries)" ] || problem "the x86 package is listed among the 64-bit programs: $(entries)"
entry_shows "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$x86_code" \
  'C:\Program Files (x86)\Portlotse\' "$i686_exe"
cmp -s "$i686_exe" "$drive/Program Files (x86)/Portlotse/Portlotse.exe" ||
  problem "Program Files (x86)\\Portlotse\\Portlotse.exe is not the shipped program"
wine msiexec /x "$x86_msi" /qn || problem "msiexec /x $(basename "$x86_msi") failed"
[ -z "$(entries Wow6432Node)" ] || problem "still under installed programs after the uninstall: $(entries Wow6432Node)"

# No file left but Windows Installer's own cache folder, empty.
files >"$work/after"
left=$(comm -13 "$work/before" "$work/after" | grep -vx './windows/Installer' || true)
[ -z "$left" ] && [ -z "$(ls -A "$drive/windows/Installer" 2>/dev/null)" ] ||
  problem "left after the uninstall: $left $(ls -A "$drive/windows/Installer" 2>/dev/null)"
# No registry key or value naming the program, its product or upgrade codes,
# but those that were there before (the test's own folders are named so).
names=(Portlotse "$(packed "$(property "$msi" UpgradeCode)")")
for c in "${codes[@]}"; do names+=("$c" "$(packed "$c")"); done
for root in HKLM HKCU; do
  registry "$root" | grep -iF "${names[@]/#/-e}" | sort >"$work/$root.after" || true
  found=$(comm -13 "$work/$root.before" "$work/$root.after")
  [ -z "$found" ] || problem "left in $root after the uninstall: $found"
done

[ $fail -eq 0 ] && echo "under Wine: installed with its folder and size listed, started from the Start menu, upgraded twice, refused a downgrade, uninstalled without a trace; the x86 package too installed and uninstalled without a trace"
exit $fail
