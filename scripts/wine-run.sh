#!/usr/bin/env bash
# Runs a Windows program under Wine without any interaction:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# stdin, stdout and stderr are the caller's; the exit code is the program's
# (125 when Wine itself could not be set up).
#
# Each run gets a throw-away Wine prefix that is removed afterwards, so runs in
# parallel never share state. Set WINEPREFIX to reuse one prefix across runs
# (much faster for many short runs); it is initialised on first use and kept.
# DISPLAY is passed on when set; console programs need none.
set -euo pipefail

die() { printf 'wine-run: %s\n' "$*" >&2; exit 125; }
# shellcheck source=SCRIPTDIR/as-root.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/as-root.sh"

[ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2; exit 2; }
case $1 in
  */*) [ -f "$1" ] || die "no such program: $1" ;;
esac

# Installs Wine from Debian when it is not there yet (as root, or through sudo).
ensure_wine() {
  if command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1 &&
    [ -x /usr/lib/wine/wine64 ]; then
    return 0
  fi
  can_be_root "installing wine and wine64" || exit 125
  local opts=(-q -y -o DPkg::Lock::Timeout=600)
  printf 'wine-run: installing wine\n' >&2
  if ! as_root apt-get "${opts[@]}" install --no-install-recommends wine wine64 >&2 </dev/null; then
    as_root apt-get "${opts[@]}" update >&2 </dev/null || true
    as_root apt-get "${opts[@]}" install --no-install-recommends wine wine64 >&2 </dev/null ||
      die "installing wine failed"
  fi
}

ensure_wine

# Everything Wine would otherwise ask, fetch or write outside the prefix is
# switched off: no Mono or Gecko installer (nothing to download), no menu
# entries or file associations in the user's desktop, no debug chatter.
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

readonly ownerFile=.wine-run-owner

# Removes the server socket folder that Wine keeps for a prefix outside it.
# NOTE: Wine 8 makes /tmp/wine-XXXXXX/server-<dev>-<inode> for each prefix and
# notes the first part in the prefix's "wineserver" file; nothing removes it.
remove_server_dir() {
  local prefix=$1 name dev ino
  name=$(cat "$prefix/wineserver" 2>/dev/null) || return 0
  case $name in wine-??????) ;; *) return 0 ;; esac
  [ -O "/tmp/$name" ] || return 0
  read -r dev ino < <(stat -c '%d %i' "$prefix") || return 0
  rm -rf "/tmp/$name/server-$(printf '%x-%x' "$dev" "$ino")"
  rmdir "/tmp/$name" 2>/dev/null || true
}
# Removes throw-away prefixes whose run was killed before it could clean up
# (a SIGKILL from a test time-out skips the traps below); each is about 700 MB.
remove_stale_prefixes() {
  local dir pid
  for dir in "${TMPDIR:-/tmp}"/wine-run.*; do
    if [ ! -O "$dir" ] || [ ! -f "$dir/$ownerFile" ]; then continue; fi
    pid=$(cat "$dir/$ownerFile" 2>/dev/null) || continue
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ -d "/proc/$pid" ] && continue
    WINEPREFIX=$dir wineserver -k >/dev/null 2>&1 || true
    remove_server_dir "$dir"
    rm -rf "$dir"
  done
}

remove_stale_prefixes

created=""
if [ -n "${WINEPREFIX:-}" ]; then
  mkdir -p "$WINEPREFIX"
  WINEPREFIX=$(cd "$WINEPREFIX" && pwd)
else
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
  created=$WINEPREFIX
  echo "$$" >"$WINEPREFIX/$ownerFile"
fi
export WINEPREFIX

# Ends every Wine process of a prefix this script made, then removes it.
# shellcheck disable=SC2317 # called from the traps
cleanup() {
  if [ -n "$created" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    remove_server_dir "$created"
    rm -rf "$created"
    created=""
  fi
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

readonly readyStamp=.wine-run-ready
# Creates the prefix's Windows tree and registry once. A shared prefix is
# initialised under a lock so parallel first runs do not race.
init_prefix() {
  [ -e "$WINEPREFIX/$readyStamp" ] && return 0
  exec 8>"$WINEPREFIX/.wine-run.lock"
  flock 8
  if [ ! -e "$WINEPREFIX/$readyStamp" ]; then
    wine wineboot --init </dev/null >/dev/null 2>&1 || die "wineboot failed in $WINEPREFIX"
    # NOTE: wineboot returns before the server has written the registry and
    # the helper processes it started have ended; a program started meanwhile
    # can race with that set-up.
    wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/$readyStamp"
  fi
  exec 8>&-
}

init_prefix

status=0
wine "$@" || status=$?
exit "$status"
