#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS
# (default 60) on a copy of its committed seed corpus.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTRELMIX_FUZZ=ON -DTRELMIX_GUI=OFF -DTRELMIX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  name=${t#fuzz_}
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  echo "Fuzzing $t for $seconds s"
  (cd "$build/fuzz" && "./$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" >"$build/$t.log" 2>&1) || {
    tail -60 "$build/$t.log"; rm -rf "$corpus"; echo "Fuzz target $t found a fault"; exit 1; }
  grep -E "^Done|DONE" "$build/$t.log" | tail -1 || true
  rm -rf "$corpus"
done
