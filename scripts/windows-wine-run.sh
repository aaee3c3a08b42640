#!/usr/bin/env bash
# Runs a Windows program of the given architecture under Wine, with Unix paths as arguments, and
# waits until Wine has shut down so the next run starts clean. Exits 77 (a skip for ctest) when
# this machine cannot run that architecture. Expects the prefix from scripts/test-windows-wine.sh.
#   scripts/windows-wine-run.sh <x86_64|x86> <program.exe> [arguments...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"
source "$VELQUOR_ROOT/scripts/windows-wine-prefix.sh"
readonly skip_status=77

arch="$1"
program="$2"
shift 2
if [[ "$arch" == x86 ]]; then
    loader="$VELQUOR_WINE32"
    if ! velquor_kernel_runs_i386; then
        echo "SKIP: this kernel cannot run 32-bit programs, so 32-bit Wine cannot start here"
        exit $skip_status
    fi
    if [[ ! -x "$loader" ]]; then
        echo "SKIP: 32-bit Wine (wine32:i386) is not installed"
        exit $skip_status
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
"$loader" "$program" "${arguments[@]}"
status=$?
wineserver -w
exit $status
