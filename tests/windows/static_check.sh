#!/usr/bin/env bash
# The two executables as shipped: PE32 (i686) and PE32+ (x86_64) GUI
# programs for Windows XP SP3 (5.1) and XP x64 (5.2) that import only the
# functions of ALLOWED, none newer than that Windows, CreateFileA and
# CloseHandle among them; with German version information; stripped, and
# naming none of the FOLDERs they were built in.
# static_check.sh ALLOWED I686_EXE X86_64_EXE FOLDER...
set -euo pipefail
allowed=$1 i686=$2 x86_64=$3
shift 3
folders=("$@")
fail=0
# Called within check, whose exe it names.
problem() { echo "$name: $*"; bad=1; }

# DLL!Function and the NT version (times ten) of the oldest Windows that has it.
known=$(awk '!/^#/ && NF == 3 {
  split("2000 50 XP 51 2003 52 Vista 60 7 61 8 62 10 100", v, " ")
  for (i = 1; i < 14; i += 2) if (v[i] == $3) version = v[i + 1]
  print toupper($1) "!" $2, version, $3 }' "$allowed")

check() {
  local exe=$1 objdump=$2 magic=$3 kind=$4 version=$5
  local name=$exe bad=0
  if [ ! -f "$exe" ]; then echo "missing: $exe"; fail=1; return; fi
  local dump
  dump=$("$objdump" -p "$exe")
  grep -qE "^Magic[[:space:]]+$magic" <<<"$dump" || problem "not a $kind image"
  grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || problem "not a GUI program"
  local field
  for field in OSystem Subsystem; do
    local major minor
    major=$(awk -v f="Major${field}Version" '$1 == f {print $2}' <<<"$dump")
    minor=$(awk -v f="Minor${field}Version" '$1 == f {print $2}' <<<"$dump")
    [ "$major.$minor" = "$version" ] ||
      problem "the PE header's Major/Minor${field}Version say $major.$minor, not $version"
  done

  # Each import as DLL!Function (ordinals as DLL!#n), against the list.
  local imports problems
  imports=$(awk '/^[[:space:]]*DLL Name:/ {dll = toupper($3); next}
                 /^$/ {dll = ""}
                 dll != "" && /^\t[0-9a-f]+\t/ {print dll "!" ($3 == "<none>" ? "#" $2 : $3)}' <<<"$dump")
  problems=$(awk -v limit="${version/./}" -v list="$(basename "$allowed")" \
    'NR == FNR {known[$1] = $2; windows[$1] = $3; next}
    !($1 in known) {print "imports " $1 ", which " list " does not list (add it with the oldest Windows that has it)"; next}
    known[$1] > limit {print "imports " $1 ", which needs Windows " windows[$1]}' \
    <(echo "$known") <(echo "$imports"))
  [ -z "$problems" ] || { awk -v n="$name" '{print n ": " $0}' <<<"$problems"; bad=1; }
  for fn in CreateFileA CloseHandle; do
    grep -qx "KERNEL32.DLL!$fn" <<<"$imports" || problem "does not import $fn from KERNEL32"
  done

  # The version information is German (0x0407), as the program is.
  local languages
  languages=$(awk '/^[0-9a-f]+   Entry: / {type = $4}
                   /^[0-9a-f]+       Entry: ID: / && type == "0x000010," {sub(/,$/, "", $4); print $4}' <<<"$dump")
  [ "$languages" = 0x000407 ] || problem "its version information is tagged ${languages:-nothing}, not 0x0407"

  # Stripped, and no build path left in it.
  "$objdump" -f "$exe" | grep -q HAS_SYMS && problem "carries a symbol table"
  "$objdump" -h "$exe" | grep -q ' \.debug_' && problem "carries debug sections"
  local folder
  for folder in "${folders[@]}"; do
    grep -qaF "${folder%/}" "$exe" && problem "names the build folder ${folder%/}"
  done
  if [ $bad -eq 0 ]; then
    echo "$name: $kind GUI for Windows $version, $(wc -l <<<"$imports") imports, all allowed, stripped, version information in German"
  fi
  fail=$((fail | bad))
}
check "$i686" i686-w64-mingw32-objdump 010b PE32 5.1
check "$x86_64" x86_64-w64-mingw32-objdump 020b PE32+ 5.2
exit $fail
