# Shared set-up of the Wine tests, sourced by their scripts: a work folder,
# a virtual X display and a Wine prefix of their own, all removed when the
# script ends, and the small helpers the checks use.
#
#   . "$here/session.sh"
#   startDisplay [XVFB ARGS]   # exports DISPLAY, or exits with 77 (skipped)
#   startPrefix    # exports WINEPREFIX=$work/prefix and initialises it
#   waitForSecond S        # until the wall clock shows second S (61 s at most)
#   checkAddedPreset FILE  # the smoke tests' presets file after the presets
#                          # dialog added "Smoke preset" as the start preset
#
# A script may define scriptCleanup, which runs first at the end.
# shellcheck shell=bash

sessionScripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
wineRun=${WINE_RUN:-$sessionScripts/wine-run.sh}
# shellcheck source=SCRIPTDIR/../../scripts/as-root.sh
. "$sessionScripts/as-root.sh"

failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# check WHAT COMMAND...: passes or fails WHAT as COMMAND succeeds, with its status.
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; return 1; fi; }
now() { date +%s%N; }
# Seconds since a time taken with now, with two decimals.
waitForSecond() {
  local _
  for _ in $(seq 1300); do
    [ "$(date +%S)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
since() { local ms=$(( ($(now) - $1) / 1000000 )); printf '%d.%02d' $((ms / 1000)) $((ms % 1000 / 10)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallbell-wine.XXXXXX")
xvfbPid=""
# Processes the script started in the background; they end with it.
pids=()

# shellcheck disable=SC2317 # called by the trap
sessionCleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  if declare -F scriptCleanup >/dev/null; then scriptCleanup; fi
  if [ -d "$work/prefix" ]; then
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$work/prefix wineserver -w >/dev/null 2>&1
  fi
  [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null
  rm -rf "$work"
}
trap sessionCleanup EXIT

# Starts Xvfb on a free display (installing it when missing, as root or
# through sudo); extra arguments go to Xvfb.
startDisplay() {
  if ! command -v Xvfb >/dev/null 2>&1 && can_be_root "installing xvfb" 2>/dev/null; then
    as_root apt-get -q -y -o DPkg::Lock::Timeout=300 install --no-install-recommends xvfb \
      >/dev/null 2>&1 </dev/null
  fi
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
  fi
  # -displayfd lets the server pick a free display number and report it.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfbPid=$!
  local _
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfbPid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "SKIP: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 77
  fi
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
}

# A Wine prefix of this run, ready to start programs at once.
startPrefix() {
  export WINEPREFIX=$work/prefix
  local started
  started=$(now)
  "$wineRun" cmd /c exit 0 || { echo "FAIL: the Wine prefix could not be set up"; exit 1; }
  # NOTE: Wine hands titled and activated windows to the window manager and,
  # when one hides, waits up to 2 s for the manager to confirm; the virtual
  # display has none, so every hide would take 2 s. Unmanaged windows go at
  # once, as they do on a desktop with a window manager.
  "$wineRun" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    echo "note: the prefix keeps Wine's managed windows"
  echo "wine prefix ready in $(since "$started") s"
}

# The presets file once the presets dialog has added "Smoke preset" as preset
# 4 and made it the start preset: the settings-file header, the start preset
# (byte 16, after the 15-byte header) and the new record.
checkAddedPreset() {
  check "the presets file starts with the settings-file header" \
    test "$(head -c 9 "$1" 2>/dev/null | od -An -c | tr -s ' ')" = " T a l l b e l l \n"
  check "the new preset is the start preset" \
    test "$(od -An -tu1 -j15 -N1 "$1" 2>/dev/null | tr -d ' ')" = 4
  check "the presets file holds the new preset as record 4" \
    env LC_ALL=C grep -qaP '\xed\xfe\x00\x00\x04Smoke preset$' "$1"
}
