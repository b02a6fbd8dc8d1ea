#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X display of its own, for
# tests that need real windows but no driving from outside:
#
#   tests/wine/onxvfb.sh PROGRAM.exe [ARGS...]
#
# Exit code: the program's, or 77 (skipped) when no X server could be started.
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: onxvfb.sh PROGRAM.exe [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"

startDisplay
startPrefix
status=0
"$wineRun" "$@" || status=$?
exit "$status"
