#!/usr/bin/env bash
# The Linux program's notification icon in a tray host (trayer, an XEmbed
# tray) on a virtual X display: the program's icon docks into the host; an
# icon of the backend's test program shows its tooltip, and its clicks
# (left, right, middle, double) reach the thread that owns its window (the
# QtTray checks of tests/linux/gui_test.cpp). On the program's own icon,
# through XTest:
#   - resting the pointer on it shows a tooltip; after a middle click has
#     started a countdown the tooltip is another (the remaining time), and
#     after a second middle click it is the first again;
#   - a right click opens the tray menu, and choosing the first preset from
#     its presets submenu with the keyboard applies it: the dial, 200 pixels
#     from preset 1 at the start, takes preset 0's 140.
#
#   tests/linux/tray.sh TALLBELL TALLBELL_QT_TESTS TALLBELL_TOOL
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server or tray host).
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: tray.sh TALLBELL TALLBELL_QT_TESTS TALLBELL_TOOL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
qtTests=$(realpath "$2")
tool=$3
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

programPid=""
trayPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() {
  [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
  [ -n "$trayPid" ] && kill "$trayPid" 2>/dev/null
}

command -v trayer >/dev/null || { echo "SKIP: trayer is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
[ -x "$tool" ] || { echo "SKIP: no headless tool at $tool (build the headless preset)"; exit 77; }
startDisplay
trayer --edge top --align right --widthtype request >"$work/trayer.log" 2>&1 </dev/null &
trayPid=$!
for _ in $(seq 150); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --class trayer >/dev/null 2>&1 || { echo "SKIP: trayer did not start within 15 s"; exit 77; }

freshFolders
# Preset 1, applied at the start, has a 200-pixel dial and 5 minutes for a
# middle click to start; preset 0 has the usual 140.
mkdir -p "$XDG_CONFIG_HOME/Tallbell"
"$tool" presets write "$XDG_CONFIG_HOME/Tallbell/Presets" displaySize=200 \
  startMode=1 startMinutes=5 >/dev/null ||
  { fail "the presets file could not be written"; exit 1; }
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!

# The icon: a window of the program's inside the host's panel.
docked=""
for _ in $(seq 100); do
  docked=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {inPanel = 1; next}
    inPanel && /^     0x/ {inPanel = 0} inPanel && /\("tallbell" "tallbell"\)/ {print; exit}')
  [ -n "$docked" ] && break
  sleep 0.05
done
check "the icon docks into the tray host" test -n "$docked"
[ -n "$docked" ] || { cat "$work/program.log"; exit 1; }
echo "  icon: $docked"
iconWindow=$(awk '{print $1}' <<<"$docked")
dial=$(dialWindow "$programPid")
size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
check "preset 1 is applied at the start (200x200)" test "$(size "$dial")" = 200x200
eval "$(xdotool getwindowgeometry --shell "$iconWindow")"
iconX=$((X + WIDTH / 2)) iconY=$((Y + HEIGHT / 2))
# Windows of the program that are shown now, but not the dial or the icon.
popups() {
  xdotool search --onlyvisible --pid "$programPid" 2>/dev/null | while read -r w; do
    [ "$((w))" = "$((dial))" ] || [ "$((w))" = "$((iconWindow))" ] || echo "$w"
  done
}
# The size of the tooltip shown while the pointer rests on the icon.
tooltip() {
  local tip="" _
  xdotool mousemove 300 300
  sleep 0.3
  xdotool mousemove "$iconX" "$iconY"
  sleep 0.1
  xdotool mousemove "$((iconX + 1))" "$iconY"
  for _ in $(seq 60); do
    for w in $(popups); do
      xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && tip=$w
    done
    [ -n "$tip" ] && break
    sleep 0.1
  done
  [ -n "$tip" ] && size "$tip"
}
idleTip=$(tooltip)
echo "  tooltip: ${idleTip:-none}"
check "resting on the icon shows a tooltip" test -n "$idleTip"
xdotool click 2
sleep 1.5
runningTip=$(tooltip)
echo "  tooltip while counting: ${runningTip:-none}"
check "a middle click starts a countdown, and the tooltip changes" \
  test -n "$runningTip" -a "$runningTip" != "$idleTip"
xdotool click 2
sleep 1.5
check "a second middle click stops it, and the tooltip is the first again" test "$(tooltip)" = "$idleTip"

xdotool click 3
menu=""
for _ in $(seq 50); do
  menu=$(popups | while read -r w; do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP || echo "$w"
  done | head -n1)
  [ -n "$menu" ] && break
  sleep 0.1
done
check "a right click opens the tray menu" test -n "$menu"
if [ -n "$menu" ]; then
  echo "  menu: $(size "$menu")"
  # Three entries, then the presets submenu; its first entry is preset 0.
  xdotool key Down Down Down Down Right Return
  for _ in $(seq 50); do [ "$(size "$dial")" = 140x140 ] && break; sleep 0.1; done
  check "choosing preset 0 from the menu applies it (140x140)" test "$(size "$dial")" = 140x140
fi
check "the program still runs" kill -0 "$programPid"
kill "$programPid"
programPid=""

TALLBELL_TRAY_HOST=1 "$qtTests" --gtest_filter='QtTray.*' >"$work/qttray.log" 2>&1
check "clicks on an icon reach the owner thread" test $? = 0
grep -E '^\[ +(OK|FAILED|SKIPPED) ' "$work/qttray.log" | sed 's/^/  | /'
grep -qE 'Failure|ThreadSanitizer' "$work/qttray.log" && sed 's/^/  | /' "$work/qttray.log"

if [ "$failures" = 0 ]; then echo "tray: all checks passed"; exit 0; fi
echo "tray: $failures checks failed"
exit 1
