#!/usr/bin/env bash
# The Linux program's start on a virtual X display, as a new user starts it:
# its windows appear, its settings folder is made in $XDG_CONFIG_HOME, its
# single-instance lock in $XDG_RUNTIME_DIR keeps a second start from running
# beside it (the second one ends at once), and a start with neither variable
# set uses ~/.config.
#
#   tests/linux/startup.sh TALLBELL
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: startup.sh TALLBELL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
startDisplay

# Waits up to 10 s until the program with this pid shows a window.
waitWindow() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

freshFolders
rmdir "$XDG_CONFIG_HOME"  # a new user has none yet
"$program" -LicenseAgree >"$work/first.log" 2>&1 </dev/null &
first=$!
pids+=("$first")
check "the program shows its window" waitWindow "$first"
check "its settings folder is made in \$XDG_CONFIG_HOME" test -d "$XDG_CONFIG_HOME/Tallbell"
check "its single-instance lock is in \$XDG_RUNTIME_DIR" test -f "$XDG_RUNTIME_DIR/Tallbell.lock"

"$program" -LicenseAgree >"$work/second.log" 2>&1 </dev/null &
second=$!
pids+=("$second")
ended=0
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || { ended=1; break; }; sleep 0.05; done
check "a second start ends at once" test "$ended" = 1
check "the first one still runs" kill -0 "$first"
kill "$first"
wait "$first" 2>/dev/null

# A session without the XDG variables: ~/.config, and the lock in /tmp.
home=$work/home
mkdir -p "$home"
env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" "$program" -LicenseAgree \
  >"$work/third.log" 2>&1 </dev/null &
third=$!
pids+=("$third")
check "without the XDG variables it starts as well" waitWindow "$third"
check "and keeps its settings in ~/.config/Tallbell" test -d "$home/.config/Tallbell"
kill "$third"

if [ "$failures" = 0 ]; then echo "startup: all checks passed"; exit 0; fi
echo "startup: $failures checks failed"
exit 1
