# A sound server of the Wine test's own, so that Wine's audio driver has an
# output device, and a recording of everything that device plays. Sourced
# after session.sh, whose work folder it uses:
#
#   . "$here/pulse.sh"
#   startPulse [optional]   # exports PULSE_SERVER; without PulseAudio exits
#                           # with 77 (skipped), or returns 1 when optional
#   from=$(recordingMark)   # a place in the recording (its size in bytes)
#   recordingSounds FROM TO # the sounds between two places (soundlevels.py)
#   alarmCycles LEAD SOUNDS # "N" alarm cycles among recordingSounds lines,
#                           # "early N" when one began before LEAD ms
#   removeSink; addSink     # the output device goes away (the server then
#                           # has none) and a new one takes its place
#
# The server (PulseAudio, as root or as a user) keeps its socket, runtime and
# state folders and its cookie in the work folder and loads no configuration;
# its one output is a pipe sink paced by the system clock, read into
# $work/pulse/sink.raw (16-bit stereo at 48 kHz) for the whole run, silence
# included, so a place in the file is a moment of the run (while there is
# no sink nothing is recorded).
# NOTE: a null sink recorded through its monitor was tried first: an idle
# null sink sleeps for up to two seconds before it notices a new stream, so
# the first second of a sound was lost under Wine (whose driver drops what
# the server has not taken in time) and the recordings differed run by run.
# shellcheck shell=bash

# shellcheck disable=SC2154 # work comes from session.sh
pulseDir=$work/pulse
pulseRate=48000
pulsePid=""
pulseReaderPid=""
pulseSinks=0
pulseLevels=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/soundlevels.py

# shellcheck disable=SC2317 # called by the script's cleanup
stopPulse() {
  [ -n "$pulseReaderPid" ] && kill "$pulseReaderPid" 2>/dev/null
  [ -n "$pulsePid" ] && kill "$pulsePid" 2>/dev/null && wait "$pulsePid" 2>/dev/null
  pulsePid=""
  pulseReaderPid=""
}

startPulse() {
  local optional=${1:-}
  if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    if can_be_root "installing pulseaudio" 2>/dev/null; then
      as_root apt-get -q -y -o DPkg::Lock::Timeout=300 install --no-install-recommends \
        pulseaudio pulseaudio-utils >/dev/null 2>&1 </dev/null
    fi
  fi
  if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    [ -n "$optional" ] && { echo "note: PulseAudio is not installed, no sound is recorded"; return 1; }
    echo "SKIP: PulseAudio is not installed"
    exit 77
  fi
  mkdir -p "$pulseDir/runtime" "$pulseDir/home" "$pulseDir/state"
  chmod 700 "$pulseDir/runtime"
  : >"$pulseDir/client.conf"
  # The server and every client (pactl, Wine) stay inside the work folder.
  export PULSE_SERVER=unix:$pulseDir/socket
  export PULSE_COOKIE=$pulseDir/home/.config/pulse/cookie
  export PULSE_CLIENTCONFIG=$pulseDir/client.conf
  HOME=$pulseDir/home XDG_RUNTIME_DIR=$pulseDir/runtime PULSE_RUNTIME_PATH=$pulseDir/runtime \
    PULSE_STATE_PATH=$pulseDir/state \
    pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$pulseDir/server.log" \
    -L "module-native-protocol-unix socket=$pulseDir/socket auth-anonymous=1" \
    </dev/null >"$pulseDir/server.out" 2>&1 &
  pulsePid=$!
  local _
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulsePid" 2>/dev/null || break
    sleep 0.1
  done
  : >"$pulseDir/sink.raw"
  if ! pactl info >/dev/null 2>&1 || ! addSink; then
    echo "FAIL: the sound server did not start"
    cat "$pulseDir/server.out" "$pulseDir/server.log" 2>/dev/null | tail -n 20
    exit 1
  fi
  echo "sound server ready: $(pactl info | sed -n 's/^Server Version: /PulseAudio /p'), sink $(pactl get-default-sink)"
}

# Adds a pipe sink (the server's default while it is the only one) whose
# output goes on at the end of the recording.
addSink() {
  pulseSinks=$((pulseSinks + 1))
  local fifo=$pulseDir/sink$pulseSinks.fifo
  pactl load-module module-pipe-sink sink_name=tallbell$pulseSinks file="$fifo" format=s16le \
    rate=$pulseRate channels=2 use_system_clock_for_timing=yes >/dev/null || return 1
  [ -p "$fifo" ] || return 1
  cat "$fifo" >>"$pulseDir/sink.raw" &
  pulseReaderPid=$!
}

# Removes the sink, as when a device is unplugged: its streams end, and the
# server has no sink until addSink.
removeSink() {
  pactl unload-module module-pipe-sink
  wait "$pulseReaderPid" 2>/dev/null
  pulseReaderPid=""
}

# The recording's size in bytes, rounded down to whole frames.
recordingMark() {
  local size
  size=$(stat -c %s "$pulseDir/sink.raw")
  echo $((size / 4 * 4))
}

# Prints the sounds of the recording between two marks, as soundlevels.py
# does (times in seconds from FROM).
recordingSounds() {
  local from=$1 to=$2
  tail -c +"$((from + 1))" "$pulseDir/sink.raw" | head -c "$((to - from))" >"$pulseDir/part.raw"
  python3 "$pulseLevels" "$pulseDir/part.raw" "$pulseRate"
}

# Sounds closer than half a second belong to one cycle; the cycles are at
# least 1.25 s apart, with a pause of 0.75 s after each.
alarmCycles() {
  awk -v lead="$1" '
    /^sound / { split($2, s, "="); split($3, e, "=")
      if (s[2] < lead / 1000 - 0.2) early = 1
      if (n == 0 || s[2] - last > 0.5) n++
      last = e[2] }
    END { print (early ? "early " : "") n + 0 }' <<<"$2"
}
