#!/usr/bin/env bash
# The real Linux program on a virtual X display without a window manager,
# driven through XTest as a user drives it, with a sound server of the test's
# own (tests/wine/pulse.sh) and a presets file written by the headless tool
# beforehand (preset 1, the selected one, holds the factory settings):
#   - the dial shows alone, 140 x 140 in the middle of the screen, with the
#     program's title;
#   - Ctrl+A on the dial opens the quick panel centred on the dial; "1" and
#     Return, pressed in second 59 of a minute, start a countdown whose target
#     is the next whole minute, and hide the panel;
#   - 1.25 s after the target the alarm window shows: it covers the screen,
#     has the opacity of alpha 128 for the compositing manager, is a utility
#     window (which has no taskbar button), and the dial's title names the
#     alarm; it blinks, and shown again it is above other windows
#     (_NET_WM_STATE_ABOVE) and lets clicks through: a right click on the
#     dial under it opens the dial's menu; it goes after the alarm, and the
#     dial's title is the program's again;
#   - the alarm is heard: nothing sounds before the target, and each of the
#     three alarm cycles of the factory settings is in the recording;
#   - Ctrl+X on the dial opens the settings window with the keyboard in it;
#     by keyboard alone one value is changed on each of its six pages (Ctrl+Tab
#     to the next page, Tab to the control, Space or digits), Alt+S ticks the
#     auto-start box, Ctrl+S saves into the selected preset and Return is OK:
#     the presets file holds the values. Opened again, the window saves the
#     same file (so it shows what was saved), and Escape hides it;
#   - from the settings window's menu bar (Alt+R, then M) the presets dialog
#     opens; Add asks for a name in an input box, "Smoke preset" and Return add
#     it, nothing is written before OK, and OK writes the file with the new
#     preset as record 4 and as the start preset.
#
#   tests/linux/smoke.sh TALLBELL TALLBELL_TOOL
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server, xdotool, PulseAudio
# or headless tool).
# shellcheck disable=SC2317 # the wait conditions run through waitFor
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: smoke.sh TALLBELL TALLBELL_TOOL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
tool=$2
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/../wine/pulse.sh
. "$here/../wine/pulse.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() {
  [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
  stopPulse
}

command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
[ -x "$tool" ] || { echo "SKIP: no headless tool at $tool (build the headless preset)"; exit 77; }
# The program's shown windows that cover the whole screen.
fullScreenWindows() {
  shownWindows "$programPid" | while read -r w; do
    [ "$(windowGeometry "$w" | cut -d@ -f1)" = 1024x768 ] && echo "$w"
  done
}
# Sets alarm to the shown alarm window; fails while there is none.
findAlarm() { alarm=$(fullScreenWindows | head -n1); [ -n "$alarm" ]; }
noAlarm() { [ -z "$(fullScreenWindows)" ]; }
# Sets opened to a shown window of the program that is not in the list $1
# and does not cover the screen; fails while there is none.
findOpened() {
  local w
  opened=""
  for w in $(comm -13 <(echo "$1") <(shownWindows "$programPid")); do
    [ "$(windowGeometry "$w" | cut -d@ -f1)" = 1024x768 ] || { opened=$w; return 0; }
  done
  return 1
}
# A right click on the dial's middle while the alarm window shows over it;
# succeeds when the dial's menu opened. Shown before and after the click, the
# window was there at the click (it blinks in 1.25 s steps); a click that
# missed it is made again at its next showing.
clickThrough() {
  local before shownAtClick _
  for _ in 1 2 3; do
    findAlarm || waitFor 3 findAlarm || return 1
    before=$(shownWindows "$programPid")
    xdotool mousemove 512 384 click 3
    isShown "$alarm" && shownAtClick=1 || shownAtClick=0
    opened=""
    waitFor 3 findOpened "$before"
    if [ -n "$opened" ]; then
      xdotool key Escape
      waitFor 3 isGone "$opened" || fail "Escape does not close the dial's menu"
    fi
    [ "$shownAtClick" = 1 ] && { [ -n "$opened" ]; return; }
    waitFor 3 noAlarm
  done
  return 1
}
isShown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
isGone() { ! isShown "$1"; }
hasFocus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The value of an X property as xprop prints it after "=".
property() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= //p'; }

fileStamp() { date -r "$presetsFile" +%s%N 2>/dev/null; }
stampChanged() { [ "$(fileStamp)" != "$1" ]; }
# Ctrl+S in the settings window, and the wait until the presets file is
# written.
# NOTE: Qt serves Tab, Space and typing at once on its own thread, while the
# program's main thread serves Ctrl+Tab, Ctrl+S and what the controls report
# (a typed number selects its option and enables the auto-start box). A Tab
# right after Ctrl+Tab could be served before the main thread has switched the
# page and put the focus on its tab. The main thread takes its events in
# order, so once Ctrl+S has written the file every key before it has been
# served.
save() {
  local before
  before=$(fileStamp)
  xdotool key ctrl+s
  waitFor 10 stampChanged "$before"
}
# The selected preset's settings in the presets file, one NAME=VALUE a line.
savedSettings() {
  "$tool" presets dump "$presetsFile" 2>/dev/null | python3 -c '
import json, sys
data = json.load(sys.stdin)
for k, v in data["presets"][data["selectedPreset"]]["settings"].items(): print(f"{k}={v}")'
}

startDisplay
startPulse
freshFolders
presetsFile=$XDG_CONFIG_HOME/Tallbell/Presets
mkdir -p "$XDG_CONFIG_HOME/Tallbell"
"$tool" presets write "$presetsFile" >/dev/null || { fail "the presets file could not be written"; exit 1; }
startMark=$(recordingMark)
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!
dial=$(dialWindow "$programPid")
check "the dial appears" test -n "$dial"
[ -n "$dial" ] || { cat "$work/program.log"; exit 1; }
programTitle=$(xdotool getwindowname "$dial")
check "the dial is 140 x 140, centred on the 1024 x 768 screen ($(windowGeometry "$dial"))" \
  test "$(windowGeometry "$dial")" = "140x140@442,314"
check "the dial has the program's title ($programTitle)" test -n "$programTitle"
check "nothing but the dial shows" test "$(shownWindows "$programPid")" = "$dial"
timeout 10 xdotool search --sync --name '^Quick timer' >/dev/null

# --- a one-minute countdown ----------------------------------------------------
waitForSecond 56 || fail "the clock does not reach second 56"
xdotool windowfocus --sync "$dial" key ctrl+a
panel=$(timeout 5 xdotool search --sync --onlyvisible --name '^Quick timer' | head -n1)
if [ -z "$panel" ]; then
  fail "Ctrl+A did not open the quick panel"
  cat "$work/program.log"
  exit 1
fi
# The panel grows from its middle to its size.
panelAt() { [ "$(windowGeometry "$panel" | cut -d@ -f1)" = 200x97 ]; }
waitFor 2 panelAt
check "the quick panel is centred on the dial ($(windowGeometry "$panel"))" \
  test "$(windowGeometry "$panel")" = "200x97@412,335"
sleep 0.3
xdotool type 1
waitForSecond 59 || fail "the clock does not reach second 59"
pressedMark=$(recordingMark)
pressedAt=$(date +%s%N)
xdotool key Return
# The target: the next whole minute, in ms after the key.
lead=$(( 60000 - (pressedAt / 1000000) % 60000 ))
echo "Return pressed ${lead} ms before the minute"
if waitFor 3 isGone "$panel"; then pass "Return starts the countdown and hides the panel"
else fail "the quick panel stays open after Return"; fi

# --- the alarm -------------------------------------------------------------------
alarm=""
waitFor $(( lead / 1000 + 10 )) findAlarm
late=$(( ($(now) - pressedAt) / 1000000 - lead ))
if [ -z "$alarm" ]; then
  fail "no alarm window appeared"
  cat "$work/program.log"
  exit 1
fi
# The window blinks in 1.25 s steps, and the first step shows it.
check "the alarm window shows 1.25 s after the target, not before ($late ms)" \
  test "$late" -ge 1000 -a "$late" -le 4000
check "the alarm window covers the screen ($(windowGeometry "$alarm"))" \
  test "$(windowGeometry "$alarm")" = "1024x768@0,0"
# A compositing manager blends the window with this opacity: 128 of 255.
opacity=$(property "$alarm" _NET_WM_WINDOW_OPACITY)
check "the alarm window is translucent with alpha 128 (opacity $opacity)" \
  test "$opacity" = $(( 0xFFFFFFFF * 128 / 255 ))
windowType=$(property "$alarm" _NET_WM_WINDOW_TYPE)
check "the alarm window is a utility window, without a taskbar button ($windowType)" \
  test "${windowType%%,*}" = _NET_WM_WINDOW_TYPE_UTILITY
alarmTitle=$(xdotool getwindowname "$alarm")
dialTitle=$(xdotool getwindowname "$dial")
check "the dial's title names the alarm ($dialTitle)" test "$dialTitle" = "$alarmTitle - $programTitle"
if waitFor 3 noAlarm && waitFor 3 findAlarm; then
  pass "the alarm window blinks"
  # Made topmost after its first showing, it asks to be above the others
  # when it is shown again.
  state=$(property "$alarm" _NET_WM_STATE)
  check "shown again, the alarm window is topmost ($state)" grep -q '_NET_WM_STATE_ABOVE' <<<"$state"
  check "a right click on the dial through the shown alarm window opens the dial's menu" clickThrough
else
  fail "the alarm window does not blink"
fi
# Gone for good: 2 s without it.
gone=0 away=0
for _ in $(seq 200); do
  if noAlarm; then away=$((away + 1)); else away=0; fi
  [ "$away" -ge 20 ] && { gone=1; break; }
  sleep 0.1
done
check "the alarm window goes after the alarm" test "$gone" = 1
check "the dial's title is the program's title again" test "$(xdotool getwindowname "$dial")" = "$programTitle"
sleep 0.5
before=$(recordingSounds "$startMark" "$pressedMark")
check "nothing sounds from the start to the countdown ($(tail -n1 <<<"$before"))" \
  grep -q ' sounds=0$' <<<"$before"
heard=$(recordingSounds "$pressedMark" "$(recordingMark)")
sed 's/^/  | /' <<<"$heard"
cycles=$(alarmCycles "$lead" "$heard")
check "each of the 3 alarm cycles is heard, none before the target (cycles heard: $cycles)" \
  test "$cycles" = 3

# --- the settings window ---------------------------------------------------------
# Opens it and changes one value on each page: page 0 repeats until stopped,
# page 1 has no sound, page 2 shows the target hands, page 3 does not raise
# the dial at the alarm, page 4 adds the start balloon, page 5 starts 25
# minutes (typing them selects the minutes option and enables auto-start).
# The keys reach each control from where the focus is: on page 0 from the OK
# button (Shift+Tab to the end-action list, then to the option), on the others
# from the page's tab, where Ctrl+Tab puts it.
keys=("shift+Tab shift+Tab space"
  "Tab Tab Tab Tab Tab Tab space"
  "Tab Tab Tab Tab Tab Tab Tab Tab Tab space"
  "Tab Tab Tab Tab Tab Tab Tab Tab space"
  "Tab space"
  "Tab Tab Tab 2 5")
settings=""
# Each walk ends at the first step that leaves nothing for the next ones.
settingsWalk() {
  local before page saved want savedFile
  before=$(shownWindows "$programPid")
  xdotool windowfocus --sync "$dial" key ctrl+x
  waitFor 5 findOpened "$before" && settings=$opened
  check "Ctrl+X on the dial opens the settings window" test -n "$settings" || return
  echo "  settings window: $(windowGeometry "$settings"), \"$(xdotool getwindowname "$settings")\""
  waitFor 5 hasFocus "$settings" || { fail "the settings window does not get the keyboard"; return; }
  for page in 0 1 2 3 4 5; do
    if [ "$page" -gt 0 ]; then
      xdotool key ctrl+Tab
      save || { fail "Ctrl+S writes nothing on page $page"; return; }
    fi
    # shellcheck disable=SC2086 # one key a word
    xdotool key ${keys[$page]}
  done
  save || { fail "Ctrl+S writes nothing after the start minutes"; return; }
  # Alt+S is the auto-start box's mnemonic; Qt ticks it at the end of an
  # animated click, 100 ms after the key.
  xdotool key alt+s
  ticked() { save && grep -qx 'autoStart=1' <<<"$(savedSettings)"; }
  waitFor 5 ticked
  saved=$(savedSettings)
  xdotool key Return
  check "Return is OK and hides the settings window" waitFor 3 isGone "$settings"
  echo "  saved: $(grep -E '^(alarmRepeatMode|soundSource|showTargetHands|raiseDisplayOnAlarm|notifyFlags|startMode|startMinutes|autoStart)=' <<<"$saved" | tr '\n' ' ')"
  for want in alarmRepeatMode=2 soundSource=3 showTargetHands=1 raiseDisplayOnAlarm=0 notifyFlags=11 \
    startMode=1 startMinutes=25 autoStart=1; do
    check "the presets file holds $want" grep -qx "$want" <<<"$saved"
  done
  # Opened again, the window shows the current settings: saved again without
  # a change, the file stays the same.
  savedFile=$(md5sum <"$presetsFile")
  xdotool windowfocus --sync "$dial" key ctrl+x
  check "Ctrl+X opens the settings window again" waitFor 5 isShown "$settings" || return
  waitFor 5 hasFocus "$settings" || { fail "the settings window opened again does not get the keyboard"; return; }
  save || { fail "Ctrl+S writes nothing in the settings window opened again"; return; }
  check "opened again, the settings window shows the saved values (saved again, the file is the same)" \
    test "$(md5sum <"$presetsFile")" = "$savedFile"
  xdotool key Escape
  check "Escape hides the settings window" waitFor 3 isGone "$settings"
}

# The presets file the settings window saved into above gains a preset.
presetsDialogWalk() {
  local before presets input savedFile stamp
  [ -n "$settings" ] || return
  savedFile=$(md5sum <"$presetsFile")
  xdotool windowfocus --sync "$dial" key ctrl+x
  if ! waitFor 5 isShown "$settings" || ! waitFor 5 hasFocus "$settings"; then
    fail "Ctrl+X does not open the settings window with the keyboard for the presets dialog"
    return
  fi
  # The menu bar's Presets menu (Alt+R), then its manage entry (M).
  before=$(shownWindows "$programPid")
  xdotool key alt+r
  opened=""
  waitFor 3 findOpened "$before"
  check "Alt+R opens the settings window's presets menu" test -n "$opened"
  xdotool key m
  presets=$(timeout 5 xdotool search --sync --all --onlyvisible --pid "$programPid" --name '^Presets$' \
    2>/dev/null | head -n1)
  check "the manage entry (M) opens the presets dialog, titled Presets" test -n "$presets" || return
  waitFor 5 hasFocus "$presets" || { fail "the presets dialog does not get the keyboard"; return; }
  # The focus is in the preset list; Tab goes to Add.
  before=$(shownWindows "$programPid")
  xdotool key Tab space
  input=""
  waitFor 5 findOpened "$before" && input=$opened
  check "Add asks for the name in an input box" test -n "$input" || return
  waitFor 5 hasFocus "$input" || { fail "the input box does not get the keyboard"; return; }
  xdotool type "Smoke preset"
  xdotool key Return
  waitFor 3 isGone "$input" || { fail "Return does not close the input box"; return; }
  waitFor 5 hasFocus "$presets" || { fail "the presets dialog does not get the keyboard back"; return; }
  sleep 1
  check "nothing is written before the dialog closes" test "$(md5sum <"$presetsFile")" = "$savedFile"
  # The focus is back on Add; Shift+Tab goes to the list, and from the first
  # control to the last one, OK.
  stamp=$(fileStamp)
  xdotool key shift+Tab shift+Tab space
  check "OK closes the presets dialog" waitFor 5 isGone "$presets" || return
  waitFor 5 stampChanged "$stamp" || { fail "OK writes no presets file"; return; }
  checkAddedPreset "$presetsFile"
}

walkStarted=$(now)
settingsWalk
presetsDialogWalk
echo "the settings window and the presets dialog took $(since "$walkStarted") s"
check "the program still runs" kill -0 "$programPid"

if [ "$failures" = 0 ]; then echo "smoke: all checks passed"; exit 0; fi
echo "smoke: $failures checks failed"
exit 1
