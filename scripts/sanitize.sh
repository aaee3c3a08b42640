#!/usr/bin/env bash
# Builds and runs the test programs under AddressSanitizer with UndefinedBehaviorSanitizer, then
# the concurrency stress under ThreadSanitizer. Each has its own build tree (clang-14):
#   build-asan   ASan+UBSan, also the fuzz build (scripts/fuzz.sh uses it)
#   build-tsan   TSan, only what the concurrency stress needs
# Usage: scripts/sanitize.sh [asan|tsan|all]   (default all); JOBS=n sets the build parallelism.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
source "$root/scripts/sanitizer-env.sh"
which="${1:-all}"
jobs="${JOBS:-$(nproc)}"

if [[ "$which" == asan || "$which" == all ]]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    configure_asan_tree
    cmake --build "$root/build-asan" -j "$jobs"
    # Reports are fatal (see sanitizer-env.sh); a test that trips one fails.
    xvfb-run -a ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure
fi

if [[ "$which" == tsan || "$which" == all ]]; then
    echo "== ThreadSanitizer"
    configure_sanitized "$root/build-tsan" thread
    cmake --build "$root/build-tsan" -j "$jobs" --target ConcurrencyTests
    "$root/build-tsan/tests/robustness/ConcurrencyTests"
fi
