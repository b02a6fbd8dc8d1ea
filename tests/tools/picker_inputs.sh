#!/usr/bin/env bash
# Runs the tool's "picker render" over edge colours (0, white, black, greys,
# one-off neighbours of them, pure hues, every alpha extreme) and bad words
# for a colour or a file, in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer: every run must end with its expected exit code
# and without any sanitizer report, and a render must write its 288 x 344 file.
#
#   tests/tools/picker_inputs.sh TALLBELL_TOOL
#
# Exit code 0 passed, 1 failed.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: picker_inputs.sh TALLBELL_TOOL" >&2; exit 2; }
tool=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallbell-picker-inputs.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:exitcode=86:print_summary=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=87}

for runtime in __asan_init __ubsan_handle_; do
  grep -q "$runtime" "$tool" || { echo "FAIL: $tool is not built with $runtime"; exit 1; }
done

failures=0
# expect RC COLOUR [FILE]: a render of COLOUR into FILE (default a fresh one).
expect() {
  local rc=$1 colour=$2 out=${3:-$work/out.png} got size
  rm -f "$work/out.png"
  "$tool" picker render "$colour" "$out" >"$work/stdout" 2>"$work/stderr"
  got=$?
  if grep -qE 'runtime error:|Sanitizer' "$work/stderr"; then
    echo "FAIL $colour: sanitizer report"; cat "$work/stderr"; failures=$((failures + 1))
  elif [ "$got" != "$rc" ]; then
    echo "FAIL $colour: exit code $got, expected $rc"; cat "$work/stderr"; failures=$((failures + 1))
  elif [ "$rc" = 0 ]; then
    size=$(od -An -tu1 -j16 -N8 "$out" | tr -s ' ' | sed 's/^ //')
    [ "$size" = "0 0 1 32 0 0 1 88" ] ||
      { echo "FAIL $colour: the file is not 288 x 344 ($size)"; failures=$((failures + 1)); }
  fi
}

for colour in 0 1 0xFFFFFFFF 0x00FFFFFF 0xFF000000 0x00000001 0xFFFEFFFF 0xFF010000 \
  0x80808080 0xFF7F7F7F 0x01010101 0xFEFEFEFE 0xFF0000FF 0xFF00FF00 0xFFFF0000 \
  0xFF00FFFF 0xFFFF00FF 0xFFFFFF00 0xFF0001FF 0x7F00FF80 4294967295; do
  expect 0 "$colour"
done
for colour in blue -1 +5 " 5" 0x100000000 99999999999999999999 0x ""; do
  expect 1 "$colour"
done
expect 1 0 "$work/missing/out.png"

[ "$failures" -eq 0 ] && echo "ok   picker render over edge and bad colours"
[ "$failures" -eq 0 ]
