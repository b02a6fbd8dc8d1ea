#!/usr/bin/env bash
# The Linux program beside two other timers of the desktop, GNOME Clocks and
# KTeaTime (Debian packages gnome-clocks and kteatime), each started the same
# way on one virtual X display with a compositing manager, a tray host and a
# session bus, with fresh settings folders, and measured one after another
# over the same span: CPU time (from /proc/PID/task/*/schedstat), resident
# and proportional memory, and wake-ups per second (all threads), plus the
# time from the start to its first window.
#
# Tallbell counts a 10-minute countdown (Ctrl+A on the dial, "10", Return,
# through XTest); KTeaTime counts a 10-minute tea started from its command
# line (--time 600); GNOME Clocks counts a 15-minute timer started through
# XTest in its window (the Timer tab, "15 m", the start button: places in
# its window as Clocks 43 lays it out at its first size, 870 x 690).
#
#   tests/bench/linux_peers.sh TALLBELL [SECONDS]
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: linux_peers.sh TALLBELL [SECONDS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
seconds=${2:-60}
# shellcheck source=SCRIPTDIR/desktop.sh
. "$here/desktop.sh"

for c in xdotool dbus-daemon; do
  command -v "$c" >/dev/null || { echo "SKIP: $c is not installed"; exit 77; }
done
benchDesktop tray
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

memory() {
  local rss pss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$1/status")
  pss=$(awk '/^Pss:/ {s += $2} END {print s}' "/proc/$1/smaps")
  echo "  resident $((rss / 1024)) MB ($rss kB), proportional $((pss / 1024)) MB ($pss kB)"
}
measure() {
  PYTHONPATH=$here python3 -c "import idle_wakeups, sys; idle_wakeups.measure($1, $seconds, sys.argv[1])" "$2" |
    grep -v '^  thread '
}
# Milliseconds from a start until PID shows a window.
firstWindow() {
  local _
  for _ in $(seq 400); do
    [ -n "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)" ] && break
    sleep 0.025
  done
  echo "  first window after $(( ($(now) - $2) / 1000000 )) ms"
}

# Every program gets settings and runtime folders of its own.
fresh() {
  rm -rf "$work/config" "$work/runtime" "$work/data" "$work/cache"
  freshFolders
  export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
}

fresh
echo "Tallbell"
started=$(now)
"$program" -LicenseAgree >"$work/tallbell.log" 2>&1 </dev/null &
pid=$!
pids+=("$pid")
firstWindow "$pid" "$started"
startCountdown "$(dialWindow "$pid")" 10
sleep 2
memory "$pid"
measure "$pid" "Tallbell counting"
kill "$pid"

if command -v kteatime >/dev/null; then
  fresh
  echo "KTeaTime"
  started=$(now)
  kteatime --time 600 >"$work/kteatime.log" 2>&1 </dev/null &
  pid=$!
  pids+=("$pid")
  firstWindow "$pid" "$started"
  sleep 3
  memory "$pid"
  measure "$pid" "KTeaTime counting"
  kill "$pid"
else
  echo "KTeaTime is not installed (Debian package kteatime)"
fi

if command -v gnome-clocks >/dev/null; then
  fresh
  echo "GNOME Clocks"
  started=$(now)
  gnome-clocks >"$work/clocks.log" 2>&1 </dev/null &
  pid=$!
  pids+=("$pid")
  firstWindow "$pid" "$started"
  sleep 2
  window=$(xdotool search --onlyvisible --pid "$pid" | head -n1)
  for place in "627 28" "310 294" "435 542"; do
    read -r x y <<<"$place"
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 0.7
  done
  sleep 2
  memory "$pid"
  measure "$pid" "GNOME Clocks counting"
  kill "$pid"
else
  echo "GNOME Clocks is not installed (Debian package gnome-clocks)"
fi
