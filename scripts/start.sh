#!/usr/bin/env bash
# Installs what is missing, builds the environment and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELMIX_TESTS=OFF
cmake --build "$root/build"
echo "Built into $root/build/bin; starting the environment."
exec "$root/build/bin/Trelmix" "$@"
