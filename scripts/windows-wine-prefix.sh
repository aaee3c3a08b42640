# Wine set-up shared by the Wine scripts; sourced after windows-common.sh, not run.
export WINEPREFIX="${WINEPREFIX:-$VELQUOR_WINDOWS_BUILD/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts: the probe needs neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"

# Loaders called directly: Debian's wine wrapper always prefers the 32-bit one once it is installed.
VELQUOR_WINE64=/usr/lib/wine/wine64
VELQUOR_WINE32=/usr/lib/wine/wine

# Wine's 32-bit loader is a 32-bit Linux program; some kernels are built without support for those.
# Tries a minimal i386 program that only exits.
velquor_kernel_runs_i386() {
    local program
    program="$(mktemp)"
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' > "$program"
    chmod +x "$program"
    local status=0
    "$program" 2> /dev/null || status=$?
    rm -f "$program"
    return $status
}

velquor_install_wine() {
    velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindowsWine.txt"
    if velquor_kernel_runs_i386; then
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
            apt-get update -q
        fi
        velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindowsWine32.txt"
    else
        echo "This kernel cannot run 32-bit programs: 32-bit Wine is not installed."
    fi
}

# A 64-bit prefix runs both the 64-bit and the 32-bit probe. A crash must fail the run rather than
# wait for someone to close a dialog.
velquor_prepare_wine_prefix() {
    export WINELOADER="$VELQUOR_WINE64"
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "Creating Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        WINEARCH=win64 "$WINELOADER" wineboot -i > /dev/null 2>&1
        wineserver -w
    fi
    "$WINELOADER" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
    wineserver -w
    unset WINELOADER
}
