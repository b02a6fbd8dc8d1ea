#!/usr/bin/env bash
# The display window of the real Windows program under Wine, on a virtual X
# display with a compositing manager and a coloured desktop, as a user sees
# it on the screen:
#   - the dial is round and composited: the corners of the window's square
#     show the desktop, the face is the face blended over it, and the soft
#     edge pixels of the rim are a blend of rim and desktop;
#   - every pixel of the window equals the tool's render of the same moment
#     (tallbell-tool.exe dial render, same preset) blended over the desktop
#     colour, within a small tolerance; the numerals are left out, since
#     their glyphs are the text renderer's business.
#
#   tests/wine/dial.sh TALLBELL_EXE TALLBELL_TOOL_EXE WINDRIVER_EXE
#
# The screen is read from the X server's frame buffer file (Xvfb -fbdir),
# which holds what the compositing manager drew. NOTE: an X client reading
# the root window (xwd -root) gets the server's own copy of each
# redirected window, without alpha blending, instead of what is shown.
# The program shows the real clock and draws a frame each second of its
# tick counter, so the screen is read when stable, and the tool renders each
# second the frame can show; the best match is the one shown.
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server or compositing manager).
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: dial.sh TALLBELL_EXE TALLBELL_TOOL_EXE WINDRIVER_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
toolExe=$(realpath "$2")
driverExe=$(realpath "$3")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"
# shellcheck source=SCRIPTDIR/../tools/dial_screen.sh
. "$here/../tools/dial_screen.sh"

# The desktop colour (RRGGBB) and the dial: its place, size and colours with
# three different channels, so a swapped or lost channel shows.
readonly desktop=3366CC
readonly dialX=300 dialY=200 dialSize=200
readonly tolerance=2

programPid=""
backdropPid=""
compositorPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() {
  [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
  [ -n "$backdropPid" ] && kill "$backdropPid" 2>/dev/null
  [ -n "$compositorPid" ] && kill "$compositorPid" 2>/dev/null
}

driver() { "$wineRun" "$driverExe" "$@"; }
tool() { "$wineRun" "$toolExe" "$@"; }
# The Windows path of a Linux path (through drive Z:).
winPath() { local p=${1//\//\\}; echo "Z:$p"; }

# Installs a Debian package that provides COMMAND when it is missing and root
# is at hand; returns 1 when the command is still missing.
ensureCommand() {
  if ! command -v "$1" >/dev/null 2>&1 && can_be_root "installing $2" 2>/dev/null; then
    as_root apt-get -q -y -o DPkg::Lock::Timeout=300 install --no-install-recommends "$2" \
      >/dev/null 2>&1 </dev/null
  fi
  command -v "$1" >/dev/null 2>&1
}

# Starts Xvfb on a free display with its frame buffer in $work/fb, and a
# compositing manager on it.
startCompositedDisplay() {
  ensureCommand xcompmgr xcompmgr || { echo "SKIP: xcompmgr is not installed"; exit 77; }
  mkdir -p "$work/fb"
  startDisplay -fbdir "$work/fb"
  xcompmgr >"$work/xcompmgr.log" 2>&1 </dev/null &
  compositorPid=$!
  sleep 0.3
  kill -0 "$compositorPid" 2>/dev/null || { echo "SKIP: xcompmgr did not start"; cat "$work/xcompmgr.log"; exit 77; }
}

started=$(now)
startCompositedDisplay
startPrefix

# --- the desktop and the program ------------------------------------------------
driver backdrop "$desktop" >"$work/backdrop.txt" 2>&1 &
backdropPid=$!
for _ in $(seq 100); do grep -q '^backdrop: ready' "$work/backdrop.txt" && break; sleep 0.1; done
grep -q '^backdrop: ready' "$work/backdrop.txt" || { fail "the desktop window did not appear"; exit 1; }

mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
presetsFile=$work/app/Tallbell_Presets
if ! tool presets write "$(winPath "$presetsFile")" showDisplay=1 displayX=$dialX displayY=$dialY \
  displaySize=$dialSize dialCentreColour=0xA0E0B060 dialEdgeColour=0x5030A0F0 \
  dialMarkColour=0xFF204060 gradientMiddle=60 showProgressRing=1 >"$work/presets.log" 2>&1; then
  fail "the presets file cannot be written"
  cat "$work/presets.log"
  exit 1
fi
tool dial layout --presets "$(winPath "$presetsFile")" >"$work/layout.json" 2>"$work/layout.log" ||
  { fail "the tool gives no layout"; cat "$work/layout.log"; exit 1; }

"$wineRun" "$work/app/Tallbell.exe" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!
if ! driver wait 194 visible 30000 >"$work/display.txt"; then
  fail "the display window did not appear within 30 s"
  cat "$work/display.txt" "$work/program.log"
  exit 1
fi
state=$(head -n1 "$work/display.txt")
echo "display window: $state"
check "the display window is layered, ${dialSize} x ${dialSize} at $dialX,$dialY" \
  grep -q "visible=1 x=$dialX y=$dialY w=$dialSize h=$dialSize .*layered=1" <<<"$state"

# --- the screen -----------------------------------------------------------------------
renderAt() { tool dial render "$(winPath "$1")" --presets "$(winPath "$presetsFile")" --now "$2"; }
readStableScreen "$work/fb/Xvfb_screen0"
renderMoments renderAt

# --- the comparison -----------------------------------------------------------------
python3 "$here/../tools/dial_compare.py" "$work/screen-a.xwd" "$dialX" "$dialY" "$desktop" "$tolerance" "$work/layout.json" \
  "${renders[@]}" >"$work/compare.txt" 2>&1
rc=$?
sed 's/^/  | /' "$work/compare.txt"
grep -q '^FAIL ' "$work/compare.txt" && failures=$((failures + $(grep -c '^FAIL ' "$work/compare.txt")))
[ "$rc" != 0 ] && ! grep -q '^FAIL ' "$work/compare.txt" && fail "the comparison did not run"
check "the program still runs" kill -0 "$programPid"

echo "dial test took $(since "$started") s"
if [ "$failures" = 0 ]; then echo "dial: all checks passed"; exit 0; fi
echo "dial: $failures checks failed"
exit 1
