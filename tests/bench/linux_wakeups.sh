#!/usr/bin/env bash
# Wake-ups per second by thread and CPU time of the Linux program on a
# virtual X display with a compositing manager and a sound server, idle and
# while a 10-minute
# countdown runs (started as a user would: Ctrl+A on the dial, "10", Return,
# through XTest), with its resident and proportional memory.
#
#   tests/bench/linux_wakeups.sh TALLBELL [SECONDS]
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: linux_wakeups.sh TALLBELL [SECONDS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
seconds=${2:-60}
# shellcheck source=SCRIPTDIR/desktop.sh
. "$here/desktop.sh"

benchDesktop
freshFolders
"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
pid=$!
pids+=("$pid")
sleep 2

memory() {
  local rss pss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {s += $2} END {print s}' "/proc/$pid/smaps")
  echo "$1: resident $((rss / 1024)) MB ($rss kB), proportional $((pss / 1024)) MB ($pss kB)"
}
measure() { PYTHONPATH=$here python3 -c "import idle_wakeups, sys; idle_wakeups.measure($pid, $seconds, sys.argv[1])" "$1"; }

memory idle
measure idle
startCountdown "$(dialWindow "$pid")" 10
sleep 1
memory counting
measure counting
