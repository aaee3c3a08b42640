# Wine set-up shared by the Wine scripts; sourced, not run.
export WINEPREFIX="${WINEPREFIX:-$VELQUOR_WINDOWS_BUILD/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts: the probe needs neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"

# Wine's 32-bit half comes from the i386 architecture.
velquor_install_wine() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
        apt-get update -q
    fi
    velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindowsWine.txt"
}

# A 64-bit prefix runs both the 64-bit and the 32-bit probe. A crash must fail the run rather than
# wait for someone to close a dialog.
velquor_prepare_wine_prefix() {
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "Creating Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        WINEARCH=win64 wineboot -i > /dev/null 2>&1 || true
        wineserver -w
    fi
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
    wineserver -w
}
