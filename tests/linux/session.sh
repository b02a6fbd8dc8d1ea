#!/usr/bin/env bash
# The Linux program in a desktop session with a session bus: a countdown
# started as a user starts it (Ctrl+A on the dial, "1", Return, through
# XTest) shows its progress through the launcher-entry signal that docks and
# panels read, and the progress grows.
#
#   tests/linux/session.sh TALLBELL
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server or D-Bus).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: session.sh TALLBELL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

for c in dbus-daemon dbus-monitor xdotool; do
  command -v "$c" >/dev/null || { echo "SKIP: $c is not installed"; exit 77; }
done
startDisplay
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || { echo "SKIP: the session bus did not start"; exit 77; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
dbus-monitor "type='signal',interface='com.canonical.Unity.LauncherEntry'" >"$work/monitor.txt" 2>&1 &
pids+=($!)
sleep 0.3

freshFolders
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
pid=$!
pids+=("$pid")
dial=$(dialWindow "$pid")
check "the dial appears" test -n "$dial"
startCountdown "$dial" 1
sleep 3.5

# The "progress" values of the signals, in order.
progress=$(awk '/string "progress"/ {getline; if ($1 == "variant") print $3}' "$work/monitor.txt")
echo "  progress signalled: $(echo $progress | tr '\n' ' ')"
check "the countdown signals its progress" test "$(echo "$progress" | grep -c .)" -ge 2
check "the progress grows" python3 -c "
import sys
v = [float(x) for x in sys.argv[1].split()]
sys.exit(0 if len(v) >= 2 and v[-1] > v[0] and all(0 <= x <= 1 for x in v) else 1)" "$progress"
grep -q 'string "application://tallbell.desktop"' "$work/monitor.txt"
check "for the program's desktop entry" test $? = 0
check "the program still runs" kill -0 "$pid"

if [ "$failures" = 0 ]; then echo "session: all checks passed"; exit 0; fi
echo "session: $failures checks failed"
exit 1
