#!/usr/bin/env bash
# Sound of the Linux program through PulseAudio: a sound server of the
# test's own records what its one sink plays (tests/wine/pulse.sh); the
# backend's test program plays a 440 Hz tone of 600 ms on the left speaker,
# and the recording must hold that one tone (its pitch from zero crossings,
# within 425..455 Hz as the Wine check takes it). Without a server, nothing plays
# and nothing hangs.
#
#   tests/linux/sound.sh TALLBELL_QT_TESTS
#
# Exit code 0 passed, 1 failed, 77 skipped (no PulseAudio).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: sound.sh TALLBELL_QT_TESTS" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
qtTests=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/../wine/pulse.sh
. "$here/../wine/pulse.sh"
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { stopPulse; }

startDisplay
# No server at all first (and no server started on demand by the library).
echo "autospawn = no" >"$work/noserver.conf"
PULSE_SERVER=unix:$work/nothing PULSE_CLIENTCONFIG=$work/noserver.conf TALLBELL_NO_SOUND_SERVER=1 \
  timeout 30 "$qtTests" --gtest_filter='QtSound.*' >"$work/none.log" 2>&1
check "without a sound server nothing plays" test $? = 0
grep -q '^\[       OK \] QtSound.WithoutASoundServerNothingPlays' "$work/none.log" ||
  { fail "the check without a server did not run"; cat "$work/none.log"; }

startPulse
sleep 0.5
from=$(recordingMark)
TALLBELL_SOUND_SERVER=1 timeout 30 "$qtTests" --gtest_filter='QtSound.*' >"$work/tone.log" 2>&1
check "the tone plays to its end" test $? = 0
grep -q '^\[       OK \] QtSound.ATonePlaysThroughTheSoundServer' "$work/tone.log" ||
  { fail "the tone check did not run"; cat "$work/tone.log"; }
sleep 0.3
to=$(recordingMark)
recordingSounds "$from" "$to" >"$work/sounds.txt"
sed 's/^/  | /' "$work/sounds.txt"
python3 - "$work/sounds.txt" <<'PYTHON' || failures=$((failures + 1))
import sys
lines = [dict(f.split("=") for f in l.split()[1:]) for l in open(sys.argv[1]) if l.startswith("sound ")]
ok = len(lines) == 1
if ok:
    s = lines[0]
    ok = (0.55 <= float(s["length"]) <= 0.70 and 425 <= float(s["hz"]) <= 455
          and float(s["left"]) > 0.2 and float(s["right"]) < 0.005)
print(("ok   " if ok else "FAIL ") + "the recording holds one 440 Hz tone of 600 ms on the left only")
sys.exit(0 if ok else 1)
PYTHON

if [ "$failures" = 0 ]; then echo "sound: all checks passed"; exit 0; fi
echo "sound: $failures checks failed"
exit 1
