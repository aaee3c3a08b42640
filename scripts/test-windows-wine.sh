#!/usr/bin/env bash
# Loads both Windows modules under Wine (with an Xvfb display for the editor) and checks what a host
# sees: factory, classes, parameters, audio to the sample and latency, saved state, editor.
# Where the kernel cannot run 32-bit programs, the install step sets up their emulation.
# Run scripts/build-windows.sh first.
#   scripts/test-windows-wine.sh [--no-install]
# Environment: WINEPREFIX (default build-windows/wine).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"
source "$VELQUOR_ROOT/scripts/windows-wine-prefix.sh"

if [[ "${1:-}" != "--no-install" ]]; then
    velquor_install_wine
fi
velquor_prepare_wine_prefix

passed=0
failed=0
for arch in "${VELQUOR_WINDOWS_ARCHS[@]}"; do
    if xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest --test-dir "$(velquor_windows_build_dir "$arch")" -L wine --no-tests=error --output-on-failure -V; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "wine: $passed passed, $failed failed"
((failed == 0))
