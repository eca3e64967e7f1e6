# Sourced: wine_prefix PREFIX COMS [DPI] makes a Wine prefix whose COM1 to
# COM8 (and COM12, when COMS/com12 exists) are the links COMS/com1 ..
# COMS/com8, pinned in its registry before
# Wine first starts (so that Wine never maps a real serial device of the
# machine into them: those go to COM9 and up), with the designer's Arial as
# its metric twin and the screen at DPI dots per inch (96 unless given); then
# starts its server (persistent) and services.
wine_prefix() {
  local prefix=$1 coms=$2 dpi=${3:-96} n
  mkdir -p "$prefix"
  {
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n'
    printf '[Software\\\\Wine\\\\Ports] 1700000000\n'
    for n in 1 2 3 4 5 6 7 8; do printf '"COM%d"="%s/com%d"\n' "$n" "$coms" "$n"; done
    # A port outside COM1..COM8, where the tests lay one out: named, never opened.
    [ ! -e "$coms/com12" ] || printf '"COM12"="%s/com12"\n' "$coms"
  } >"$prefix/system.reg"
  {
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n'
    printf '[Software\\\\Wine\\\\Fonts\\\\Replacements] 1700000000\n"Arial"="Liberation Sans"\n'
    printf '\n[Control Panel\\\\Desktop] 1700000000\n"LogPixels"=dword:%08x\n' "$dpi"
  } >"$prefix/user.reg"
  # No menu entries or file types on the Linux desktop from what Wine sets up.
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # The server and services before any program: otherwise the first one
  # waits on Wine's background processes holding its output. A first start
  # takes a while on a busy machine; each step has a bound of its own.
  wine_step 60 "the Wine server" "$prefix/wineserver.log" wineserver -p || return 1
  wine_step 300 "wineboot -i (the prefix's first start)" "$prefix/wineboot.log" /usr/lib/wine/wine64 wineboot -i || return 1
  wine_step 120 "wineboot (Wine's services)" "$prefix/wineboot.log" /usr/lib/wine/wine64 wineboot || return 1
  for n in 1 2 3 4 5 6 7 8; do
    [ "$(readlink "$prefix/dosdevices/com$n")" = "$coms/com$n" ] ||
      { echo "wine_prefix: Wine did not keep COM$n pinned" >&2; return 1; }
  done
}

# wine_step SECONDS WHAT LOG COMMAND...: runs COMMAND, its output appended to
# LOG, and says which step failed or did not finish within SECONDS.
wine_step() {
  local limit=$1 what=$2 log=$3 status=0
  shift 3
  timeout "$limit" "$@" </dev/null >>"$log" 2>&1 || status=$?
  if [ $status -eq 124 ]; then
    echo "wine_prefix: $what did not finish within $limit s (see $log)" >&2
  elif [ $status -ne 0 ]; then
    echo "wine_prefix: $what failed with status $status (see $log)" >&2
  fi
  return $status
}
