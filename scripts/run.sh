#!/usr/bin/env bash
# Builds the native Linux program (Qt 6) and starts it. Without a display it
# starts a virtual one with a compositing manager (for the dial's
# transparency) and a tray host, and says how to look at it.
# scripts/run-windows.sh starts the Windows program under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  fbdir=$(mktemp -d "${TMPDIR:-/tmp}/tallbell-screen.XXXXXX")
  export DISPLAY=:78
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -fbdir "$fbdir" -nolisten tcp >/dev/null 2>&1 &
  sleep 1
  xcompmgr >/dev/null 2>&1 &
  trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
  echo "No display: started a virtual one on $DISPLAY with xcompmgr and trayer." >&2
  echo "Look at it with: xwud -in $fbdir/Xvfb_screen0 (or x11vnc -display $DISPLAY)." >&2
fi
exec build/linux/src/tallbell "$@"
