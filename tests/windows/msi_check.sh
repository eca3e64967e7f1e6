#!/usr/bin/env bash
# The tables of both installers, the shipped x86 one included: German, per
# machine into Program Files\Portlotse, the program as built, a Start menu
# entry, an entry under installed programs with the folder and the size of
# the program, and the upgrade rows that make every newer package replace it.
# msi_check.sh VERSION X86_MSI I686_EXE X64_MSI X86_64_EXE
set -euo pipefail
version=$1
upgrade_code='{0D0931D3-93FA-426A-84EF-03762D3BF1C8}'
fail=0

# has_row MSI TABLE COLUMN=VALUE...: a row of TABLE has all these values.
has_row() {
  local msi=$1 table=$2
  shift 2
  msiinfo export "$msi" "$table" | tr -d '\r' | awk -F '\t' -v want="$(printf '%s\n' "$@")" '
    NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; n = split(want, w, "\n"); next }
    NR <= 3 { next }
    { ok = 1
      for (j = 1; j <= n; j++) {
        eq = index(w[j], "="); name = substr(w[j], 1, eq - 1)
        if (!(name in column) || $column[name] != substr(w[j], eq + 1)) ok = 0 }
      if (ok) found = 1 }
    END { exit !found }'
}

check() {
  local msi=$1 exe=$2 platform=$3 program_files=$4 bits=$5
  if [ ! -f "$msi" ]; then echo "missing: $msi"; fail=1; return; fi
  local failures=()
  # German throughout: the Summary Information as the product.
  msiinfo suminfo "$msi" | tr -d '\r' | grep -qx "Template: $platform;1031" ||
    failures+=("not a German $platform package: $(msiinfo suminfo "$msi" | tr -d '\r' | grep '^Template:')")
  # Each: TABLE|COLUMN=VALUE|...
  local rows=(
    "Property|Property=ProductName|Value=Portlotse"
    "Property|Property=Manufacturer|Value=Portlotse-Werkstatt"
    "Property|Property=ProductVersion|Value=$version"
    "Property|Property=UpgradeCode|Value=$upgrade_code"
    "Property|Property=ALLUSERS|Value=1"
    "Property|Property=ARPPRODUCTICON|Value=Portlotse.ico"
    "Property|Property=ProductLanguage|Value=1031"
    "Icon|Name=Portlotse.ico"
    "Directory|Directory=INSTALLDIR|Directory_Parent=$program_files|DefaultDir=Portlotse"
    "Component|Component=Program|Directory_=INSTALLDIR|Attributes=$bits|KeyPath=Portlotse.exe"
    "File|File=Portlotse.exe|Component_=Program|FileName=Portlotse.exe|FileSize=$(stat -c %s "$exe")"
    "Shortcut|Directory_=ProgramMenuFolder|Name=Portlotse|Target=[#Portlotse.exe]|WkDir=INSTALLDIR"
    "CustomAction|Source=ARPINSTALLLOCATION|Target=[INSTALLDIR]"
    "Registry|Root=2|Key=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[ProductCode]|Name=EstimatedSize|Value=#$(( ($(stat -c %s "$exe") + 1023) / 1024 ))|Component_=Program"
    "Upgrade|UpgradeCode=$upgrade_code|VersionMin=0.0.0|ActionProperty=WIX_UPGRADE_DETECTED"
    "Upgrade|UpgradeCode=$upgrade_code|VersionMin=$version|ActionProperty=WIX_DOWNGRADE_DETECTED"
    "InstallExecuteSequence|Action=RemoveExistingProducts"
    "LaunchCondition|Condition=NOT WIX_DOWNGRADE_DETECTED"
  )
  local row fields
  for row in "${rows[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    has_row "$msi" "${fields[@]}" || failures+=("no ${fields[0]} row with ${fields[*]:1}")
  done
  # The newest version it replaces lies above its own (wixl writes no
  # inclusive maximum).
  msiinfo export "$msi" Upgrade | tr -d '\r' | awk -F '\t' -v v="$version" '
    function n(s, p) { split(s, p, "."); return (p[1] * 256 + p[2]) * 65536 + p[3] }
    $7 == "WIX_UPGRADE_DETECTED" && n($3) > n(v) { found = 1 } END { exit !found }' ||
    failures+=("does not replace version $version itself")
  local failure
  for failure in "${failures[@]}"; do echo "$(basename "$msi"): $failure"; done
  [ ${#failures[@]} -eq 0 ] || { fail=1; return; }
  echo "$(basename "$msi"): $platform, per machine into $program_files\\Portlotse, version $version, replaces older ones"
}
check "$2" "$3" Intel ProgramFilesFolder 0
check "$4" "$5" x64 ProgramFiles64Folder 256
exit $fail
