#!/usr/bin/env bash
# Builds everything and runs every test: the Linux (headless) build with its
# unit and scenario tests, the fuzzers for a short while, and the Windows
# build with its unit tests and the real program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

echo "== headless build" >&2
cmake --preset headless >/dev/null
cmake --build --preset headless -j "$jobs"
ctest --preset headless -j "$jobs"

echo "== fuzzers" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --test-dir build/fuzz -R '^fuzz_' -j "$jobs" --output-on-failure

echo "== Windows build" >&2
TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1)
export TALLBELL_WIN_DEPS
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs"
