#!/usr/bin/env bash
# The real Linux program on a virtual X display, driven through XTest as a
# user drives it, with a sound server of the test's own (tests/wine/pulse.sh):
#   - Ctrl+A on the dial opens the quick panel; "1" and Return, pressed in
#     second 59 of a minute, start a countdown whose target is the next whole
#     minute;
#   - at the target a full-screen alarm window shows, and goes after the
#     alarm;
#   - the alarm is heard: nothing sounds before the target, and each of the
#     three alarm cycles of the factory settings is in the recording;
#   - Ctrl+X on the dial opens the settings window, and each Ctrl+Tab shows
#     another of its six pages (the window's picture changes in more than a
#     caret's worth of pixels, and no two pages look alike); Escape hides it.
#
#   tests/linux/smoke.sh TALLBELL
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server, xdotool or PulseAudio).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: smoke.sh TALLBELL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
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
# Waits until the wall clock shows second S (at most 61 s).
waitForSecond() {
  local _
  for _ in $(seq 1300); do
    [ "$(date +%S)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# The program's shown windows that cover the whole screen.
fullScreenWindows() {
  xdotool search --onlyvisible --pid "$programPid" 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2}
      END {exit !(w == 1024 && h == 768)}' && echo "$w"
  done
}

startDisplay
startPulse
freshFolders
startMark=$(recordingMark)
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!
dial=$(dialWindow "$programPid")
check "the dial appears" test -n "$dial"
[ -n "$dial" ] || { cat "$work/program.log"; exit 1; }
timeout 10 xdotool search --sync --name '^Quick timer' >/dev/null

# --- a one-minute countdown ----------------------------------------------------
waitForSecond 56 || fail "the clock does not reach second 56"
xdotool windowfocus --sync "$dial" key ctrl+a
if ! timeout 5 xdotool search --sync --onlyvisible --name '^Quick timer' >/dev/null; then
  fail "Ctrl+A did not open the quick panel"
  cat "$work/program.log"
  exit 1
fi
sleep 0.3
xdotool type 1
waitForSecond 59 || fail "the clock does not reach second 59"
pressedMark=$(recordingMark)
pressedAt=$(date +%s%N)
xdotool key Return
# The target: the next whole minute, in ms after the key.
lead=$(( 60000 - (pressedAt / 1000000) % 60000 ))
echo "Return pressed ${lead} ms before the minute"
hidden=0
for _ in $(seq 30); do
  xdotool search --onlyvisible --name '^Quick timer' >/dev/null 2>&1 || { hidden=1; break; }
  sleep 0.1
done
check "Return starts the countdown and hides the panel" test "$hidden" = 1

# --- the alarm -------------------------------------------------------------------
alarm=""
for _ in $(seq $(( (lead + 10000) / 50 ))); do
  alarm=$(fullScreenWindows | head -n1)
  [ -n "$alarm" ] && break
  sleep 0.05
done
late=$(( ($(now) - pressedAt) / 1000000 - lead ))
check "a full-screen alarm window shows after the target ($late ms after it)" \
  test -n "$alarm" -a "$late" -ge 0 -a "$late" -le 4000
# The window blinks in 1.25 s steps: gone is 2 s without it.
gone=0 away=0
for _ in $(seq 200); do
  if [ -z "$(fullScreenWindows)" ]; then away=$((away + 1)); else away=0; fi
  [ "$away" -ge 20 ] && { gone=1; break; }
  sleep 0.1
done
check "the alarm window goes after the alarm" test "$gone" = 1
sleep 0.5
before=$(recordingSounds "$startMark" "$pressedMark")
check "nothing sounds from the start to the countdown ($(tail -n1 <<<"$before"))" \
  grep -q ' sounds=0$' <<<"$before"
heard=$(recordingSounds "$pressedMark" "$(recordingMark)")
sed 's/^/  | /' <<<"$heard"
# Sounds closer than half a second belong to one cycle; the cycles are at
# least 1.25 s apart.
cycles=$(awk -v lead="$lead" '
  /^sound / { split($2, s, "="); split($3, e, "=")
    if (s[2] < lead / 1000 - 0.2) early = 1
    if (n == 0 || s[2] - last > 0.5) n++
    last = e[2] }
  END { print (early ? "early " : "") n + 0 }' <<<"$heard")
check "each of the 3 alarm cycles is heard, none before the target (cycles heard: $cycles)" \
  test "$cycles" = 3

# --- the settings window's pages ---------------------------------------------------
before=$(xdotool search --onlyvisible --pid "$programPid" | sort)
xdotool windowfocus --sync "$dial" key ctrl+x
settings=""
for _ in $(seq 50); do
  settings=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$programPid" | sort) | head -n1)
  [ -n "$settings" ] && break
  sleep 0.1
done
check "Ctrl+X on the dial opens the settings window" test -n "$settings"
if [ -n "$settings" ]; then
  echo "  settings window: $(xwininfo -id "$settings" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')"
  xdotool windowfocus --sync "$settings"
  sleep 0.5
  xwd -silent -id "$settings" >"$work/page0.xwd"
  for page in 1 2 3 4 5; do
    xdotool key ctrl+Tab
    sleep 0.5
    xwd -silent -id "$settings" >"$work/page$page.xwd"
  done
  python3 - "$here/../tools" "$work" <<'PYTHON' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1])
from xwdscreen import readXwd
pages = []
for n in range(6):
    w, h, pixel = readXwd("%s/page%d.xwd" % (sys.argv[2], n))
    pages.append([pixel(x, y) for y in range(h) for x in range(w)])
def differing(a, b):
    return sum(1 for p, q in zip(a, b) if p != q) if len(a) == len(b) else max(len(a), len(b))
# A blinking caret changes a few dozen pixels; another page changes hundreds.
ok = True
for n in range(1, 6):
    d = min(differing(pages[n], pages[m]) for m in range(n))
    good = d > 400
    ok = ok and good
    print(("ok   " if good else "FAIL ") + "Ctrl+Tab shows page %d, unlike the pages before it (%d pixels differ at least)" % (n, d))
sys.exit(0 if ok else 1)
PYTHON
  xdotool key Escape
  shown=1
  for _ in $(seq 30); do
    xwininfo -id "$settings" 2>/dev/null | grep -q IsViewable || { shown=0; break; }
    sleep 0.1
  done
  check "Escape hides the settings window" test "$shown" = 0
fi
check "the program still runs" kill -0 "$programPid"

if [ "$failures" = 0 ]; then echo "smoke: all checks passed"; exit 0; fi
echo "smoke: $failures checks failed"
exit 1
