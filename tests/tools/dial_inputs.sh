#!/usr/bin/env bash
# Runs the tool's "dial layout" and "dial render" over bad and extreme input:
# sizes far outside the window's range, colours with alpha 0, 1 and 255,
# gradient positions outside 0..200 (all written into presets files with
# "presets write"), and countdown moments that make no sense (start, target
# and now equal, the target before the start, now long before the start or
# long after the target). Meant for a build with AddressSanitizer and
# UndefinedBehaviorSanitizer: every run must end with its expected exit code
# and without any sanitizer report, and a render must write a square PNG file
# of the size the display window would take (50..999).
#
#   tests/tools/dial_inputs.sh TALLBELL_TOOL
#
# Exit code 0 passed, 1 failed.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: dial_inputs.sh TALLBELL_TOOL" >&2; exit 2; }
tool=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallbell-dial-inputs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A report ends the run with an exit code of its own (UndefinedBehaviorSanitizer
# goes through the same exit when the build does not recover from its errors).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:exitcode=86:print_summary=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=87}

failures=0
runs=0

# Without the sanitizers compiled in, a clean run would prove nothing.
for runtime in __asan_init __ubsan_handle_; do
  grep -q "$runtime" "$tool" || { echo "FAIL: $tool is not built with $runtime"; exit 1; }
done

# The width and height of a PNG file, "WxH", from its header.
pngSize() {
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1" 2>/dev/null) || return 1
  [ ${#b[@]} -eq 8 ] || return 1
  echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))x$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}

# expect RC SIDE LABEL -- ARGS...: runs the tool with ARGS and checks its exit
# code and that nothing was reported. SIDE is the side of the PNG file a
# render must write ("-" when none is expected).
expect() {
  local rc=$1 side=$2 label=$3
  shift 4
  local out=$work/out.png got
  rm -f "$out"
  runs=$((runs + 1))
  "$tool" "$@" >"$work/stdout" 2>"$work/stderr"
  got=$?
  local problem=""
  if grep -qE 'runtime error:|Sanitizer|LeakSanitizer' "$work/stderr"; then
    problem="sanitizer report"
  elif [ "$got" != "$rc" ]; then
    problem="exit code $got, expected $rc"
  elif [ "$side" != - ]; then
    local size
    size=$(pngSize "$out") || size="none"
    [ "$size" = "${side}x${side}" ] || problem="image $size, expected ${side}x${side}"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $label: $problem"
    echo "  | tallbell-tool $*"
    sed 's/^/  | /' "$work/stderr" | head -n 40
    failures=$((failures + 1))
  else
    echo "ok   $label"
  fi
}

# presets NAME FIELD=VALUE...: writes $work/NAME, a presets file whose
# selected preset holds the factory settings with those fields and every part
# of the dial shown, and sets file to its path.
presets() {
  file=$work/$1
  shift
  if ! "$tool" presets write "$file" showProgressRing=1 showTargetHands=1 showRemainingText=1 "$@" \
    >"$work/stdout" 2>"$work/stderr" || grep -qE 'runtime error:|Sanitizer' "$work/stderr"; then
    echo "FAIL presets write $*"
    sed 's/^/  | /' "$work/stderr" | head -n 40
    failures=$((failures + 1))
  fi
}

out=$work/out.png
now="2024-05-06 10:20:30"

# --- sizes: the window takes 50..999 pixels ------------------------------------------
while read -r size side; do
  expect 0 - "layout --size $size" -- dial layout --size "$size"
  expect 0 "$side" "render --size $size, counting" -- dial render "$out" --size "$size" --now "$now" --state running
  presets "size$size" "displaySize=$size"
  expect 0 - "layout of a preset with displaySize=$size" -- dial layout --presets "$file"
  # The saved size goes through the loader's checks, so only the range is known.
  expect 0 - "render of a preset with displaySize=$size" -- dial render "$work/p.png" --presets "$file" --now "$now" --state alarm
done <<'EOF'
0 50
-5 50
49 50
50 50
999 999
1000 999
100000 999
EOF

# --- colours with alpha 0, 1 and 255 in every colour of the dial ----------------------------
for alpha in 00 01 FF; do
  presets "alpha$alpha" "dialCentreColour=0x${alpha}E0A060" "dialEdgeColour=0x${alpha}4080C0" \
    "dialMarkColour=0x${alpha}050403" "targetColour=0x${alpha}0000FF" displaySize=200
  expect 0 - "layout, colours with alpha 0x$alpha" -- dial layout --presets "$file"
  for state in idle running alarm ending; do
    expect 0 - "render $state, colours with alpha 0x$alpha" -- dial render "$out" --presets "$file" \
      --now "$now" --state "$state"
  done
  expect 0 - "render of the face, colours with alpha 0x$alpha" -- dial render "$out" --presets "$file" --face
done

# --- gradient middle outside 0..200 -----------------------------------------------------
for middle in -1 201 32767 -32768; do
  presets "middle$middle" "gradientMiddle=$middle"
  expect 0 - "layout, gradientMiddle=$middle" -- dial layout --presets "$file"
  expect 0 140 "render, gradientMiddle=$middle" -- dial render "$out" --presets "$file" --size 140 \
    --now "$now" --state running
done

# --- countdown moments ------------------------------------------------------------------
presets ring displaySize=160
ring=$file
while IFS='|' read -r label state start target at; do
  expect 0 160 "$label ($state)" -- dial render "$out" --presets "$ring" --state "$state" \
    --start "$start" --target "$target" --now "$at"
done <<'EOF'
start == target == now|running|2024-05-06 10:20:30|2024-05-06 10:20:30|2024-05-06 10:20:30
start == target == now|ending|2024-05-06 10:20:30|2024-05-06 10:20:30|2024-05-06 10:20:30
target before start|running|2024-05-06 10:20:30|2024-05-06 09:00:00|2024-05-06 10:00:00
target before start, now after both|running|2024-05-06 10:20:30|2024-05-06 09:00:00|2024-05-06 11:00:00
now far before start|running|2037-06-01 12:00:00|2037-06-02 12:00:00|1971-01-01 00:00:00
now far after target|running|1971-01-01 00:00:00|1971-01-01 00:10:00|2099-12-31 23:59:59
a target days away|running|2024-05-06 10:00:00|2024-05-30 10:00:00|2024-05-06 10:20:30
now far before start|alarm|2037-06-01 12:00:00|2037-06-02 12:00:00|1971-01-01 00:00:00
EOF

# --- bad arguments end with the tool's error codes ---------------------------------------
expect 2 - "a size beyond the accepted numbers is a usage error" -- dial render "$out" --size 2000000
expect 2 - "a size that is no number is a usage error" -- dial layout --size 12px
expect 1 - "a moment that is no date is refused" -- dial render "$out" --now "yesterday"
expect 1 - "an unknown state is refused" -- dial render "$out" --state sleeping
expect 1 - "a preset the file does not hold is refused" -- dial layout --presets "$ring" --preset 99

echo "dial inputs: $runs runs, $failures failed"
[ "$failures" = 0 ]
