#!/usr/bin/env bash
# The Linux program's notification icon in a tray host (trayer, an XEmbed
# tray) on a virtual X display: the program's icon docks into the host; an
# icon of the backend's test program shows its tooltip, and its clicks
# (left, right, middle, double) reach the thread that owns its window (the
# QtTray checks of tests/linux/gui_test.cpp).
#
#   tests/linux/tray.sh TALLBELL TALLBELL_QT_TESTS
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server or tray host).
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: tray.sh TALLBELL TALLBELL_QT_TESTS" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
qtTests=$(realpath "$2")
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
startDisplay
trayer --edge top --align right --widthtype request >"$work/trayer.log" 2>&1 </dev/null &
trayPid=$!
for _ in $(seq 50); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --class trayer >/dev/null 2>&1 || { echo "SKIP: trayer did not start"; exit 77; }

freshFolders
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
