#!/usr/bin/env bash
# The two executables as built: PE32 (i686, the shipped one) and PE32+
# (x86_64) GUI programs that import only Windows' own DLLs, CreateFileA and
# CloseHandle from KERNEL32 among them. static_check.sh I686_EXE X86_64_EXE
set -euo pipefail
fail=0
check() {
  local exe=$1 objdump=$2 magic=$3
  if [ ! -f "$exe" ]; then echo "missing: $exe"; fail=1; return; fi
  local dump
  dump=$("$objdump" -p "$exe")
  grep -qE "^Magic[[:space:]]+$magic" <<<"$dump" || { echo "$exe: not a $4 image"; fail=1; }
  grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || { echo "$exe: not a GUI program"; fail=1; }
  local dlls
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' | sort -u)
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL|USER32.DLL|GDI32.DLL|COMCTL32.DLL|MSVCRT.DLL|ADVAPI32.DLL|SHELL32.DLL) ;;
      *) echo "$exe imports $dll, no Windows system DLL"; fail=1 ;;
    esac
  done
  # The import names listed under KERNEL32.dll.
  local kernel32
  kernel32=$(awk '/DLL Name:/ {inside = (tolower($3) == "kernel32.dll")} inside' <<<"$dump")
  for name in CreateFileA CloseHandle; do
    grep -qE "[[:space:]]$name$" <<<"$kernel32" || { echo "$exe does not import $name from KERNEL32"; fail=1; }
  done
  echo "$(basename "$(dirname "$(dirname "$exe")")"): $4 GUI, imports: $(tr '\n' ' ' <<<"$dlls")"
}
check "$1" i686-w64-mingw32-objdump 010b PE32
check "$2" x86_64-w64-mingw32-objdump 020b PE32+
exit $fail
