#!/usr/bin/env bash
# Benchmark of the loaded module in the test host (stereo, 48000 Hz, 120 bpm playing):
# wall-clock ns per frame beside a memcpy of the same block, then instructions per frame and per
# instance under callgrind, which stay the same whatever the machine's load.
# Usage: scripts/bench.sh [build dir]   (default build/, a Release tree)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/release-tree.sh"
build="${1:-$root/build}"
velquor_build_release "$build" VelquorBenchmark
bench="$build/bench/VelquorBenchmark"
run() { xvfb-run -a "$@"; }

echo "== wall clock"
run "$bench" timing

# Instructions for n and 2n units of work: the difference leaves start-up and warm-up out.
count() # <valgrind options...> -- <arguments with N in place of the count...>
{
    local options=() total=()
    while [[ "$1" != -- ]]; do options+=("$1"); shift; done
    shift
    for n in "$units" "$((2 * units))"; do
        total+=("$(run valgrind --tool=callgrind --callgrind-out-file=/dev/null "${options[@]}" "$bench" "${@/N/$n}" 2>&1 \
            | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')")
    done
    echo $(((total[1] - total[0]) / units))
}

echo "== instructions (callgrind)"
# Per frame: only what runs inside the module's process call, so the harness's own buffer copies
# stay out (callgrind counts every byte of a rep-string copy as one instruction).
inside_module=--toggle-collect='juce::JuceVST3Component::process(*'
units=98304 # whole blocks at every block size
printf "%6s %12s %14s\n" block steady crossfading
for block in 32 512 4096; do
    printf "%6d %12s %14s\n" "$block" "$(count "$inside_module" -- frames "$block" N steady)" \
        "$(count "$inside_module" -- frames "$block" N crossfade)"
done
units=20
echo "create and destroy an instance: $(count -- instances N) instructions"
echo "compatibility query: $(count -- compatibility N) instructions"
