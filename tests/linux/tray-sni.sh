#!/usr/bin/env bash
# The Linux program's tray icon as a StatusNotifierItem, on a session bus of
# the check's own with a tray host and a notification server of its own
# (tests/linux/sni_host.py), which read the item as a panel does:
#   - the item registers with the host; its tooltip is the program title;
#   - a middle click (SecondaryActivate) starts a countdown: the tooltip
#     becomes the remaining time, " - " and the title, and counts down, the
#     icon shows the running image, and the start balloon reaches the
#     notification server with its text; a second middle click stops it and
#     the tooltip and image are the idle ones again;
#   - a left click (Activate) brings the dial to the front;
#   - a right click (ContextMenu) pops up the tray menu at the pointer, and
#     preset 0 chosen from its presets submenu gives the dial its 140 pixels
#     back from preset 1's 200;
#   - after the host restarts during a countdown, the item registers with
#     the new host, with the running image and the remaining time;
#   - a balloon's text with markup characters shows as typed on a server
#     that reads markup and on one that does not (the backend's check
#     QtTray.ABalloonsText... of QT_TESTS, beside the same server).
#
#   tests/linux/tray-sni.sh TALLBELL TALLBELL_TOOL QT_TESTS
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server, D-Bus or Python GI).
# shellcheck disable=SC2016 # the conditions given to waitFor expand each time they are tested
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: tray-sni.sh TALLBELL TALLBELL_TOOL QT_TESTS" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
tool=$2
qtTests=$(realpath "$3")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

hostPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$hostPid" ] && kill "$hostPid" 2>/dev/null; }

for c in dbus-daemon xdotool xlogo; do
  command -v "$c" >/dev/null || { echo "SKIP: $c is not installed"; exit 77; }
done
[ -x "$tool" ] || { echo "SKIP: no headless tool at $tool (build the headless preset)"; exit 77; }
python=$(giPython) || { echo "SKIP: no python3 with GLib's bindings (python3-gi)"; exit 77; }
shown() { cat "$1" 2>/dev/null; }
# The seconds of an "HH:MM:SS - ..." tooltip.
seconds() { awk -F'[: ]' '{print $1 * 3600 + $2 * 60 + $3}' <<<"$1"; }

startDisplay
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
waitFor 5 eval 'test -s "$work/bus"' || { echo "SKIP: the session bus did not start"; exit 77; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# Starts the host, whose files go to the folder $1.
startHost() {
  local folder=$1
  mkdir -p "$folder"
  "$python" "$here/sni_host.py" serve "$folder" >>"$work/host.log" 2>&1 &
  hostPid=$!
  waitFor 10 eval 'test -s "$folder/ready"'
}
startHost "$work/host" || { cat "$work/host.log"; fail "the tray host starts"; exit 1; }
host=$work/host
hostCall() { "$python" "$here/sni_host.py" call "$host" "$1"; }

freshFolders
# Preset 1, applied at the start, has a 200-pixel dial, 5 minutes for a
# middle click to start and the start balloon; preset 0 has the usual 140.
mkdir -p "$XDG_CONFIG_HOME/Tallbell"
"$tool" presets write "$XDG_CONFIG_HOME/Tallbell/Presets" displaySize=200 \
  startMode=1 startMinutes=5 notifyFlags=1 >/dev/null ||
  { fail "the presets file could not be written"; exit 1; }
# English texts, whatever the machine's language.
LC_ALL=C "$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
programPid=$!
pids+=("$programPid")

title="Tallbell - Countdown timer"
waitFor 20 eval 'test -s "$host/item"'
check "the item registers with the tray host" test -s "$host/item"
[ -s "$host/item" ] || { cat "$work/program.log" "$work/host.log"; exit 1; }
waitFor 10 eval 'test -s "$host/icon"'
echo "  item: $(shown "$host/item" | tr -d '\n'), Title \"$(shown "$host/title")\", Menu $(shown "$host/menu_path")"
dial=$(dialWindow "$programPid")
check "the dial appears" test -n "$dial"
size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
check "preset 1 is applied at the start (200x200)" test "$(size "$dial")" = 200x200
waitFor 10 eval 'test "$(shown "$host/tooltip")" = "$title"'
check "the tooltip is the program title: $(shown "$host/tooltip")" test "$(shown "$host/tooltip")" = "$title"
idleIcon=$(shown "$host/icon")

# A left click: the dial comes to the front, over a window that covers it.
eval "$(xdotool getwindowgeometry --shell "$dial")"
xlogo -geometry "100x100+$X+$Y" >/dev/null 2>&1 </dev/null &
pids+=($!)
cover=$(timeout 10 xdotool search --sync --onlyvisible --classname xlogo | head -n1)
# Whether window $1 is above window $2 (xwininfo lists the top one first).
# shellcheck disable=SC2317 # also called through waitFor
above() {
  local w
  for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    [ "$((w))" = "$(($1))" ] && return 0
    [ "$((w))" = "$(($2))" ] && return 1
  done
  return 1
}
check "another window covers the dial" above "${cover:-0}" "$dial"
hostCall Activate
waitFor 10 eval 'above "$dial" "${cover:-0}"'
check "a left click brings the dial to the front" above "$dial" "${cover:-0}"

# A middle click starts the countdown.
clock="^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] - $title\$"
started=$(now)
startedAt=$(date +%s)
hostCall SecondaryActivate
# NOTE: within a few seconds; a tray icon that asks for attention while the
# start balloon shows (Qt's does for 10 s) shows the balloon's text instead.
waitFor 5 eval 'grep -q "$clock" "$host/tooltip" 2>/dev/null'
first=$(shown "$host/tooltip")
echo "  tooltip after $(since "$started") s: $first"
check "a middle click starts a countdown: the tooltip is the remaining time and the title" \
  grep -q "$clock" <<<"$first"
# The countdown ends at a whole minute; the balloon names it and the whole
# minutes to it from the minute it started in (the one of the click, or the
# next when the click came at the end of a minute).
readAt=$(date +%s)
target=$(((readAt + $(seconds "$first")) / 60 * 60))
balloons=()
for at in "$startedAt" "$readAt"; do
  balloons+=("Alarm in $(((target - at / 60 * 60) / 60)) min ($(date -d "@$target" +%H:%M))")
done
waitFor 10 eval 'test "$(shown "$host/tooltip")" != "$first"'
later=$(shown "$host/tooltip")
echo "  then: $later"
check "the tooltip counts down" test "$(seconds "$later")" -lt "$(seconds "$first")" -a -n "$later"
runningIcon=$(shown "$host/icon")
check "the icon shows another image while counting" test "$runningIcon" != "$idleIcon"
check "and the item asks for no attention (status $(shown "$host/status"))" \
  test "$(shown "$host/status")" = Active
waitFor 10 eval 'test -s "$host/notifications"'
echo "  notifications: $(shown "$host/notifications")"
check "the start balloon reaches the notification server with its text" "$python" -c '
import json, sys
shown = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
wanted = [[{"app": "tallbell", "summary": sys.argv[2], "body": body}] for body in sys.argv[3:]]
sys.exit(0 if shown in wanted else 1)' "$host/notifications" "$title" "${balloons[@]}"

hostCall SecondaryActivate
waitFor 10 eval 'test "$(shown "$host/tooltip")" = "$title"'
check "a second middle click stops it: the tooltip is the title again" \
  test "$(shown "$host/tooltip")" = "$title"
check "and the icon the idle image" test "$(shown "$host/icon")" = "$idleIcon"

# A right click: the program's own menu at the pointer. Three entries, then
# the presets submenu, whose first entry is preset 0.
xdotool mousemove 100 600
hostCall ContextMenu
popups() {
  xdotool search --onlyvisible --pid "$programPid" 2>/dev/null | while read -r w; do
    [ "$((w))" = "$((dial))" ] || echo "$w"
  done
}
waitFor 10 eval 'test -n "$(popups)"'
menu=$(popups | head -n1)
check "a right click pops up the tray menu" test -n "$menu"
if [ -n "$menu" ]; then
  echo "  menu: $(size "$menu") at $(xdotool getwindowgeometry "$menu" | awk '/Position/ {print $2}')"
  xdotool key Down Down Down Down Right Return
  waitFor 10 eval 'test "$(size "$dial")" = 140x140'
  check "choosing preset 0 from its presets submenu applies it (140x140)" test "$(size "$dial")" = 140x140
fi

# The host restarts while a countdown runs: the item comes back as it was.
hostCall SecondaryActivate
waitFor 10 eval 'grep -q "$clock" "$host/tooltip" 2>/dev/null'
kill "$hostPid"
wait "$hostPid" 2>/dev/null
hostPid=""
if startHost "$work/host2"; then
  host=$work/host2
  waitFor 20 eval 'test -s "$host/icon" -a -s "$host/tooltip"'
  check "after the host restarts the item registers again" test -s "$host/item"
  check "with the running image" test "$(shown "$host/icon")" = "$runningIcon"
  check "and the remaining time: $(shown "$host/tooltip")" grep -q "$clock" "$host/tooltip"
  [ -s "$host/item" ] && hostCall SecondaryActivate
else
  fail "the tray host starts again"
fi
check "the program still runs" kill -0 "$programPid"

# Balloons with markup characters, from the backend's own check.
if [ -n "$hostPid" ]; then
  TALLBELL_NOTIFICATIONS=$host "$qtTests" --gtest_filter='QtTray.ABalloonsText*' \
    >"$work/balloons.log" 2>&1
  balloonsRc=$?
  sed -n 's/^/  | /; /OK \]\|FAILED\|Failure\|capabilities/p' "$work/balloons.log"
  check "a balloon's text shows as typed, with markup read or not (exit code $balloonsRc)" \
    test "$balloonsRc" = 0
  grep -q '\[  PASSED  \] 1 test' "$work/balloons.log" ||
    fail "the balloon check ran (its log: $work/balloons.log)"
fi
if [ "$failures" != 0 ]; then
  for f in "$work"/host*/errors "$work/host.log" "$work/program.log"; do
    [ -s "$f" ] && { echo "  --- $f"; sed 's/^/  | /' "$f"; }
  done
  echo "  --- signals seen: $(sort "$work"/host*/signals 2>/dev/null | uniq -c | tr -s ' \n' ' ')"
fi

if [ "$failures" = 0 ]; then echo "tray-sni: all checks passed"; exit 0; fi
echo "tray-sni: $failures checks failed"
exit 1
