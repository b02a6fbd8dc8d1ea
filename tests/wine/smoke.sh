#!/usr/bin/env bash
# Smoke test of the real Windows program under Wine on a virtual X display,
# driven from outside as a user would (windriver.exe):
#   - with the factory settings it shows the display window and nothing else;
#   - Ctrl+A on the display window opens the quick panel beside it, with the
#     focus in the minutes field;
#   - typing 1 and pressing Return starts a countdown of one minute, which
#     hides the panel and puts its fields into the running state;
#   - at the target the full-screen alarm window blinks, translucent
#     (default colour alpha 128), click-through, topmost, without a taskbar
#     button, and the display window's title says so;
#   - after the alarm cycles the window goes and the panel is idle again;
#   - the alarm is heard: nothing sounds before the target, and each of the
#     three alarm cycles of the factory settings plays the built-in sound,
#     recorded from the sound server Wine plays to (tests/wine/pulse.sh;
#     without PulseAudio this check is left out);
#   - Ctrl+X on the display window opens the settings window; Tab walks the
#     first page in reading order, the spin fields show their numbers whole
#     beside their arrows, Ctrl+Tab walks its six pages, a value is changed on each, Ctrl+S saves them into the
#     selected preset (Alt+S, a mnemonic, ticks the auto-start box on the
#     way) and Return is OK: the presets file holds the values, and
#     the window, opened again, shows them as the current settings. The time
#     from the key to the window's first complete paint is printed, for the
#     opening and for each page.
#   - the presets dialog, opened from the settings window's menu, adds a
#     preset named in its input box, and OK writes it into the presets file.
#
#   tests/wine/smoke.sh TALLBELL_EXE WINDRIVER_EXE TOOL_EXE
#
# The countdown is started in second 59 of a minute, where no extra minute is
# added, so its target is one second away (a minute more when the machine is
# too slow to press in time; the checks follow the target shown in the panel).
# The program is killed at the end: it has no exit command of its own yet.
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server could be started).
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: smoke.sh TALLBELL_EXE WINDRIVER_EXE TOOL_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
toolExe=$(realpath "$3")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"
# shellcheck source=SCRIPTDIR/pulse.sh
. "$here/pulse.sh"

programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() {
  [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
  stopPulse
}

driver() { "$wineRun" "$driverExe" "$@"; }
# The value of NAME=VALUE in a state line (quoted values are not taken).
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }
# The quoted title of a state line.
titleOf() { sed -n 's/.* title="\(.*\)"$/\1/p' <<<"$1"; }
# One control's line of a "controls" listing.
controlLine() { grep "^control $2 " <<<"$1"; }
# Milliseconds since midnight of HH:MM:SS[.mmm].
msOfDay() {
  local h m s ms=0
  IFS=:. read -r h m s ms <<<"$1"
  echo $(( ((10#$h * 60 + 10#$m) * 60 + 10#$s) * 1000 + 10#${ms:-0} ))
}
# b - a in milliseconds of the day, across midnight.
msBetween() { echo $(( ($2 - $1 + 86400000 + 43200000) % 86400000 - 43200000 )); }

startDisplay
sound=1
startPulse optional || sound=0
startPrefix
mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
exe=$work/app/Tallbell.exe
# A presets file whose selected preset 1 holds the factory settings, so that
# Ctrl+S in the settings window has a preset to save into.
appData=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -n1)
mkdir -p "$appData/Tallbell"
"$wineRun" "$toolExe" presets write "$appData/Tallbell/Presets" >/dev/null 2>&1 ||
  fail "the presets file cannot be written"

# --- start-up ----------------------------------------------------------------
[ "$sound" = 1 ] && startMark=$(recordingMark)
started=$(now)
"$wineRun" "$exe" -LicenseAgree >"$work/program.log" 2>&1 &
programPid=$!
if ! driver wait 194 visible 30000 >"$work/display.txt"; then
  fail "the display window did not appear within 30 s"
  cat "$work/display.txt" "$work/program.log"
  exit 1
fi
display=$(head -n1 "$work/display.txt")
programTitle=$(titleOf "$display")
echo "display window after $(since "$started") s: $display"
check "the display window is layered" test "$(field "$display" layered)" = 1
check "the display window is 140 x 140, centred on the 1024 x 768 screen" \
  test "$(field "$display" w)x$(field "$display" h)@$(field "$display" x),$(field "$display" y)" = "140x140@442,314"
check "the display window has the program's title" test -n "$programTitle"
others=$(driver state 109 195 210)
check "the settings window and the quick panel start hidden" \
  test "$(grep -c 'visible=0' <<<"$others")" = 2
check "there is no alarm window" grep -qx 'window 210 missing' <<<"$others"

# --- quick panel ---------------------------------------------------------------
# Open it a few seconds before second 59, when the countdown starts.
waitForSecond 56 || fail "the clock does not reach second 56"
driver key 194 ctrl+a >/dev/null || fail "Ctrl+A cannot be pressed on the display window"
if ! panel=$(driver wait 195 visible 5000 | head -n1); then
  fail "Ctrl+A did not open the quick panel"
  exit 1
fi
echo "quick panel: $panel"
check "the quick panel is centred on the display window" \
  test "$(field "$panel" x),$(field "$panel" y)" = "412,335"
controls=$(driver controls 195)
check "the minutes field has the focus" grep -q 'focus=1' <<<"$(controlLine "$controls" 198)"
driver type 195 198 1 >/dev/null
sleep 0.2
controls=$(driver controls 195)
check "the minutes field shows 1" grep -q 'text="1"$' <<<"$(controlLine "$controls" 198)"

waitForSecond 59 || fail "the clock does not reach second 59"
[ "$sound" = 1 ] && pressedMark=$(recordingMark)
pressedAt=$(date +%T.%3N)
driver key 195 return >/dev/null || fail "Return cannot be pressed on the quick panel"
if driver wait 195 hidden 3000 >/dev/null; then pass "Return starts the countdown and hides the panel"
else fail "the quick panel stays open after Return"; fi
controls=$(driver controls 195)
while IFS= read -r line; do echo "  | $line"; done <<<"$controls"
check "the Start/Stop button is pressed" grep -q 'checked=1' <<<"$(controlLine "$controls" 203)"
check "the entry fields are disabled while the countdown runs" \
  test "$(grep -E '^control (198|200|202) ' <<<"$controls" | grep -c 'enabled=0')" = 3
hour=$(controlLine "$controls" 200 | sed -n 's/.*text="\([0-9]*\)"$/\1/p')
minute=$(controlLine "$controls" 202 | sed -n 's/.*text="\([0-9]*\)"$/\1/p')
if [ -z "$hour" ] || [ -z "$minute" ]; then
  fail "the panel shows no target time"
  exit 1
fi
target=$(msOfDay "$hour:$minute:00")
lead=$(msBetween "$(msOfDay "$pressedAt")" "$target")
echo "Return pressed at $pressedAt, target $hour:$minute:00 (${lead} ms later)"
check "the target is a whole minute at most 61 s ahead" test "$lead" -gt 0 -a "$lead" -le 61000

# --- alarm -------------------------------------------------------------------------
if ! driver wait 210 visible $((lead + 10000)) >"$work/alarm.txt"; then
  fail "no alarm window appeared"
  cat "$work/alarm.txt"
  exit 1
fi
alarm=$(head -n1 "$work/alarm.txt")
shownAt=$(sed -n 's/^at: //p' "$work/alarm.txt")
late=$(msBetween "$target" "$(msOfDay "$shownAt")")
echo "alarm window at $shownAt (${late} ms after the target): $alarm"
# The window blinks in 1.25 s steps, and the first step shows it.
check "the alarm window shows 1.25 s after the target, not before (${late} ms)" \
  test "$late" -ge 1000 -a "$late" -le 4000
check "the alarm window covers the screen" \
  test "$(field "$alarm" w)x$(field "$alarm" h)@$(field "$alarm" x),$(field "$alarm" y)" = "1024x768@0,0"
check "the alarm window is layered with alpha 128" \
  test "$(field "$alarm" layered)/$(field "$alarm" alpha)" = "1/128"
check "the alarm window lets clicks through" test "$(field "$alarm" clickthrough)" = 1
# The window is shown first and raised into the topmost layer right after, so
# the state read the moment it appears may not have that yet.
topmost=$(field "$alarm" topmost)
for _ in 1 2 3 4 5; do
  [ "$topmost" = 1 ] && break
  sleep 0.1
  topmost=$(field "$(driver state 210)" topmost)
done
check "the alarm window is topmost" test "$topmost" = 1
check "the alarm window has no taskbar button" test "$(field "$alarm" toolwindow)" = 1
alarmTitle=$(titleOf "$alarm")
displayTitle=$(titleOf "$(driver state 194)")
check "the display window's title names the alarm ($displayTitle)" \
  test "$displayTitle" = "$alarmTitle - $programTitle"
if driver wait 210 hidden 3000 >/dev/null && driver wait 210 visible 3000 >/dev/null; then
  pass "the alarm window blinks"
else
  fail "the alarm window does not blink"
fi

# --- back to idle ------------------------------------------------------------------
if driver wait 210 gone 20000 >/dev/null; then pass "the alarm window closes after the alarm"
else fail "the alarm window is still there"; fi
sleep 0.3
controls=$(driver controls 195)
check "the Start/Stop button is released" grep -q 'checked=0' <<<"$(controlLine "$controls" 203)"
check "the minutes field is reset to 0 and enabled" \
  grep -q 'enabled=1 .*text="0"$' <<<"$(controlLine "$controls" 198)"
check "the display window's title is the program title again" \
  test "$(titleOf "$(driver state 194)")" = "$programTitle"
check "the program still runs" kill -0 "$programPid"

# --- the alarm heard -----------------------------------------------------------------
if [ "$sound" = 1 ]; then
  before=$(recordingSounds "$startMark" "$pressedMark")
  check "nothing sounds from the start to the countdown ($(tail -n1 <<<"$before"))" \
    grep -q ' sounds=0$' <<<"$before"
  heard=$(recordingSounds "$pressedMark" "$(recordingMark)")
  sed 's/^/  | /' <<<"$heard"
  cycles=$(alarmCycles "$lead" "$heard")
  check "each of the 3 alarm cycles is heard, none before the target (cycles heard: $cycles)" \
    test "$cycles" = 3
fi

# --- the settings window -----------------------------------------------------------
# Opens it, walks the pages and changes one value on each: page 0 repeats
# until stopped, page 1 has no sound, page 2 shows the target hands, page 3
# does not raise the dial at the alarm, page 4 adds the start balloon, page 5
# starts 25 minutes (typing them selects the minutes option).
opened=$(driver paint-time 194 ctrl+x 109 5000 | sed -n 's/^painted: //p')
if [ -z "$opened" ]; then
  fail "Ctrl+X on the display window does not open the settings window"
else
  echo "settings window painted $opened after Ctrl+X"
  check "the settings window shows page 0 first" \
    grep -q 'value=0 ' <<<"$(controlLine "$(driver controls 109)" 110)"
  # Tab from the OK button walks page 0 in reading order, every option
  # included, and comes back to OK; Shift+Tab goes back.
  walked=""
  for _ in $(seq 12); do
    driver key 109 tab >/dev/null
    focused=$(driver controls 109 | sed -n 's/^control \([0-9]*\) .*focus=1.*/\1/p')
    walked="$walked $focused"
    [ "$focused" = 193 ] && break
  done
  check "Tab walks page 0 in reading order and back to OK (walked:$walked)" \
    test "$walked" = " 110 112 114 116 117 113 119 193"
  driver key 109 shift+tab >/dev/null
  check "Shift+Tab from OK goes back to the end-action list" \
    grep -q 'focus=1' <<<"$(controlLine "$(driver controls 109)" 119)"
  changes=("press 113" "press 130" "press 157" "press 171" "press 173" "type 184 25")
  spins=("114 117" "136 140" "" "161 163 165" "179" "")
  for page in 0 1 2 3 4 5; do
    controls=$(driver controls 109)
    check "Ctrl+Tab reached page $page" grep -q "value=$page " <<<"$(controlLine "$controls" 110)"
    # Beside its arrows a spin field keeps room for the number it shows.
    for id in ${spins[$page]}; do
      fit=$(driver fit 109 "$id")
      check "spin field $id shows its number whole ($fit)" \
        test "$(field "$fit" text)" -le "$(field "$fit" room)" -a "$(field "$fit" start)" -ge 0
    done
    read -r action id text <<<"${changes[$page]}"
    if [ "$action" = press ]; then
      check "control $id is shown on page $page" \
        grep -q 'visible=1 enabled=1' <<<"$(controlLine "$controls" "$id")"
      driver press 109 "$id" >/dev/null
    else
      driver type 109 "$id" "$text" >/dev/null
    fi
    sleep 0.2
    if [ "$page" -lt 5 ]; then
      switched=$(driver paint-time 109 ctrl+tab 109 3000 | sed -n 's/^painted: //p')
      echo "page $((page + 1)) painted $switched after Ctrl+Tab"
      [ -n "$switched" ] || fail "Ctrl+Tab does not switch from page $page"
    fi
  done
  controls=$(driver controls 109)
  check "typing the minutes selects the minutes option" \
    grep -q 'checked=1' <<<"$(controlLine "$controls" 182)"
  check "the auto-start box is enabled with a start mode" \
    grep -q 'enabled=1' <<<"$(controlLine "$controls" 188)"
  driver key 109 alt+s >/dev/null
  sleep 0.2
  check "Alt+S, the mnemonic of the auto-start box, ticks it" \
    grep -q 'checked=1' <<<"$(controlLine "$(driver controls 109)" 188)"
  driver key 109 ctrl+s >/dev/null
  sleep 0.5
  driver key 109 return >/dev/null
  if driver wait 109 hidden 3000 >/dev/null; then pass "Return is OK and hides the settings window"
  else fail "the settings window stays open after Return"; fi
  presetsJson=$("$wineRun" "$toolExe" presets dump "$appData/Tallbell/Presets" 2>/dev/null | tr -d '\r')
  # The selected preset's settings, one "name": value per line.
  selected=$(sed -n 's/.*"selectedPreset": *\([0-9]*\).*/\1/p' <<<"$presetsJson" | head -n1)
  saved=$(python3 -c '
import json, sys
data = json.loads(sys.stdin.read())
preset = data["presets"][data["selectedPreset"]]["settings"]
for k, v in preset.items(): print(f"{k}={v}")' <<<"$presetsJson" 2>/dev/null)
  echo "selected preset $selected saved:" $(grep -E '^(alarmRepeatMode|soundSource|showTargetHands|raiseDisplayOnAlarm|notifyFlags|startMode|startMinutes)=' <<<"$saved")
  for want in alarmRepeatMode=2 soundSource=3 showTargetHands=1 raiseDisplayOnAlarm=0 notifyFlags=11 \
    startMode=1 startMinutes=25 autoStart=1; do
    check "the presets file holds $want" grep -qx "$want" <<<"$saved"
  done
  # The current settings, as the window shows them when it opens again.
  driver key 194 ctrl+x >/dev/null
  driver wait 109 visible 3000 >/dev/null
  controls=$(driver controls 109)
  for id in 113 130 157 173 182; do
    check "control $id is checked after OK" grep -q 'checked=1' <<<"$(controlLine "$controls" "$id")"
  done
  check "control 171 is cleared after OK" grep -q 'checked=0' <<<"$(controlLine "$controls" 171)"
  check "the start minutes are 25" grep -q 'text="25"$' <<<"$(controlLine "$controls" 184)"
  driver key 109 escape >/dev/null
  if driver wait 109 hidden 3000 >/dev/null; then pass "Escape hides the settings window"
  else fail "the settings window stays open after Escape"; fi
fi

# --- presets dialog --------------------------------------------------------------
# The presets file the settings window saved into above gains a preset.
presetsFile=$appData/Tallbell/Presets
savedBefore=$(md5sum "$presetsFile" 2>/dev/null)
driver key 194 ctrl+x >/dev/null || fail "Ctrl+X cannot be pressed on the display window"
if driver wait 109 visible 5000 >/dev/null; then
  driver menu 109 71 >/dev/null
  if driver wait 216 visible 5000 >"$work/presets.txt"; then
    pass "the manage entry opens the presets dialog"
    check "the presets dialog is titled Presets" grep -q 'title="Presets"' "$work/presets.txt"
    controls=$(driver controls 216)
    while IFS= read -r line; do echo "  | $line"; done <<<"$controls"
    check "the presets dialog lists the presets" grep -qi 'class=listbox' <<<"$(controlLine "$controls" 2)"
    check "Delete is disabled while no line is selected" \
      grep -q 'enabled=0' <<<"$(controlLine "$controls" 4)"
    driver press 216 3 >/dev/null
    if driver input "Smoke preset" 5000 >/dev/null; then pass "Add asks for the name"
    else fail "Add shows no input box"; fi
    sleep 0.3
    check "the new preset is selected, so Delete is enabled" \
      grep -q 'enabled=1' <<<"$(controlLine "$(driver controls 216)" 4)"
    check "nothing is written before the dialog closes" test "$(md5sum "$presetsFile" 2>/dev/null)" = "$savedBefore"
    driver press 216 10 >/dev/null
    if driver wait 216 gone 5000 >/dev/null; then pass "OK closes the presets dialog"
    else fail "the presets dialog stays open after OK"; fi
    sleep 0.3
    checkAddedPreset "$presetsFile"
  else
    fail "the manage entry shows no presets dialog"
  fi
else
  fail "Ctrl+X did not open the settings window"
fi

echo "smoke test took $(since "$started") s after the prefix"
if [ "$failures" = 0 ]; then echo "smoke: all checks passed"; exit 0; fi
echo "smoke: $failures checks failed"
exit 1
