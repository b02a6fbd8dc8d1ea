#!/usr/bin/env bash
# How long the settings window of the Windows program takes under Wine to
# open (Ctrl+X on the display window) and to switch pages (Ctrl+Tab), each
# from the key press to the window's complete paint (windriver paint-time).
#
#   tests/bench/wine_settings.sh TALLBELL_EXE WINDRIVER_EXE [RUNS]
#
# Each run opens the window, walks its six pages and closes it with Escape.
# Prints the distributions in ms. Uses the Wine tests' set-up.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: wine_settings.sh TALLBELL_EXE WINDRIVER_EXE [RUNS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../wine" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
runs=${3:-10}
# shellcheck source=../wine/session.sh
. "$here/session.sh"
programPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$programPid" ] && kill "$programPid" 2>/dev/null; }
driver() { "$wineRun" "$driverExe" "$@"; }

startDisplay
startPrefix
mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
"$wineRun" "$work/app/Tallbell.exe" -LicenseAgree >"$work/program.log" 2>&1 &
programPid=$!
driver wait 194 visible 30000 >/dev/null || { echo "the display window did not appear"; exit 1; }

: >"$work/open.txt"
: >"$work/switch.txt"
for _ in $(seq "$runs"); do
  driver paint-time 194 ctrl+x 109 5000 | sed -n 's/^painted: \(.*\) ms$/\1/p' >>"$work/open.txt"
  sleep 0.3
  for _ in 1 2 3 4 5 6; do
    driver paint-time 109 ctrl+tab 109 3000 | sed -n 's/^painted: \(.*\) ms$/\1/p' >>"$work/switch.txt"
    sleep 0.2
  done
  driver key 109 escape >/dev/null
  driver wait 109 hidden 3000 >/dev/null
  sleep 0.3
done
summary() {
  sort -n "$2" | awk -v name="$1" '{ v[NR] = $1 } END {
    if (!NR) { print name ": no figures"; exit 1 }
    p = int(NR * 0.9 + 0.5)
    if (p < 1) p = 1
    printf "%s: n=%d median=%.1f p90=%.1f max=%.1f ms\n", name, NR, v[int((NR + 1) / 2)], v[p], v[NR] }'
}
summary "open (Ctrl+X to painted)" "$work/open.txt"
summary "page switch (Ctrl+Tab to painted)" "$work/switch.txt"
