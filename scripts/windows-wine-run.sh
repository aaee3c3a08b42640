#!/usr/bin/env bash
# Runs a Windows program under Wine with Unix paths as arguments and waits until Wine has shut down,
# so the next run starts clean. Expects the prefix prepared by scripts/test-windows-wine.sh.
#   scripts/windows-wine-run.sh <program.exe> [arguments...]
set -uo pipefail
program="$1"
shift
arguments=()
for argument in "$@"; do
    if [[ "$argument" == /* ]]; then
        arguments+=("$(winepath -w "$argument" 2>/dev/null)")
    else
        arguments+=("$argument")
    fi
done
export WINEDEBUG="${WINEDEBUG:--all}"
wine "$program" "${arguments[@]}"
status=$?
wineserver -w
exit $status
