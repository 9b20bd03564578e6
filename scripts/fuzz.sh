#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS
# (default 60) on a copy of its committed seed corpus, as many targets at
# a time as there are processors.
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

# One target on a copy of its corpus; its output goes to build-fuzz/TARGET.log.
# It runs with a temporary folder of its own, which it must leave empty.
fuzz_one() {
  local t=$1 corpus scratch left rc=0
  corpus=$(mktemp -d)
  scratch=$(mktemp -d)
  [ -d "$root/fuzz/corpus/${t#fuzz_}" ] && cp -r "$root/fuzz/corpus/${t#fuzz_}/." "$corpus/"
  (cd "$build/fuzz" && TMPDIR="$scratch" "./$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
    >"$build/$t.log" 2>&1) || rc=$?
  left=$(ls -A "$scratch")
  if [ "$rc" -eq 0 ] && [ -n "$left" ]; then
    echo "left in its temporary folder: $left" >>"$build/$t.log"
    rc=1
  fi
  rm -rf "$corpus" "$scratch"
  return $rc
}

# The targets run side by side, as many at a time as there are processors.
parallel=$(nproc)
declare -A running=()
failed=()
reap() {
  local pid rc=0
  wait -n -p pid || rc=$?
  local t=${running[$pid]}
  unset "running[$pid]"
  if [ "$rc" -ne 0 ]; then
    failed+=("$t")
  else
    echo "$t: $(grep -E "^Done|DONE" "$build/$t.log" | tail -1 || true)"
  fi
}
for t in "${targets[@]}"; do
  if [ ${#running[@]} -ge "$parallel" ]; then reap; fi
  echo "Fuzzing $t for $seconds s"
  fuzz_one "$t" &
  running[$!]=$t
done
while [ ${#running[@]} -gt 0 ]; do reap; done
for t in "${failed[@]}"; do
  tail -60 "$build/$t.log"
  echo "Fuzz target $t found a fault"
done
[ ${#failed[@]} -eq 0 ]
