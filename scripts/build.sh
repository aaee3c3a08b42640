#!/usr/bin/env bash
# Installs what is missing and builds the VST3 module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELQUOR_BUILD_DIR:-$root/build}"

source "$root/scripts/release-tree.sh"
velquor_build_release "$build" VelquorKestran_VST3

bundle="$build/plugin/VelquorKestran_artefacts/Release/VST3/Velquor Kestran.vst3"
test -f "$bundle/Contents/x86_64-linux/Velquor Kestran.so"
echo "Built: $bundle"
