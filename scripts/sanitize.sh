#!/usr/bin/env bash
# Builds and runs the test programs under AddressSanitizer with UndefinedBehaviorSanitizer, then
# the concurrency stress under ThreadSanitizer. Each has its own build tree (clang-14):
#   build-asan   ASan+UBSan, also the fuzz build (scripts/fuzz.sh uses it)
#   build-tsan   TSan, only what the concurrency stress needs
# Usage: scripts/sanitize.sh [asan|tsan|all]   (default all); JOBS=n sets the build parallelism.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/sanitizer-env.sh"
which="${1:-all}"
jobs="${JOBS:-$(nproc)}"

configure() # <build dir> <sanitizers> [extra cmake arguments...]
{
    local dir="$1" sanitizers="$2"
    shift 2
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELQUOR_SANITIZE="$sanitizers" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}

if [[ "$which" == asan || "$which" == all ]]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    configure "$root/build-asan" address,undefined -DVELQUOR_FUZZ=ON -DVELQUOR_SOAK_SECONDS=10
    cmake --build "$root/build-asan" -j "$jobs"
    # Reports are fatal (see sanitizer-env.sh); a test that trips one fails.
    xvfb-run -a ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure
fi

if [[ "$which" == tsan || "$which" == all ]]; then
    echo "== ThreadSanitizer"
    configure "$root/build-tsan" thread
    cmake --build "$root/build-tsan" -j "$jobs" --target ConcurrencyTests
    ctest --test-dir "$root/build-tsan" -L concurrency --output-on-failure
fi
