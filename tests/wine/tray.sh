#!/usr/bin/env bash
# The tray icon of the real Windows program under Wine, in a Wine desktop
# whose taskbar holds the notification area, driven from outside
# (windriver.exe) as a user would:
#   - the icon appears in the notification area;
#   - resting the pointer on it shows the program's title as its tooltip,
#     and the remaining time once a middle click has started a countdown; a
#     second middle click stops it;
#   - a right click opens the tray menu, and choosing the first preset from
#     its presets submenu with the keyboard applies it (the display window
#     takes that preset's size);
#
#   tests/wine/tray.sh TALLBELL_EXE WINDRIVER_EXE TOOL_EXE
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server could be started).
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: tray.sh TALLBELL_EXE WINDRIVER_EXE TOOL_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
toolExe=$(realpath "$3")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"

programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$programPid" ] && kill "$programPid" 2>/dev/null; }

driver() { "$wineRun" "$driverExe" "$@"; }
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

startDisplay
startPrefix
# Every program of the prefix runs in one Wine desktop, whose taskbar shows
# the notification area (without it Wine hides its own).
"$wineRun" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wineRun" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
# Portable settings beside the program: preset 1, applied at start, has a
# 200-pixel display and 5 minutes in the quick panel; preset 0 has the usual
# 140 and no time.
"$wineRun" "$toolExe" presets write "Z:${work//\//\\}\\app\\Tallbell_Presets" displaySize=200 \
  startMode=1 startMinutes=5 \
  >/dev/null 2>&1 || { fail "the presets file could not be written"; exit 1; }

"$wineRun" "$work/app/Tallbell.exe" -LicenseAgree -Portable >"$work/program.log" 2>&1 </dev/null &
programPid=$!
if ! display=$(driver wait 194 visible 30000 | head -n1); then
  fail "the display window did not appear within 30 s"
  cat "$work/program.log"
  exit 1
fi
check "preset 1 is applied at start (200 x 200)" test "$(field "$display" w)x$(field "$display" h)" = 200x200
title=$(sed -n 's/.* title="\(.*\)"$/\1/p' <<<"$display")

# The desktop's taskbar may still be coming up.
for _ in $(seq 50); do
  tray=$(driver tray)
  [ "$(field "$tray" visible)" = 1 ] && [ "$(field "$tray" w)" != 0 ] && break
  sleep 0.2
done
echo "$tray"
check "the notification area is shown" test "$(field "$tray" visible)" = 1
tip=$(driver tray-tip 8000)
echo "$tip"
check "the icon's tooltip is the program's title" test "$tip" = "tip: $title"

# --- middle click and the running tooltip -----------------------------------------
driver tray-click middle >/dev/null
sleep 1.5
tip=$(driver tray-tip 8000)
echo "$tip"
running='^tip: [0-9][0-9]:[0-9][0-9]:[0-9][0-9] - '
if [[ "$tip" =~ $running ]]; then
  pass "a middle click starts a countdown, and the tooltip shows the remaining time"
else
  fail "after a middle click the tooltip shows no remaining time: $tip"
fi
driver tray-click middle >/dev/null
sleep 1.5
check "a second middle click stops it" test "$(driver tray-tip 8000)" = "tip: $title"


# --- the tray menu -------------------------------------------------------------
driver tray-click right >/dev/null
if driver menu-open 5000 Tallbell.exe >/dev/null; then
  pass "a right click opens the tray menu"
  # Entries 84, 85, 86, then the presets submenu; its first entry is preset 0.
  driver keys down down down down right return >/dev/null
  if display=$(driver wait 194 visible 100 | head -n1) &&
    for _ in $(seq 50); do
      display=$(driver state 194)
      [ "$(field "$display" w)" = 140 ] && break
      sleep 0.1
    done && [ "$(field "$display" w)x$(field "$display" h)" = 140x140 ]; then
    pass "choosing preset 0 from the menu applies it (140 x 140)"
  else
    fail "the preset from the menu was not applied: $display"
  fi
else
  fail "no menu after a right click on the icon"
fi

[ "$failures" = 0 ] && echo "tray: all checks passed" || echo "tray: $failures check(s) failed"
[ "$failures" = 0 ]
