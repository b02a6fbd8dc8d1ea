# Shared by the Linux program's checks, sourced after tests/wine/session.sh
# (whose work folder they use):
#
#   freshFolders              # XDG_CONFIG_HOME and XDG_RUNTIME_DIR of the run's own
#   dialWindow PID            # prints the dial's X window once shown (10 s at most)
#   startCountdown WIN MINUTES  # Ctrl+A on the dial, the minutes, Return (XTest)
#   waitFor SECONDS COMMAND...  # runs COMMAND every 50 ms until it succeeds
#                               # (status 1 when the time is up)
#   windowGeometry WIN          # WIDTHxHEIGHT@X,Y of an X window on the screen
#   shownWindows PID            # the process's mapped X windows, sorted
#   giPython                    # prints a python3 with GLib's bindings, or fails
# shellcheck shell=bash

freshFolders() {
  # shellcheck disable=SC2154 # work comes from session.sh
  export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

dialWindow() {
  local dial="" _
  for _ in $(seq 200); do
    dial=$(xdotool search --all --onlyvisible --pid "$1" --name '^Tallbell' 2>/dev/null | head -n1)
    [ -n "$dial" ] && break
    sleep 0.05
  done
  echo "$dial"
}

startCountdown() {
  # NOTE: the dial takes Ctrl+A as soon as it is shown, but the quick panel
  # is made by a thread of its own; a Ctrl+A before the panel exists opens
  # nothing (slow starts, as under a sanitizer, show it). So the panel must
  # exist first, and it takes the keys once it is shown.
  timeout 10 xdotool search --sync --name '^Quick timer' >/dev/null
  xdotool windowfocus --sync "$1" key ctrl+a
  timeout 10 xdotool search --sync --onlyvisible --name '^Quick timer' >/dev/null
  sleep 0.3
  xdotool type "$2"
  xdotool key Return
}

waitFor() {
  local end=$(( $(date +%s%N) + $1 * 1000000000 ))
  shift
  until "$@"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# Without a window manager a top-level window's position is the one the
# program asked for.
windowGeometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h "@" x "," y}'
}

shownWindows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort; }

# Debian installs GLib's bindings for its own python3, which a python3 first
# on the PATH may not be.
giPython() {
  local p
  for p in python3 /usr/bin/python3; do
    "$p" -c 'from gi.repository import Gio' 2>/dev/null && { echo "$p"; return 0; }
  done
  return 1
}
