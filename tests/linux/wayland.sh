#!/usr/bin/env bash
# The Linux program in a Wayland session: a headless Weston compositor with
# XWayland, and the program started with both WAYLAND_DISPLAY and DISPLAY
# set, as a Wayland desktop sets them. The program asks Qt for X11 first (a
# Wayland client cannot place its own windows), so it runs through XWayland:
# its dial and quick panel are X windows there, at their sizes, and the dial
# asks for its place, and a countdown started by keys shows in its title.
# Where the window goes on the screen is then the compositor's choice:
# Weston's window manager frames and places the dial itself.
#
#   tests/linux/wayland.sh TALLBELL
#
# Exit code 0 passed, 1 failed, 77 skipped (no Weston or XWayland).
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: wayland.sh TALLBELL" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../wine/session.sh
. "$here/../wine/session.sh"
# shellcheck source=SCRIPTDIR/common.sh
. "$here/common.sh"

for tool in weston Xwayland xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

freshFolders
# Weston starts XWayland when the first X client connects and says on which
# display it listens.
weston --backend=headless-backend.so --xwayland --socket=tallbell-wayland-$$ \
  --width=1024 --height=768 --idle-time=0 >"$work/weston.log" 2>&1 </dev/null &
pids+=($!)
if ! waitFor 10 grep -q "xserver listening on display :" "$work/weston.log"; then
  echo "SKIP: Weston did not start with XWayland"
  cat "$work/weston.log"
  exit 77
fi
DISPLAY=$(grep -o "xserver listening on display :[0-9]*" "$work/weston.log" | grep -o ":[0-9]*$")
export WAYLAND_DISPLAY=tallbell-wayland-$$ DISPLAY
unset QT_QPA_PLATFORM

"$program" -LicenseAgree >"$work/program.log" 2>&1 </dev/null &
pid=$!
pids+=("$pid")
dial=$(dialWindow "$pid")
if check "the dial is an X window on XWayland" test -n "$dial"; then
  check "the dial is 140 x 140" test "$(xwininfo -id "$dial" | grep -cE "(Width|Height): 140$")" = 2
  # Where the dial stands by default on a 1024 x 768 screen.
  check "the dial asks for its place" \
    grep -q "location: 442, 314" <<<"$(xprop -id "$dial" WM_NORMAL_HINTS)"
  waitFor 10 xdotool search --name '^Quick timer' >/dev/null  # made by a thread of its own
  # Headless Weston has no keyboard, so no window gets the input focus and
  # XTest keys reach nobody; the keys go to the program's windows instead.
  xdotool key --window "$dial" ctrl+a 2>/dev/null
  panel=""
  waitFor 5 eval 'panel=$(xdotool search --onlyvisible --name "^Quick timer" | head -n1); [ -n "$panel" ]'
  if check "Ctrl+A on the dial shows the quick panel" test -n "$panel"; then
    xdotool type --window "$panel" 10 2>/dev/null
    xdotool key --window "$panel" Return 2>/dev/null
    title() { xdotool getwindowname "$dial"; }
    # The target falls on a whole minute, 9 to 10 minutes away.
    check "10 and Return start a countdown that the dial's title shows" \
      waitFor 5 eval 'title | grep -qE "^00:(09|10):[0-5][0-9] - Tallbell"'
  fi
fi
check "the program runs on" kill -0 "$pid"
if [ "${failures:-0}" -ne 0 ]; then
  echo "--- program"; cat "$work/program.log"
  echo "--- weston"; tail -n 20 "$work/weston.log"
fi
echo "wayland: ${failures:-0} checks failed"
[ "${failures:-0}" -eq 0 ]
