#!/usr/bin/env bash
# Randomized soak through the loaded module (Release build), fixed seed, bounded in time.
# Usage: scripts/soak.sh [seconds] [seed]   (default 600 s and the built-in seed)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target VelquorSoak
xvfb-run -a "$build/tests/soak/VelquorSoak" "${1:-600}" ${2:+"$2"}
