#!/usr/bin/env bash
# The Windows build's sound heard through Wine's own audio path: Wine's
# PulseAudio driver plays to a sound server of this script's own, whose
# output is recorded (tests/wine/pulse.sh), and the recording is measured
# (tests/wine/soundlevels.py):
#   - "tallbell-tool sound play" on a WAV file (a 1 s, 440 Hz tone at
#     44.1 kHz, played on a 48 kHz device), centred at full volume and at
#     half volume panned right: one sound of the file's length and pitch,
#     at the level the volume and pan curves give, silence before and after;
#   - the same on the built-in sound "Alarm 1": the span of what is heard
#     matches the sound the synthesizer renders;
#   - the media path: a made-up extension registered for the waveaudio
#     device in "mci extensions", and a WAV file with that extension, which
#     the player sends through the media commands;
#   - the only output device goes away during a sound and a new one comes:
#     the sound goes on on the new one and keeps its time;
#   - soundcheck.exe through the backend's own calls: two tones from a
#     closed stream and one started while another plays, and no thread of
#     the process wakes once the stream has closed again. It prints the time
#     from playSound to the first device-buffer write, which is reported.
#
#   tests/wine/sound.sh TOOL_EXE WINDRIVER_EXE SOUNDCHECK_EXE
#
# Exit code 0 passed, 1 failed, 77 skipped (no X server, no PulseAudio).
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: sound.sh TOOL_EXE WINDRIVER_EXE SOUNDCHECK_EXE" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$(realpath "$1")
driverExe=$(realpath "$2")
checkExe=$(realpath "$3")
# shellcheck source=SCRIPTDIR/session.sh
. "$here/session.sh"
# shellcheck source=SCRIPTDIR/pulse.sh
. "$here/pulse.sh"
# shellcheck disable=SC2317 # called at the end by session.sh
scriptCleanup() { stopPulse; }

driver() { "$wineRun" "$driverExe" "$@"; }
# The value of NAME=VALUE on a line.
field() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }
# Succeeds when a <= x <= b (decimals).
within() { awk -v x="$1" -v a="$2" -v b="$3" 'BEGIN { exit !(x >= a && x <= b) }'; }
# A Windows path for a Linux one (through drive Z:).
winPath() { printf 'Z:%s' "${1//\//\\}"; }

# Runs a command under Wine and keeps the recording from 0.3 s before it to
# half a second after it ended in $heard (soundlevels.py lines).
heard=""
playedRc=0
record() {
  local from
  from=$(recordingMark)
  sleep 0.3
  "$wineRun" "$@" >"$work/played.log" 2>&1
  playedRc=$?
  sed -i 's/\r$//' "$work/played.log"
  sleep 0.5
  heard=$(recordingSounds "$from" "$(recordingMark)")
  sed 's/^/  | /' <<<"$heard"
}
soundLine() { grep '^sound ' <<<"$heard" | sed -n "${1}p"; }
soundCount() { field "$(grep '^total ' <<<"$heard")" sounds; }
totalLength() { field "$(grep '^total ' <<<"$heard")" length; }
# Checks that the recording holds exactly one sound with silence around it.
checkOneSound() {
  local what=$1 line
  line=$(soundLine 1)
  check "$what: one sound, no dropout (got $(soundCount))" test "$(soundCount)" = 1
  check "$what: silence before and after" \
    awk -v s="$(field "$line" start)" -v e="$(field "$line" end)" -v t="$(totalLength)" \
    'BEGIN { exit !(s >= 0.25 && e <= t - 0.2) }'
}

startDisplay
startPulse
startPrefix

# writeTone FILE SECONDS: a tone of 440 Hz, amplitude 0.5, 16-bit mono at 44.1 kHz.
writeTone() {
  python3 - "$1" "$2" <<'EOF'
import math, struct, sys, wave
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", round(0.5 * 32767 * math.sin(2 * math.pi * 440 * i / rate)))
                           for i in range(int(rate * float(sys.argv[2])))))
EOF
}
writeTone "$work/tone.wav" 1
tone=$(winPath "$work/tone.wav")

# --- a WAV file through the sound engine ---------------------------------------
# volume v gives (v/100)^2, pan 100 silences the left side and keeps the right.
while read -r volume pan peakLow peakHigh side; do
  echo "tool: sound play tone.wav --volume $volume --pan $pan"
  record "$tool" sound play "$tone" --volume "$volume" --pan "$pan"
  what="WAV file, volume $volume, pan $pan"
  check "$what: the tool ends with exit code 0 (got $playedRc)" test "$playedRc" = 0
  checkOneSound "$what"
  line=$(soundLine 1)
  check "$what: the sound lasts the file's 1 s ($(field "$line" length) s)" \
    within "$(field "$line" length)" 0.95 1.06
  check "$what: its pitch is the file's 440 Hz ($(field "$line" hz) Hz)" \
    within "$(field "$line" hz)" 425 455
  check "$what: its peak is $peakLow..$peakHigh ($(field "$line" peak))" \
    within "$(field "$line" peak)" "$peakLow" "$peakHigh"
  left=$(field "$line" left)
  right=$(field "$line" right)
  case $side in
    both) check "$what: both sides alike ($left, $right)" \
      awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 0 && r > 0 && l / r > 0.95 && l / r < 1.05) }' ;;
    right) check "$what: the right side only ($left, $right)" \
      awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 0.05 && l < r / 100) }' ;;
  esac
done <<'EOF'
100 0 0.47 0.53 both
50 100 0.11 0.14 right
EOF

# --- a built-in sound ---------------------------------------------------------------
echo "tool: sound play \"Alarm 1\""
"$wineRun" "$tool" sound render "Alarm 1" "$(winPath "$work/alarm1.wav")" >/dev/null 2>&1
rendered=$(python3 "$pulseLevels" "$work/alarm1.wav")
record "$tool" sound play "Alarm 1"
check "Alarm 1: the tool ends with exit code 0 (got $playedRc)" test "$playedRc" = 0
if [ -z "$rendered" ] || [ "$(soundCount)" -lt 1 ]; then
  fail "Alarm 1 is heard (rendered: $(tail -n1 <<<"$rendered"))"
else
  first=$(soundLine 1)
  last=$(grep '^sound ' <<<"$heard" | tail -n1)
  span=$(awk -v s="$(field "$first" start)" -v e="$(field "$last" end)" 'BEGIN { printf "%.3f", e - s }')
  rFirst=$(grep '^sound ' <<<"$rendered" | head -n1)
  rLast=$(grep '^sound ' <<<"$rendered" | tail -n1)
  rSpan=$(awk -v s="$(field "$rFirst" start)" -v e="$(field "$rLast" end)" 'BEGIN { printf "%.3f", e - s }')
  check "Alarm 1 is heard for as long as it is rendered ($span s, rendered $rSpan s)" \
    awk -v a="$span" -v b="$rSpan" 'BEGIN { d = a - b; exit !(d > -0.05 && d < 0.05) }'
  check "Alarm 1: silence before and after" \
    awk -v s="$(field "$first" start)" -v e="$(field "$last" end)" -v t="$(totalLength)" \
    'BEGIN { exit !(s >= 0.25 && e <= t - 0.2) }'
fi

# --- the media commands ----------------------------------------------------------------
echo "media path: a made-up extension for waveaudio"
cp "$work/tone.wav" "$work/tone.tbw"
check "the extension is registered in \"mci extensions\"" \
  driver profile "mci extensions" tbw waveaudio
record "$tool" sound play "$(winPath "$work/tone.tbw")"
check "media file: the tool ends with exit code 0 (got $playedRc)" test "$playedRc" = 0
checkOneSound "media file"
line=$(soundLine 1)
check "media file: the sound lasts the file's 1 s ($(field "$line" length) s)" \
  within "$(field "$line" length)" 0.9 1.1
check "media file: its pitch is the file's 440 Hz ($(field "$line" hz) Hz)" \
  within "$(field "$line" hz)" 425 455

# --- the device goes away and comes back ---------------------------------------------
# About a second into a 6 s tone the only device goes (the stream dies under the
# output); half a second later a new one is there, which the output opens
# within about a second. The tone goes on there, and it keeps its time:
# while there is no device the mixer plays into nothing.
echo "tool: sound play a 6 s tone; the device goes and a new one comes"
writeTone "$work/long.wav" 6
from=$(recordingMark)
timeout 60 "$wineRun" "$tool" sound play "$(winPath "$work/long.wav")" >"$work/played.log" 2>&1 &
playPid=$!
# Wine may take seconds to start the tool: the device goes once the tone has
# been heard for a second.
for _ in $(seq 200); do
  grep -q '^sound ' <<<"$(recordingSounds "$from" "$(recordingMark)")" && break
  sleep 0.1
done
sleep 1
removeSink
droppedAt=$(recordingMark)
sleep 0.5
addSink
wait "$playPid"
playedRc=$?
sleep 0.5
before=$(recordingSounds "$from" "$droppedAt")
after=$(recordingSounds "$droppedAt" "$(recordingMark)")
sed 's/^/  | before: /' <<<"$before"
sed 's/^/  | after:  /' <<<"$after"
# "HEARD GAPS" in seconds of soundlevels.py lines taken as one span: the
# sound from the start of the first to the end of the last, without the
# gaps between them, and those gaps. A machine starved of processor time may
# drop a few milliseconds of output inside a span (seen on two loaded
# cores, and at a stream's start under parallel checks: 10 to 20 ms).
spanAndGaps() {
  grep '^sound ' <<<"$1" | awk '
    { split($2, s, "="); split($3, e, "=")
      if (NR == 1) first = s[2]; else gap += s[2] - last
      last = e[2] }
    END { printf "%.3f %.3f", last - first - gap, gap }'
}
# Seconds of sound in soundlevels.py lines.
heardFor() {
  awk '/^sound / { for (i = 1; i <= NF; i++) if (sub(/^length=/, "", $i)) t += $i }
    END { printf "%.2f", t }' <<<"$1"
}
check "the tool ends with exit code 0 (got $playedRc)" test "$playedRc" = 0
firstGaps=$(spanAndGaps "$before")
firstGaps=${firstGaps#* }
check "the tone is heard on the first device (with $firstGaps s of gaps)" \
  eval 'grep -q "^sound " <<<"$before" && within "$firstGaps" 0 0.03'
if [ "$(grep -c '^sound ' <<<"$before")" -gt 1 ]; then
  echo "note: the output dropped $firstGaps s of the tone on the first device"
fi
# How much was heard before the device went depends on how fast Wine
# started the tool; the rest goes on, not started over.
rest=$(awk -v a="$(heardFor "$before")" 'BEGIN { printf "%.2f", 6.3 - a }')
check "the tone goes on on the new device ($(heardFor "$after") s of it, at most $rest)" \
  within "$(heardFor "$after")" 1.5 "$rest"
total=$(awk -v a="$(heardFor "$before")" -v b="$(heardFor "$after")" 'BEGIN { printf "%.2f", a + b }')
check "the tone kept its time while there was no device (heard $total of its 6 s)" \
  within "$total" 4 5.8

# --- the backend's own calls --------------------------------------------------------------
echo "soundcheck.exe"
# Context switches of every thread of the process with this name, summed.
wakeups() {
  local pid
  pid=$(pgrep -x "$1" | head -n1)
  [ -n "$pid" ] || { echo -1; return; }
  cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'
}
from=$(recordingMark)
sleep 0.3
"$wineRun" "$checkExe" >"$work/played.log" 2>&1 &
checkPid=$!
for _ in $(seq 200); do grep -q '^idle: start' "$work/played.log" && break; sleep 0.05; done
# Two seconds inside the three of silence that soundcheck waits.
sleep 0.2
before=$(wakeups soundcheck.exe)
sleep 2
after=$(wakeups soundcheck.exe)
wait "$checkPid"
playedRc=$?
sed -i 's/\r$//' "$work/played.log"
sleep 0.5
heard=$(recordingSounds "$from" "$(recordingMark)")
sed 's/^/  | /' <<<"$heard"
sed 's/^/  | /' "$work/played.log"
check "soundcheck ends with exit code 0 (got $playedRc)" test "$playedRc" = 0
# The second and third tones as one span (from the second sound on); a
# third tone that waited for the second, or a stream restarted for it,
# leaves a long gap or a longer span.
together=$(spanAndGaps "$(grep '^sound ' <<<"$heard" | tail -n +2)")
span=${together% *} gap=${together#* }
check "two tones alone and then two together are heard (got $(soundCount) sounds)" \
  test "$(soundCount)" -ge 2
check "the first tone lasts 0.3 s ($(field "$(soundLine 1)" length) s)" \
  within "$(field "$(soundLine 1)" length)" 0.28 0.33
# The third tone starts 150 ms into the second, into a stream that is
# already ~50 ms ahead of what is heard.
check "the second and third tones sound as one of about 0.45 s ($span s heard, $gap s of gaps)" \
  eval 'within "$span" 0.43 0.52 && within "$gap" 0 0.03'
if [ "$(soundCount)" -gt 2 ]; then echo "note: the output dropped $gap s of the two tones together"; fi
# A stream that were only stopped would keep Wine's audio threads waking
# about a thousand times in these two seconds.
check "no thread of the process wakes once the stream has closed ($((after - before)) wake-ups in 2 s)" \
  test "$before" -ge 0 -a "$after" -ge "$before" -a $((after - before)) -lt 20
idle=$(grep '^idle: cpu_ms' "$work/played.log")
latencies=$(sed -n 's/^tone \([0-9]*\): latency_us=\([0-9]*\)$/\1 \2/p' "$work/played.log" |
  awk '{ printf "%stone %s %.1f ms", sep, $1, $2 / 1000; sep = ", " }')
echo "figures: playSound to first device-buffer write: $latencies" \
  "(tones 1 and 2 from a closed stream, tone 3 into a playing one);" \
  "processor time while idle: $(field "$idle" cpu_ms) ms in $(field "$idle" ms) ms"

if [ "$failures" = 0 ]; then echo "sound: all checks passed"; exit 0; fi
echo "sound: $failures checks failed"
exit 1
