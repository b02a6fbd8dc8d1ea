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
# The first frame follows the window within a second; then two reads 50 ms
# apart that agree hold one whole frame, composed at most one tick-counter
# second (and a pass of 20 ms) before the first read.
sleep 1.2
stable=0
for _ in $(seq 10); do
  before=$(date +%s%N)
  cp "$work/fb/Xvfb_screen0" "$work/screen-a.xwd"
  sleep 0.05
  cp "$work/fb/Xvfb_screen0" "$work/screen-b.xwd"
  after=$(date +%s%N)
  if cmp -s "$work/screen-a.xwd" "$work/screen-b.xwd"; then stable=1; break; fi
done
[ "$stable" = 1 ] || { fail "the screen never held still for 50 ms"; exit 1; }
first=$(( (before - 1100000000) / 1000000000 ))
last=$(( after / 1000000000 ))
renders=()
for ((second = first; second <= last; second++)); do
  moment=$(date -d "@$second" '+%F %T')
  png=$work/render-$second.png
  if tool dial render "$(winPath "$png")" --presets "$(winPath "$presetsFile")" --now "$moment" \
    >"$work/render.log" 2>&1; then
    renders+=("$second=$moment=$png")
  else
    fail "the tool does not render $moment"
    cat "$work/render.log"
  fi
done
[ ${#renders[@]} -gt 0 ] || exit 1

# --- the comparison -----------------------------------------------------------------
PYTHONPATH="$here/../tools" python3 - "$work/screen-a.xwd" "$dialX" "$dialY" "$desktop" "$tolerance" "$work/layout.json" \
  "${renders[@]}" >"$work/compare.txt" 2>&1 <<'PYTHON'
import json, math, sys
from rgbapng import readRgbaPng
from xwdscreen import readXwd

screenFile, x0, y0, desktop, tol, layoutFile = sys.argv[1:7]
x0, y0, tol = int(x0), int(y0), int(tol)
bg = (int(desktop[0:2], 16), int(desktop[2:4], 16), int(desktop[4:6], 16))
layout = json.load(open(layoutFile))
C = layout["centre"]

def readPng(path):
    w, h, rows = readRgbaPng(path)
    return w, h, lambda x, y: tuple(rows[y][4 * x:4 * x + 4])

def blend(rgba):
    a = rgba[3]
    return tuple((rgba[i] * a + bg[i] * (255 - a)) / 255.0 for i in range(3))

_, _, screen = readXwd(screenFile)
fontPixels = round(layout["numeralFontSize"] * 96 / 72)
numerals = []
for n in range(12):
    angle = (-60 + 30 * n) * 3.1415927 / 180
    numerals.append((round(C + math.cos(angle) * layout["numeralRing"]),
                     round(C + math.sin(angle) * layout["numeralRing"])))
def isNumeral(x, y):
    return any(abs(x - nx) <= 0.8 * fontPixels and abs(y - ny) <= 0.75 * fontPixels for nx, ny in numerals)

failures = 0
def check(what, ok):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    if not ok: failures += 1

best = None
for arg in sys.argv[7:]:
    second, moment, path = arg.split("=", 2)
    w, h, render = readPng(path)
    worst, total, compared, worstAll = 0, 0, 0, 0
    for y in range(h):
        for x in range(w):
            want = blend(render(x, y))
            got = screen(x0 + x, y0 + y)
            d = max(abs(g - e) for g, e in zip(got, want))
            worstAll = max(worstAll, d)
            if isNumeral(x, y): continue
            worst, total, compared = max(worst, d), total + d, compared + 1
    mean = total / compared
    print("moment %s: max difference %.2f, mean %.4f over %d pixels (numerals included: max %.2f)"
          % (moment, worst, mean, compared, worstAll))
    if best is None or mean < best[0]:
        best = (mean, worst, compared, moment, w, h, render)

mean, worst, compared, moment, w, h, render = best
print("shown: %s" % moment)
check("the render is %d x %d, the window's size" % (w, h), w == h == 2 * C)

# Corners of the square outside the rim: the desktop, exactly.
corner = [(x, y) for y in range(h) for x in range(w)
          if math.hypot(x + 0.5 - C, y + 0.5 - C) > C + 1.5 and render(x, y)[3] == 0]
cornerBad = sum(1 for x, y in corner if screen(x0 + x, y0 + y) != bg)
check("the %d corner pixels of the square show the desktop (%d differ)" % (len(corner), cornerBad),
      len(corner) > 0 and cornerBad == 0)
outside = [screen(x0 - 3, y0 - 3), screen(x0 + w + 2, y0 + h + 2)]
check("the desktop around the window is %s" % desktop, all(p == bg for p in outside))

# The face at half the radius on the diagonals: translucent in the render, so
# the screen must be the blend, far from both the desktop and the face alone.
facePoints = []
for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
    x, y = round(C + dx * C * 0.35), round(C + dy * C * 0.35)
    rgba = render(x, y)
    if 0 < rgba[3] < 255: facePoints.append((x, y, rgba))
def composited(x, y, rgba):
    got, want = screen(x0 + x, y0 + y), blend(rgba)
    alone = tuple(rgba[i] * rgba[3] / 255.0 for i in range(3))
    return (max(abs(g - e) for g, e in zip(got, want)) <= tol and
            max(abs(g - b) for g, b in zip(got, bg)) >= 16 and
            max(abs(g - a) for g, a in zip(got, alone)) >= 16)
check("the face is blended over the desktop (%d of %d points)"
      % (sum(composited(*p) for p in facePoints), len(facePoints)),
      len(facePoints) >= 2 and all(composited(*p) for p in facePoints))

# The soft outer edge of the rim.
edge = [(x, y) for y in range(h) for x in range(w)
        if math.hypot(x + 0.5 - C, y + 0.5 - C) > C - 1.5 and 0 < render(x, y)[3] < 255]
edgeWorst = max((max(abs(g - e) for g, e in zip(screen(x0 + x, y0 + y), blend(render(x, y))))
                 for x, y in edge), default=99)
check("the %d half-transparent edge pixels are blends of rim and desktop (max difference %.2f)"
      % (len(edge), edgeWorst), len(edge) >= 4 * C and edgeWorst <= tol)

check("the window shows the render of %s blended over the desktop: max difference %.2f <= %d, "
      "mean %.4f, %d pixels compared" % (moment, worst, tol, mean, compared), worst <= tol)
sys.exit(1 if failures else 0)
PYTHON
rc=$?
sed 's/^/  | /' "$work/compare.txt"
grep -q '^FAIL ' "$work/compare.txt" && failures=$((failures + $(grep -c '^FAIL ' "$work/compare.txt")))
[ "$rc" != 0 ] && ! grep -q '^FAIL ' "$work/compare.txt" && fail "the comparison did not run"
check "the program still runs" kill -0 "$programPid"

echo "dial test took $(since "$started") s"
if [ "$failures" = 0 ]; then echo "dial: all checks passed"; exit 0; fi
echo "dial: $failures checks failed"
exit 1
