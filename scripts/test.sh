#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the same tests under
# ASan and UBSan, the audio engine's tests under ThreadSanitizer, then a bounded run of every
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# What the compiler does not check: no include circle, no function over 64 lines, archive/ and
# playback/ free of platform/.
scripts/check-structure.py
cmake --preset default
cmake --build --preset default
ctest --preset default

# Allocations over 256 MB are treated as faults: no input the tests build needs one.
export ASAN_OPTIONS="max_allocation_size_mb=256:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
unset ASAN_OPTIONS UBSAN_OPTIONS

# The mixer is shared by the caller and SDL's audio thread: the engine's tests (offline pulls,
# the disk and dummy drivers' audio threads) run under ThreadSanitizer; any report fails them.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
unset TSAN_OPTIONS

scripts/fuzz.sh
