#!/usr/bin/env bash
# Builds the Windows program and starts it under Wine. Without a display it
# starts a virtual one and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
export TALLBELL_WIN_DEPS
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  echo "No display: started a virtual one on $DISPLAY" >&2
  sleep 1
fi
export WINEPREFIX="${WINEPREFIX:-$HOME/.cache/tallbell/wine-prefix}"
exec scripts/wine-run.sh build/win32/src/Tallbell.exe "$@"
