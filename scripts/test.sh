#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets for a short while when
# clang is there, and runs every test. FUZZ_SECONDS sets the fuzzing time
# per target (0 skips it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRELMIX_SANITIZE=ON -DTRELMIX_GUI=ON -DTRELMIX_TESTS=ON -DTRELMIX_BENCH=ON
cmake --build "$build" -j "$jobs"

fuzz_seconds=${FUZZ_SECONDS:-15}
if command -v clang++-14 >/dev/null 2>&1 && [ "$fuzz_seconds" != 0 ]; then
  "$root/scripts/fuzz.sh" "$fuzz_seconds"
else
  echo "Fuzzing skipped (no clang++-14, or FUZZ_SECONDS=0)."
fi

cd "$build"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$jobs"
