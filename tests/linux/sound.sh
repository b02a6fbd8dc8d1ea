#!/usr/bin/env bash
# Sound of the Linux program through PulseAudio: a sound server of the
# test's own records what its one sink plays (tests/wine/pulse.sh); the
# backend's test program plays a 440 Hz tone of 600 ms on the left speaker
# through the engine, then a 660 Hz tone of 500 ms from an Ogg file through
# the media layer (GStreamer) at a tenth of the volume, and the recording
# must hold these two tones (pitches from zero crossings, within 15 Hz as the
# Wine check takes them). Without a server, nothing plays and nothing hangs.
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
# An Ogg Vorbis file named .oga: the engine takes .ogg files, so this one is the media layer's.
{ sox -R -D -n -r 44100 -c 2 "$work/tone.ogg" synth 0.5 sine 660 vol 0.5 && mv "$work/tone.ogg" "$work/tone.oga"; } ||
  { fail "sox cannot make the media file"; exit 1; }
from=$(recordingMark)
TALLBELL_SOUND_SERVER=1 TALLBELL_MEDIA_FILE=$work/tone.oga timeout 30 "$qtTests" \
  --gtest_filter='QtSound.*:QtMedia.*' >"$work/tone.log" 2>&1
check "the tone plays to its end" test $? = 0
grep -q '^\[       OK \] QtSound.ATonePlaysThroughTheSoundServer' "$work/tone.log" ||
  { fail "the tone check did not run"; cat "$work/tone.log"; }
grep -q '^\[       OK \] QtMedia.AFilePlaysThroughTheMediaLayerWithItsModes' "$work/tone.log" ||
  { fail "the media check did not pass"; cat "$work/tone.log"; }
sleep 0.3
to=$(recordingMark)
recordingSounds "$from" "$to" >"$work/sounds.txt"
sed 's/^/  | /' "$work/sounds.txt"
# NOTE: under ThreadSanitizer GStreamer decodes so slowly on a slow machine
# that its sink drops samples that come too late to keep time: the media
# tone is then heard in pieces, shorter in all. The pieces must still be the
# file's tone at its level.
slow=0
ldd "$qtTests" 2>/dev/null | grep -q libtsan && slow=1
python3 - "$work/sounds.txt" "$slow" <<'PYTHON' || failures=$((failures + 1))
import sys
lines = [dict(f.split("=") for f in l.split()[1:]) for l in open(sys.argv[1]) if l.startswith("sound ")]
slow = sys.argv[2] == "1"
ok = len(lines) == 2 or (slow and len(lines) >= 2)
media = False
if ok:
    s, pieces = lines[0], lines[1:]
    ok = (0.55 <= float(s["length"]) <= 0.70 and 425 <= float(s["hz"]) <= 455
          and float(s["left"]) > 0.2 and float(s["right"]) < 0.005)
    heard = sum(float(m["length"]) for m in pieces)
    # Pieces shorter than 50 ms are too short for a pitch or a level.
    whole = [m for m in pieces if float(m["length"]) >= 0.05]
    # Half amplitude (RMS 0.35) at a tenth of the volume.
    media = ((0.20 if slow else 0.40) <= heard <= 0.65 and len(whole) >= 1 and
             all(640 <= float(m["hz"]) <= 680 and 0.02 <= float(m["left"]) <= 0.06 and
                 0.02 <= float(m["right"]) <= 0.06 for m in whole))
print(("ok   " if ok else "FAIL ") + "the recording holds the 440 Hz tone of 600 ms on the left only")
print(("ok   " if ok and media else "FAIL ") + "then the media file's 660 Hz tone of 500 ms at a tenth of the level")
sys.exit(0 if ok and media else 1)
PYTHON

if [ "$failures" = 0 ]; then echo "sound: all checks passed"; exit 0; fi
echo "sound: $failures checks failed"
exit 1
