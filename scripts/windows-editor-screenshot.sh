#!/usr/bin/env bash
# Opens the Windows editor under Wine and Xvfb and saves a picture of it.
#   scripts/windows-editor-screenshot.sh [x86_64|x86] [output.png]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"
source "$VELQUOR_ROOT/scripts/windows-wine-prefix.sh"

arch="${1:-x86_64}"
output="$(realpath -m "${2:-$VELQUOR_WINDOWS_BUILD/editor-$arch.png}")"
velquor_prepare_wine_prefix
probe="$(velquor_windows_build_dir "$arch")/tests/windows/velquor_vst3_probe.exe"
xvfb-run -a -s "-screen 0 1024x768x24" \
    "$VELQUOR_ROOT/scripts/windows-wine-run.sh" "$arch" "$probe" "$(velquor_windows_module "$arch")" \
    --editor-only --screenshot "$output"
echo "Screenshot: $output"
