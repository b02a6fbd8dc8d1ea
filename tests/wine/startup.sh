#!/usr/bin/env bash
# Starts the real Windows program under Wine on a virtual X display and acts
# on it from outside, as a user would:
#   - "-Uninstall" removes the settings of both locations, shows its message,
#     and ends with exit code 0 once OK is clicked;
#   - a second instance started meanwhile ends at once with exit code 0,
#     shows nothing and deletes nothing;
#   - with a damaged "LicenseAgreed" file the agreement is shown: declining
#     ends the program with exit code 0 and writes nothing, agreeing records
#     the agreement and the program goes on.
#
#   tests/wine/startup.sh TALLBELL_EXE WINDRIVER_EXE
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server could be started).
# Uses its own Wine prefix and X display, both removed at the end.
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: startup.sh TALLBELL_EXE WINDRIVER_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
driverExe=$(realpath "$2")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"

firstPid=""
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { [ -n "$firstPid" ] && kill "$firstPid" 2>/dev/null; }

startDisplay
startPrefix

# A copy of the program in a folder of its own: -Uninstall deletes files
# beside the program, which must not be the build folder.
mkdir -p "$work/app"
cp "$program" "$work/app/Tallbell.exe"
exe=$work/app/Tallbell.exe
appData=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -n1)
[ -d "$appData" ] || { echo "FAIL: no application-data folder in the prefix"; exit 1; }
userFolder=$appData/Tallbell

plantSettings() {
  mkdir -p "$userFolder"
  local f
  for f in Language LicenseAgreed Presets other; do printf 'x' >"$userFolder/$f"; done
  for f in Language LicenseAgreed Presets; do printf 'x' >"$work/app/Tallbell_$f"; done
}
plantSettings
printf 'keep' >"$work/app/keep.txt"

driver() { "$wineRun" "$driverExe" "$@"; }

# --- first instance: -Uninstall ----------------------------------------------
started=$(now)
"$wineRun" "$exe" -Uninstall >"$work/first.log" 2>&1 &
firstPid=$!
if driver wait-window "" 20000 Tallbell.exe >"$work/box.txt"; then
  echo "message box after $(since "$started") s:"
  sed 's/^/  | /' "$work/box.txt"
  check "the box says the settings were removed" grep -q '^static: .*Removed all setting files of Tallbell!' "$work/box.txt"
  check "the box has an OK button" grep -qx 'button: OK' "$work/box.txt"
  check "the per-user settings folder is gone" test ! -e "$userFolder"
  check "the portable settings files are gone" \
    test ! -e "$work/app/Tallbell_Language" -a ! -e "$work/app/Tallbell_LicenseAgreed" -a ! -e "$work/app/Tallbell_Presets"
  check "other files beside the program stay" test -e "$work/app/keep.txt"

  # --- second instance while the first holds the name ----------------------
  plantSettings
  started=$(now)
  timeout 15 "$wineRun" "$exe" -Uninstall >"$work/second.log" 2>&1
  rc=$?
  echo "second instance ended after $(since "$started") s"
  check "the second instance exits with code 0 (got $rc)" test "$rc" = 0
  check "the second instance deletes nothing" test -e "$userFolder/Presets" -a -e "$work/app/Tallbell_Presets"
  driver windows >"$work/windows.txt"
  boxes=$(grep -c '^process: Tallbell.exe' "$work/windows.txt")
  check "the second instance shows no window (windows of the program: $boxes)" test "$boxes" = 1

  # --- answer the box ------------------------------------------------------
  driver wait-exit Tallbell.exe 20000 >"$work/exit.txt" 2>&1 &
  waiter=$!
  sleep 0.5
  check "OK is clicked" driver click "" OK 5000 Tallbell.exe
  wait "$waiter"
  check "the driver sees exit code 0" grep -qx 'exit: 0' "$work/exit.txt"
else
  fail "no message box appeared within 20 s"
  driver windows
fi

rcFirst=125
for _ in $(seq 200); do kill -0 "$firstPid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$firstPid" 2>/dev/null; then
  fail "the first instance is still running"
else
  wait "$firstPid"
  rcFirst=$?
  firstPid=""
  check "the first instance exits with code 0 (got $rcFirst)" test "$rcFirst" = 0
fi

# --- the agreement (the planted LicenseAgreed file is damaged) --------------
for answer in decline agree; do
  "$wineRun" "$exe" >"$work/agree.log" 2>&1 &
  firstPid=$!
  if driver wait 214 visible 20000 >"$work/agreement.txt"; then
    pass "the agreement is shown ($answer)"
    controls=$(driver controls 214)
    if [ "$answer" = decline ]; then
      sed 's/^/  | /' <<<"$controls"
      check "the agreement text box starts with the program name and version" \
        grep -q '^control 1 class=Edit .*text="Tallbell 2.6' <<<"$controls"
      check "the agree button has the focus" grep -q '^control 3 .*focus=1' <<<"$controls"
      check "no window of the program comes before the answer" grep -qx 'window 109 missing' <<<"$(driver state 109)"
      driver press 214 4 >/dev/null
    else
      driver press 214 3 >/dev/null
    fi
  else
    fail "no agreement within 20 s ($answer)"
  fi
  if [ "$answer" = decline ]; then
    for _ in $(seq 100); do kill -0 "$firstPid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$firstPid" 2>/dev/null; then
      fail "declining does not end the program"
    else
      wait "$firstPid"
      rc=$?
      check "declining ends the program with exit code 0 (got $rc)" test "$rc" = 0
    fi
    firstPid=""
    check "declining writes nothing" test "$(cat "$userFolder/LicenseAgreed")" = x
  else
    if driver wait 194 visible 20000 >/dev/null; then pass "agreeing lets the program go on"
    else fail "the program does not go on after agreeing"; fi
    check "agreeing records the agreement" \
      test "$(tail -c 4 "$userFolder/LicenseAgreed")/$(head -c 8 "$userFolder/LicenseAgreed")" = true/Tallbell
    # The program runs on; the end of the session ends it.
  fi
done

if [ "$failures" = 0 ]; then echo "startup: all checks passed"; exit 0; fi
echo "startup: $failures checks failed"
exit 1
