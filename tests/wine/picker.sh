#!/usr/bin/env bash
# The colour picker of the Windows build under Wine, on a virtual X display,
# opened by tallbell-tool.exe picker show:
#   - its strip and square on the screen equal the tool's export of the same
#     colour (tallbell-tool.exe picker render) pixel by pixel;
#   - its fields show the colour; a value typed above 255 counts as 255 and
#     OK returns the colour; the close box returns 0.
#
#   tests/wine/picker.sh TALLBELL_TOOL_EXE WINDRIVER_EXE
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server).
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: picker.sh TALLBELL_TOOL_EXE WINDRIVER_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolExe=$(realpath "$1")
driverExe=$(realpath "$2")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"

pickerPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$pickerPid" ] && kill "$pickerPid" 2>/dev/null; }

driver() { "$wineRun" "$driverExe" "$@"; }
tool() { "$wineRun" "$toolExe" "$@"; }
winPath() { local p=${1//\//\\}; echo "Z:$p"; }

# Opens the picker with a colour; its state line goes to $work/state.txt.
openPicker() {
  tool picker show "$1" >"$work/picked.txt" 2>&1 </dev/null &
  pickerPid=$!
  if ! driver wait 240 visible 30000 >"$work/state.txt"; then
    fail "the picker did not appear within 30 s"
    cat "$work/state.txt" "$work/picked.txt"
    exit 1
  fi
}
# Waits for the tool to end; what it picked is in $work/picked.txt.
awaitPicker() {
  wait "$pickerPid"
  pickerPid=""
}
fieldsOf() { driver controls 240 | sed -n 's/^control \([1-4]\) .* text="\(.*\)"$/\2/p' | paste -sd,; }

mkdir -p "$work/fb"
startDisplay -fbdir "$work/fb" -nocursor
startPrefix

# --- the drawing -------------------------------------------------------------
colour=0xC0E0A030
openPicker "$colour"
state=$(head -n1 "$work/state.txt")
echo "picker: $state"
check "the picker is a topmost tool window without an owner" \
  grep -q "visible=1 .*topmost=1 .*toolwindow=1" <<<"$state"
check "the fields show 48, 160, 224, 192" test "$(fieldsOf)" = "48,160,224,192"
sleep 1
cp "$work/fb/Xvfb_screen0" "$work/screen.xwd"
tool picker render "$colour" "$(winPath "$work/render.png")" >"$work/render.txt" 2>&1 ||
  fail "the tool does not render the picker"
PYTHONPATH="$here/../tools" python3 - "$work/screen.xwd" "$state" "$work/render.png" \
  >"$work/compare.txt" 2>&1 <<'PYTHON'
import re, sys
from rgbapng import readRgbaPng
from xwdscreen import readXwd

screenFile, state, renderFile = sys.argv[1:4]
x0, y0, w, h = (int(re.search(r"\b%s=(-?\d+)" % k, state).group(1)) for k in ("x", "y", "w", "h"))
# The client area (368 x 368) sits in the frame: equal side and bottom borders.
border = (w - 368) // 2
cx, cy = x0 + border, y0 + h - 368 - border
_, _, screen = readXwd(screenFile)
rw, rh, rows = readRgbaPng(renderFile)
# The square's marker at (sx + 37, sy + 5), from the tool's report.
report = open(renderFile.replace("render.png", "render.txt")).read()
markerX = int(re.search(r"\bsx=(\d+)", report).group(1)) + 37
markerY = int(re.search(r"\bsy=(\d+)", report).group(1)) + 5
bad = 0
# The export: strip at (0, 0), 20 x 344; square at (32, 0), 256 x 256. The
# markers lie over both on the screen: the strip's middle rows and the
# square's marker are left out.
areas = [(0, 0, 20, 344, 12, 12), (32, 0, 256, 256, 44, 12)]
for ax, ay, aw, ah, sx, sy in areas:
    for y in range(ah):
        for x in range(aw):
            px, py = sx + x, sy + y
            if 9 <= px < 35 and 180 <= py < 187: continue  # strip marker at row 171
            if 0 <= px - (markerX) < 16 and 0 <= py - markerY < 16: continue
            want = tuple(rows[ay + y][4 * (ax + x):4 * (ax + x) + 3])
            got = screen(cx + sx + x, cy + sy + y)
            if want != got:
                if bad < 5: print("pixel", sx + x, sy + y, "screen", got, "export", want)
                bad += 1
print("differing", bad)
sys.exit(1 if bad else 0)
PYTHON
result=$?
cat "$work/compare.txt"
check "the strip and the square on the screen equal the tool's export" test "$result" = 0

# --- typed values, OK and the close box ----------------------------------------
driver type 240 1 300 >/dev/null
sleep 0.5
driver press 240 5 >/dev/null
awaitPicker
check "300 typed into red counts as 255 and OK returns the colour" \
  grep -q "^picked 0xC0E0A0FF" "$work/picked.txt"

# A drag of the red bar beyond its end: the pointer is confined to the bar
# meanwhile, and only red changes.
openPicker 0x80402010
driver mouse 240 down 100 285 >"$work/down.txt"
driver mouse 240 move 360 285 >"$work/move.txt"
driver mouse 240 up 360 285 >"$work/up.txt"
cat "$work/down.txt" "$work/move.txt" "$work/up.txt"
state=$(head -n1 "$work/state.txt")
x0=$(sed -n 's/.* x=\(-\?[0-9]*\) .*/\1/p' <<<"$state")
w=$(sed -n 's/.* w=\([0-9]*\) .*/\1/p' <<<"$state")
y0=$(sed -n 's/.* y=\(-\?[0-9]*\) .*/\1/p' <<<"$state")
h=$(sed -n 's/.* h=\([0-9]*\) .*/\1/p' <<<"$state")
border=$(( (w - 368) / 2 ))
left=$(( x0 + border + 44 )) top=$(( y0 + h - 368 - border + 280 ))
check "the pointer is confined to the red bar during the drag" \
  grep -q "clip=$left,$top,$((left + 256)),$((top + 10))" "$work/move.txt"
check "the confinement ends with the drag" \
  bash -c "! grep -q 'clip=$left,$top,' '$work/up.txt'"
check "the fields show red at its end and the rest unchanged" test "$(fieldsOf)" = "255,32,64,128"
driver press 240 5 >/dev/null
awaitPicker
check "OK returns the colour with only red changed" grep -q "^picked 0x804020FF" "$work/picked.txt"

openPicker 0
check "0 opens as 0xFFE0A030" test "$(fieldsOf)" = "48,160,224,255"
driver key 240 alt+f4 >/dev/null
awaitPicker
check "the close box returns 0" grep -q "^picked 0x00000000" "$work/picked.txt"

[ "$failures" -eq 0 ]
