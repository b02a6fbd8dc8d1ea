#!/usr/bin/env bash
# Standby, hibernation and power-off reach logind: the backend's requests go
# to a stand-in for logind's manager (tests/linux/fake_logind.py) on a bus of
# the check's own, named as the system bus, so that nothing can reach the
# machine's own logind. Each call carries interactive=true; a refusal comes
# back as a failure.
#
#   tests/linux/logind.sh TALLBELL_QT_TESTS
#
# Exit code 0 passed, 1 failed, 77 skipped (no dbus-daemon or python3-gi).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: logind.sh TALLBELL_QT_TESTS" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
qtTests=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
python=$(giPython) || { echo "SKIP: no python3 with GLib's bindings (python3-gi)"; exit 77; }

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || { echo "SKIP: the bus did not start"; exit 77; }
address=$(head -n1 "$work/bus")
: >"$work/calls"
"$python" "$here/fake_logind.py" "$address" "$work/calls" >"$work/logind.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/logind.out" 2>/dev/null && break; sleep 0.05; done
check "the stand-in owns logind's name" grep -q ready "$work/logind.out"

DBUS_SYSTEM_BUS_ADDRESS=$address TALLBELL_FAKE_LOGIND=1 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$qtTests" --gtest_filter='QtPower.LogindTakesTheRequests' \
  >"$work/tests.log" 2>&1
rc=$?
sed 's/^/  | /' "$work/tests.log" | grep -E 'OK|FAILED|Failure|Expected|Which' | head -20
check "the backend's power requests behave as logind answers them" test "$rc" = 0
sed 's/^/  | logind: /' "$work/calls"
check "logind hears Suspend, Hibernate and PowerOff, each interactive" \
  test "$(tr '\n' ' ' <"$work/calls")" = "Suspend true Hibernate true PowerOff true "

if [ "$failures" = 0 ]; then echo "logind: all checks passed"; exit 0; fi
echo "logind: $failures checks failed"
exit 1
