#!/usr/bin/env bash
# The display window of the Linux program on a virtual X display with a
# compositing manager and a desktop of one colour, as a user sees it:
#   - the dial is round and composited: the corners of the window's square
#     show the desktop, the face is blended over it, the soft rim edge too;
#   - every pixel of the window equals the headless tool's render of the same
#     moment blended over the desktop colour, within a small tolerance; the
#     numerals are left out, since their glyphs are the text renderer's.
#   - the time from the program's start to the first frame on the screen.
#
#   tests/linux/dial.sh TALLBELL TALLBELL_TOOL
#
# The screen is read from the X server's frame buffer file (Xvfb -fbdir),
# which holds what the compositing manager drew.
# Exit code 0 passed, 1 failed, 77 skipped (no X server or compositing manager).
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: dial.sh TALLBELL TALLBELL_TOOL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
toolExe=$(realpath "$2")
[ -x "$toolExe" ] || { echo "FAIL the headless tool $toolExe is missing (cmake --build --preset headless)"; exit 1; }
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"
# shellcheck source=SCRIPTDIR/../tools/dial_screen.sh
. "$here/../tools/dial_screen.sh"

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

command -v xcompmgr >/dev/null || { echo "SKIP: xcompmgr is not installed"; exit 77; }
command -v xwud >/dev/null || { echo "SKIP: xwud is not installed"; exit 77; }
mkdir -p "$work/fb"
startDisplay -fbdir "$work/fb"
xcompmgr >"$work/xcompmgr.log" 2>&1 </dev/null &
compositorPid=$!
sleep 0.3
kill -0 "$compositorPid" 2>/dev/null || { echo "SKIP: xcompmgr did not start"; exit 77; }

# The desktop: a window of one colour over the whole screen, below the program's.
python3 "$here/../tools/dial_compare.py" --desktop 1280 1024 "$desktop" "$work/desktop.xwd"
xwud -in "$work/desktop.xwd" -geometry +0+0 >/dev/null 2>&1 &
backdropPid=$!
sleep 0.5

freshFolders
mkdir -p "$XDG_CONFIG_HOME/Tallbell"
presetsFile=$XDG_CONFIG_HOME/Tallbell/Presets
if ! "$toolExe" presets write "$presetsFile" showDisplay=1 displayX=$dialX displayY=$dialY \
  displaySize=$dialSize dialCentreColour=0xA0E0B060 dialEdgeColour=0x5030A0F0 \
  dialMarkColour=0xFF204060 gradientMiddle=60 showProgressRing=1 >"$work/presets.log" 2>&1; then
  fail "the presets file cannot be written"
  cat "$work/presets.log"
  exit 1
fi
"$toolExe" dial layout --presets "$presetsFile" >"$work/layout.json" 2>"$work/layout.log" ||
  { fail "the tool gives no layout"; cat "$work/layout.log"; exit 1; }

# The time to the first frame: from the start until the screen shows the
# dial's corner pixel of the rim (the window's centre column at its top edge),
# watched by one process that reads the screen every millisecond.
python3 "$here/../tools/dial_compare.py" --wait-change "$work/fb/Xvfb_screen0" \
  $((dialX + dialSize / 2)) $((dialY + dialSize / 2)) 20 >"$work/firstframe.txt" &
watcherPid=$!
for _ in $(seq 200); do grep -q ready "$work/firstframe.txt" 2>/dev/null && break; sleep 0.02; done
startNs=$(now)
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!
firstMs=""
if wait "$watcherPid"; then
  firstMs=$(( ($(tail -n1 "$work/firstframe.txt") - startNs) / 1000000 ))
fi
check "the dial appears on the screen" test -n "$firstMs"
[ -n "$firstMs" ] || { cat "$work/program.log"; exit 1; }
echo "start to the first dial frame on the screen: $firstMs ms"

renderAt() { "$toolExe" dial render "$1" --presets "$presetsFile" --now "$2"; }
readStableScreen "$work/fb/Xvfb_screen0"
renderMoments renderAt

python3 "$here/../tools/dial_compare.py" "$work/screen-a.xwd" "$dialX" "$dialY" "$desktop" "$tolerance" \
  "$work/layout.json" "${renders[@]}" >"$work/compare.txt" 2>&1
rc=$?
sed 's/^/  | /' "$work/compare.txt"
grep -q '^FAIL ' "$work/compare.txt" && failures=$((failures + $(grep -c '^FAIL ' "$work/compare.txt")))
[ "$rc" != 0 ] && ! grep -q '^FAIL ' "$work/compare.txt" && fail "the comparison did not run"
check "the program still runs" kill -0 "$programPid"
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$programPid/status")
echo "resident memory while counting down the dial: $((rss / 1024)) MB ($rss kB)"

if [ "$failures" = 0 ]; then echo "dial: all checks passed"; exit 0; fi
echo "dial: $failures checks failed"
exit 1
