#!/usr/bin/env bash
# Checks the built Windows modules from Linux: machine type, exports, imported DLLs and version
# resource. Run scripts/build-windows.sh first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"

failed=0
for arch in "${VELQUOR_WINDOWS_ARCHS[@]}"; do
    ctest --test-dir "$(velquor_windows_build_dir "$arch")" -L pe --output-on-failure || failed=$((failed + 1))
done
passed=$((${#VELQUOR_WINDOWS_ARCHS[@]} - failed))
echo "windows: $passed passed, $failed failed"
((failed == 0))
