#!/usr/bin/env bash
# Makes the README's pictures of the settings window,
# docs/pictures/settings-en.png and docs/pictures/settings-de.png: the real
# Windows program (win32 build) under Wine on a virtual X display, once in
# English on its first page and once in German on its sound page (a language file beside the portable program,
# written by tallbell-tool.exe), its settings window opened
# with Ctrl+X on the display window, read from the X server's frame buffer
# file and cut to the window's outer rectangle with the title bar Wine draws
# for it. Run it again after a change to the window and commit what it writes.
#   scripts/settings-pictures.sh [OUT_DIR]
# TALLBELL_EXE, TALLBELL_TOOL_EXE and WINDRIVER_EXE name already built
# programs to use instead of building the win32 preset.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

program=${TALLBELL_EXE:-}
driverExe=${WINDRIVER_EXE:-}
tool=${TALLBELL_TOOL_EXE:-}
if [ -z "$program" ] || [ -z "$driverExe" ] || [ -z "$tool" ]; then
  TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
  export TALLBELL_WIN_DEPS
  cmake --preset win32 >/dev/null && cmake --build --preset win32 --target tallbell tallbell-tool windriver ||
    exit 1
  program=$root/build/win32/src/Tallbell.exe
  driverExe=$root/build/win32/tests/wine/windriver.exe
  tool=$root/build/win32/tools/tallbell-tool/tallbell-tool.exe
fi
tool=$(realpath "$tool")
outDir=$(realpath -m "${1:-docs/pictures}")
program=$(realpath "$program")
driverExe=$(realpath "$driverExe")

# shellcheck source=SCRIPTDIR/../tests/wine/session.sh
. "$root/tests/wine/session.sh"
programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$programPid" ] && kill "$programPid" 2>/dev/null; }

driver() { "$wineRun" "$driverExe" "$@"; }

mkdir -p "$work/fb" "$work/app" "$outDir"
# -nocursor: the pointer is no part of the picture.
startDisplay -fbdir "$work/fb" -nocursor
startPrefix
cp "$program" "$work/app/Tallbell.exe"

# One picture: the language index, the page to show, the file name.
picture() {
  local language=$1 page=$2 name=$3 state _
  # Portable settings beside the program, made anew for each language.
  rm -f "$work/app"/Tallbell_*
  "$wineRun" "$tool" texts language "$work/app/Tallbell_Language" "$language" ||
    { echo "the language file cannot be written" >&2; return 1; }
  "$wineRun" "$work/app/Tallbell.exe" -LicenseAgree -Portable >"$work/program-$name.log" 2>&1 &
  programPid=$!
  if ! driver wait 194 visible 30000 >/dev/null; then
    echo "the display window did not appear within 30 s" >&2
    cat "$work/program-$name.log" >&2
    return 1
  fi
  driver key 194 ctrl+x >/dev/null
  if ! driver wait 109 visible 5000 >"$work/state.txt"; then
    echo "Ctrl+X did not open the settings window" >&2
    return 1
  fi
  for _ in $(seq "$page"); do driver key 109 ctrl+tab >/dev/null; done
  state=$(head -n1 "$work/state.txt")
  echo "$name: $state"
  # The window has drawn itself once the screen holds still.
  sleep 1
  cp "$work/fb/Xvfb_screen0" "$work/screen.xwd"
  # NOTE: the program has no exit command of its own yet, and the Wine
  # wrapper waits for it, so the prefix's processes are ended as a whole.
  wineserver -k >/dev/null 2>&1
  wait "$programPid" 2>/dev/null
  programPid=""
  PYTHONPATH="$root/tests/tools" python3 "$root/tests/tools/windowpicture.py" "$work/screen.xwd" "$state" "$outDir/$name.png"
}

picture 2 0 settings-en || exit 1
picture 1 1 settings-de || exit 1
