#!/usr/bin/env bash
# Makes the README's picture of the colour picker, docs/pictures/colour-picker.png:
# the real Windows dialog (tallbell-tool.exe picker show, win32 build) under
# Wine on a virtual X display, opened with a half-transparent colour so the
# checker shows in its swatches, read from the X server's frame buffer file
# and cut to the dialog's outer rectangle. Run it again after a change to
# the picker's drawing and commit what it writes.
#   scripts/picker-picture.sh [OUT.png]
# TALLBELL_TOOL_EXE and WINDRIVER_EXE name already built programs to use
# instead of building the win32 preset.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)

tool=${TALLBELL_TOOL_EXE:-}
driverExe=${WINDRIVER_EXE:-}
if [ -z "$tool" ] || [ -z "$driverExe" ]; then
  TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
  export TALLBELL_WIN_DEPS
  cmake --preset win32 >/dev/null && cmake --build --preset win32 --target tallbell-tool windriver ||
    exit 1
  tool=$root/build/win32/tools/tallbell-tool/tallbell-tool.exe
  driverExe=$root/build/win32/tests/wine/windriver.exe
fi
out=$(realpath -m "${1:-docs/pictures/colour-picker.png}")
tool=$(realpath "$tool")
driverExe=$(realpath "$driverExe")

# shellcheck source=SCRIPTDIR/../tests/wine/session.sh
. "$root/tests/wine/session.sh"
pickerPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$pickerPid" ] && kill "$pickerPid" 2>/dev/null; }

mkdir -p "$work/fb"
# -nocursor: the pointer is no part of the picture.
startDisplay -fbdir "$work/fb" -nocursor
startPrefix
"$wineRun" "$tool" picker show 0xB0E0A030 >"$work/picker.txt" 2>&1 </dev/null &
pickerPid=$!
if ! "$wineRun" "$driverExe" wait 240 visible 30000 >"$work/state.txt"; then
  echo "the picker did not appear within 30 s" >&2
  cat "$work/state.txt" "$work/picker.txt" >&2
  exit 1
fi
state=$(head -n1 "$work/state.txt")
echo "picker: $state"
# The dialog has drawn itself once the screen holds still.
sleep 1
cp "$work/fb/Xvfb_screen0" "$work/screen.xwd"
"$wineRun" "$driverExe" key 240 alt+f4 >/dev/null 2>&1
wait "$pickerPid"
pickerPid=""
grep -q '^picked 0x00000000' "$work/picker.txt" || echo "note: the close box gave $(cat "$work/picker.txt")"

mkdir -p "$(dirname "$out")"
PYTHONPATH="$root/tests/tools" python3 "$root/tests/tools/windowpicture.py" "$work/screen.xwd" "$state" "$out"
