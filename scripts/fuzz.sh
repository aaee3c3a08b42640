#!/usr/bin/env bash
# Fuzzes the saved-state reader of a real effect instance (ASan+UBSan, libFuzzer) for the given
# time, starting from the seed corpus in tests/fuzz/corpus. New inputs collect in
# build-asan/fuzz-corpus; a finding is written to build-asan/fuzz-findings and fails the run.
# Usage: scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
source "$root/scripts/sanitizer-env.sh"
seconds="${1:-60}"

[[ -f "$root/build-asan/CMakeCache.txt" ]] || configure_asan_tree
cmake --build "$root/build-asan" -j "${JOBS:-$(nproc)}" --target StateFuzzer

work="$root/build-asan/fuzz-corpus"
findings="$root/build-asan/fuzz-findings"
mkdir -p "$work" "$findings"
# A slow input is a finding too: the reader must never hang a host.
"$root/build-asan/tests/fuzz/StateFuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -dict="$root/tests/fuzz/state.dict" -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/tests/fuzz/corpus"
