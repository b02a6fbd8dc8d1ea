#!/usr/bin/env bash
# Builds everything and runs every test: the Linux (headless) build with its
# unit and scenario tests, the same tests under ThreadSanitizer, the fuzzers
# for a short while from their seed corpora, the Windows build with its
# unit tests and the real program under Wine, and the native Linux program
# (Qt 6) under Xvfb, also under ThreadSanitizer. Runs as root or as a user who
# may use sudo (only for installing packages).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

echo "== headless build" >&2
cmake --preset headless >/dev/null
cmake --build --preset headless -j "$jobs"
ctest --preset headless -j "$jobs"

# The scenarios start the program as child processes; in this build the
# program itself carries ThreadSanitizer, and a race fails the run.
echo "== ThreadSanitizer build" >&2
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# NOTE: GCC 12's ThreadSanitizer cannot place its shadow memory when the kernel
# randomizes mappings with more than 28 bits (vm.mmap_rnd_bits, raised by some
# newer kernels); the tests then run with address randomization off.
noRandom=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] &&
  setarch "$(uname -m)" -R true 2>/dev/null; then
  noRandom=(setarch "$(uname -m)" -R)
fi
"${noRandom[@]}" ctest --preset tsan -j "$jobs"

# The fuzzers for a short while, and the dial and picker tools over bad inputs under ASan and UBSan.
echo "== fuzzers" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --test-dir build/fuzz -R '^(fuzz_|dial-inputs$|picker-inputs$)' -j "$jobs" --output-on-failure

echo "== Windows build" >&2
TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
export TALLBELL_WIN_DEPS
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs"

# The native Linux program on a virtual X display; its dial check compares
# with the headless build's tool, built above.
echo "== Linux desktop build (Qt 6)" >&2
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs"

echo "== Linux desktop build under ThreadSanitizer" >&2
cmake --preset tsan-linux >/dev/null
cmake --build --preset tsan-linux -j "$jobs"
"${noRandom[@]}" ctest --preset tsan-linux -j "$jobs"
