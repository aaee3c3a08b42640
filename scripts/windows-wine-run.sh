#!/usr/bin/env bash
# Runs a Windows program of the given architecture under Wine, with Unix paths as arguments, and
# waits until Wine has shut down so the next run starts clean. Fails, saying why, when this machine
# cannot run that architecture. Expects the prefix from scripts/test-windows-wine.sh.
#   scripts/windows-wine-run.sh <x86_64|x86> <program.exe> [arguments...]
# Environment: VELQUOR_WINE_RUN_SECONDS, the run's time limit (default 480).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"
source "$VELQUOR_ROOT/scripts/windows-wine-prefix.sh"
run_seconds="${VELQUOR_WINE_RUN_SECONDS:-480}"

arch="$1"
program="$2"
shift 2
if [[ "$arch" == x86 ]]; then
    loader="$VELQUOR_WINE32"
    if ! velquor_runs_i386_programs; then
        echo "ERROR: this machine runs no 32-bit programs (natively or through a binfmt_misc emulator), so 32-bit Wine cannot start; scripts/test-windows-wine.sh sets up the emulation"
        exit 1
    fi
    if [[ ! -x "$loader" ]]; then
        echo "ERROR: 32-bit Wine (wine32:i386) is not installed; scripts/test-windows-wine.sh installs it"
        exit 1
    fi
else
    loader="$VELQUOR_WINE64"
    export WINELOADER="$loader"
fi

arguments=()
for argument in "$@"; do
    if [[ "$argument" == /* ]]; then
        arguments+=("$(WINELOADER="$VELQUOR_WINE64" "$VELQUOR_WINE64" winepath -w "$argument" 2> /dev/null)")
    else
        arguments+=("$argument")
    fi
done
timeout "$run_seconds" "$loader" "$program" "${arguments[@]}"
status=$?
if ((status == 124)); then
    echo "ERROR: the Wine run did not finish within $run_seconds s"
    wineserver -k 2> /dev/null
fi
velquor_wait_for_wineserver || status=1
exit $status
