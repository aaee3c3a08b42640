#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite: the Linux module with
# its unit, host, editor and soak tests; the same under sanitizers; a short fuzz run of the
# saved-state reader; then both Windows modules.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELQUOR_BUILD_DIR:-$root/build}"

stage() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

stage "Linux module and its tests"
source "$root/scripts/release-tree.sh"
velquor_build_release "$build"
# GUI tests need a display; the rest do not mind one.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"

stage "Sanitizers"
bash "$root/scripts/sanitize.sh" all

stage "Saved-state fuzzing"
bash "$root/scripts/fuzz.sh" 60

stage "Windows modules"
bash "$root/scripts/build-windows.sh"
bash "$root/scripts/test-windows.sh"
bash "$root/scripts/test-windows-wine.sh"

stage "All suites passed"
