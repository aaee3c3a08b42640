#!/usr/bin/env bash
# Installs what is missing and builds the VST3 module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELQUOR_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target VelquorKestran_VST3 -j "$(nproc)"

bundle="$build/plugin/VelquorKestran_artefacts/Release/VST3/Velquor Kestran.vst3"
test -f "$bundle/Contents/x86_64-linux/Velquor Kestran.so"
echo "Built: $bundle"
