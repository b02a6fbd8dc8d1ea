# The virtual desktop that the Linux benchmarks measure on, sourced by them
# after they have set `here`: the shared set-up of the checks
# (tests/wine/session.sh, tests/wine/pulse.sh, tests/linux/common.sh), and
# the processes started kept in `pids`, which end with the sound server when
# the script ends.
#
#   . "$here/desktop.sh"
#   benchDesktop [tray]   # a virtual display with a compositing manager and
#                         # a sound server, and with "tray" a tray host
# shellcheck shell=bash

benchHere=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$benchHere/../wine/session.sh"
# shellcheck source=SCRIPTDIR/../wine/pulse.sh
. "$benchHere/../wine/pulse.sh"
# shellcheck source=SCRIPTDIR/../linux/common.sh
. "$benchHere/../linux/common.sh"

# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { stopPulse; }

benchDesktop() {
  startDisplay
  # A sound server, as a desktop has one (the programs may open their sound
  # output at start or only when they sound).
  startPulse optional || echo "(no sound server)"
  if command -v xcompmgr >/dev/null; then xcompmgr >/dev/null 2>&1 & pids+=($!); fi
  if [ "${1:-}" = tray ] && command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype request >/dev/null 2>&1 </dev/null &
    pids+=($!)
  fi
}
