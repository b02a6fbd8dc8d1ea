#!/usr/bin/env bash
# CPU time, wake-ups per second by thread and resident memory of the bare Qt
# program tests/linux/qt_floor.cpp (a window repainted from an image, a title
# and a tooltip, once a second), on the same kind of virtual display as
# tests/bench/linux_wakeups.sh: compositing manager, tray host, sound server.
#
#   tests/bench/linux_floor.sh build/linux/tests/linux/tallbell-qt-floor [SECONDS]
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: linux_floor.sh TALLBELL_QT_FLOOR [SECONDS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
seconds=${2:-60}
# shellcheck source=SCRIPTDIR/desktop.sh
. "$here/desktop.sh"

benchDesktop tray
freshFolders
QT_FONT_DPI=96 "$program" >"$work/floor.log" 2>&1 </dev/null &
pid=$!
pids+=("$pid")
sleep 3
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
echo "floor: resident $((rss / 1024)) MB ($rss kB)"
PYTHONPATH=$here python3 -c "import idle_wakeups, sys; idle_wakeups.measure($pid, $seconds, sys.argv[1])" floor
