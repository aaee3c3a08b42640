#!/usr/bin/env bash
# Randomized soak through the loaded module (Release build), fixed seed, bounded in time.
# Usage: scripts/soak.sh [seconds] [seed]   (default 600 s and the built-in seed)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/release-tree.sh"
build="${BUILD_DIR:-$root/build}"
velquor_build_release "$build" VelquorSoak
xvfb-run -a "$build/tests/soak/VelquorSoak" "${1:-600}" ${2:+"$2"}
