# Wine set-up shared by the Wine scripts; sourced after windows-common.sh, not run.
source "$VELQUOR_ROOT/scripts/windows-i386-emulation.sh"

export WINEPREFIX="${WINEPREFIX:-$VELQUOR_WINDOWS_BUILD/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts: the probe needs neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"

# Loaders called directly: Debian's wine wrapper always prefers the 32-bit one once it is installed.
VELQUOR_WINE64=/usr/lib/wine/wine64
VELQUOR_WINE32=/usr/lib/wine/wine
# No Wine run may hang the stage: seconds for a prefix step and for waiting on Wine's server.
VELQUOR_WINE_STEP_SECONDS=600

# wineserver -w with a time limit; a server that does not stop is killed.
velquor_wait_for_wineserver() {
    if ! timeout "$VELQUOR_WINE_STEP_SECONDS" wineserver -w; then
        echo "Wine's server did not shut down within $VELQUOR_WINE_STEP_SECONDS s; killing it"
        wineserver -k 2> /dev/null || true
        return 1
    fi
}

# 64-bit Wine, then 32-bit Wine, for which the machine must run 32-bit programs (emulated if the
# kernel cannot).
velquor_install_wine() {
    velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindowsWine.txt"
    velquor_ensure_i386_programs_run || {
        echo "ERROR: this machine runs no 32-bit programs, natively or emulated: 32-bit Wine cannot start"
        return 1
    }
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
        apt-get update -q
    fi
    velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindowsWine32.txt"
}

# A 64-bit prefix runs both the 64-bit and the 32-bit probe. A prefix made before 32-bit Wine was
# installed has no 32-bit system files, and 32-bit programs then fail with "could not load
# kernel32.dll": such a prefix is made anew. A crash must fail the run rather than wait for someone
# to close a dialog.
velquor_prepare_wine_prefix() {
    export WINELOADER="$VELQUOR_WINE64"
    if [[ -f "$WINEPREFIX/system.reg" && -x "$VELQUOR_WINE32" &&
        ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]]; then
        echo "Wine prefix $WINEPREFIX has no 32-bit system files: making it anew"
        rm -rf "$WINEPREFIX"
    fi
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "Creating Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        WINEARCH=win64 timeout "$VELQUOR_WINE_STEP_SECONDS" "$WINELOADER" wineboot -i > /dev/null 2>&1 || {
            echo "ERROR: Wine could not create its prefix within $VELQUOR_WINE_STEP_SECONDS s"
            velquor_wait_for_wineserver || true
            rm -rf "$WINEPREFIX"
            unset WINELOADER
            return 1
        }
        velquor_wait_for_wineserver
    fi
    timeout "$VELQUOR_WINE_STEP_SECONDS" "$WINELOADER" reg add 'HKCU\Software\Wine\WineDbg' \
        /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
    velquor_wait_for_wineserver
    unset WINELOADER
}
