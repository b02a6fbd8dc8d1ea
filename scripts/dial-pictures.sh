#!/usr/bin/env bash
# Makes the README's two pictures of the dial in docs/pictures/ with the
# program's own renderer (tallbell-tool dial render, headless build): the idle
# dial, and a running countdown with target hands, remaining time and progress
# ring. The pictures are 8-bit RGBA PNG files with the dial's own transparency;
# run this again after a change to the drawing and commit what it writes.
#   scripts/dial-pictures.sh [FOLDER]   (default docs/pictures)
# TALLBELL_TOOL names an already built tallbell-tool to use instead of
# building the headless preset.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${TALLBELL_TOOL:-}
if [ -z "$tool" ]; then
  cmake --preset headless >/dev/null
  cmake --build --preset headless --target tallbell-tool
  tool=build/headless/tools/tallbell-tool/tallbell-tool
fi

out=${1:-docs/pictures}
mkdir -p "$out"
presets=$(mktemp)
trap 'rm -f "$presets"' EXIT
"$tool" presets write "$presets" showProgressRing=1 showTargetHands=1 showRemainingText=1

day=2026-12-18
"$tool" dial render "$out/dial-counting.png" --presets "$presets" --preset 1 --size 280 \
  --state running --start "$day 09:55:23" --now "$day 10:09:42" --target "$day 10:34:00"
"$tool" dial render "$out/dial-idle.png" --presets "$presets" --preset 1 --size 280 \
  --state idle --now "$day 10:09:42"
echo "$out/dial-idle.png $out/dial-counting.png"
