#!/usr/bin/env bash
# Wake-ups per second and CPU share of the Windows program under Wine, idle
# and while a 10-minute countdown runs, per thread of the program's process
# (context switches from /proc/PID/task/*/status, run time from schedstat).
#
#   tests/bench/wine_wakeups.sh TALLBELL_EXE WINDRIVER_EXE [SECONDS]
#
# Wine's own server process is not counted. Uses the Wine tests' set-up.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: wine_wakeups.sh TALLBELL_EXE WINDRIVER_EXE [SECONDS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../wine" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
seconds=${3:-60}
# shellcheck source=../wine/session.sh
. "$here/session.sh"
programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$programPid" ] && kill "$programPid" 2>/dev/null; }
driver() { "$wineRun" "$driverExe" "$@"; }

# Per thread: "TID SWITCHES RUNTIME_NS".
sample() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/status" ] || continue
    printf '%s %s %s\n' "${t##*/}" \
      "$(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")" \
      "$(cut -d' ' -f1 "$t/schedstat")"
  done
}

measure() {
  local before after
  before=$(sample "$1")
  sleep "$seconds"
  after=$(sample "$1")
  join <(sort <<<"$before") <(sort <<<"$after") | awk -v s="$seconds" -v label="$2" '
    { w = ($4 - $2) / s; cpu += $5 - $3; total += w; printf "  thread %-8s %8.2f wake-ups/s\n", $1, w }
    END { printf "%s: %.3f %% of one core, %.2f wake-ups/s in all\n", label, cpu / s / 1e7, total }'
}

startDisplay
startPrefix
mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
"$wineRun" "$work/app/Tallbell.exe" -LicenseAgree >"$work/program.log" 2>&1 &
programPid=$!
driver wait 194 visible 30000 >/dev/null || { echo "the display window did not appear"; exit 1; }
pid=$(pgrep -f 'app/Tallbell.exe' | while read -r p; do
  [ "$(cat /proc/"$p"/comm)" = Tallbell.exe ] && echo "$p"; done | head -n1)
[ -n "$pid" ] || { echo "no Tallbell.exe process found"; exit 1; }
sleep 5
measure "$pid" idle
driver key 194 ctrl+a >/dev/null
driver wait 195 visible 5000 >/dev/null
driver type 195 198 10 >/dev/null
driver key 195 return >/dev/null
driver wait 195 hidden 5000 >/dev/null
sleep 2
measure "$pid" counting
