# The screen part of the dial checks, sourced by tests/wine/dial.sh and
# tests/linux/dial.sh after session.sh (whose work folder and fail it uses):
#
#   readStableScreen FRAMEBUFFER  # a frame that held still, in $work/screen-a.xwd
#   renderMoments RENDER          # renders=(SECOND=MOMENT=PNG ...) by RENDER PNG MOMENT
#
# The program shows the real clock and draws a frame each second of its
# tick counter, so the screen is read when two reads 50 ms apart agree (one
# whole frame, composed at most one tick-counter second and a pass of 20 ms
# before the first read), and every second that frame can show is rendered;
# the comparison takes the best match.
# shellcheck shell=bash

readStableScreen() {
  local stable=0 _
  sleep 1.2
  for _ in $(seq 10); do
    screenBefore=$(date +%s%N)
    cp "$1" "$work/screen-a.xwd"
    sleep 0.05
    cp "$1" "$work/screen-b.xwd"
    screenAfter=$(date +%s%N)
    if cmp -s "$work/screen-a.xwd" "$work/screen-b.xwd"; then stable=1; break; fi
  done
  [ "$stable" = 1 ] || { fail "the screen never held still for 50 ms"; exit 1; }
}

renderMoments() {
  local first last second moment png
  first=$(( (screenBefore - 1100000000) / 1000000000 ))
  last=$(( screenAfter / 1000000000 ))
  renders=()
  for ((second = first; second <= last; second++)); do
    moment=$(date -d "@$second" '+%F %T')
    png=$work/render-$second.png
    if "$1" "$png" "$moment" >"$work/render.log" 2>&1; then
      renders+=("$second=$moment=$png")
    else
      fail "the tool does not render $moment"
      cat "$work/render.log"
    fi
  done
  [ ${#renders[@]} -gt 0 ] || exit 1
}
