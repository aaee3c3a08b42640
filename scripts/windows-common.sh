# Shared settings of the scripts/windows-*.sh and *-windows.sh scripts; sourced, not run.
VELQUOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELQUOR_WINDOWS_BUILD="${VELQUOR_WINDOWS_BUILD:-$VELQUOR_ROOT/build-windows}"
VELQUOR_WINDOWS_ARCHS=(x86_64 x86)
VELQUOR_PRODUCT="Velquor Kestran"

# Installs the Debian packages listed in the given files that are missing.
velquor_install_packages() {
    bash "$VELQUOR_ROOT/scripts/install-deps.sh" "$@"
}

# Build folder of one architecture.
velquor_windows_build_dir() {
    echo "$VELQUOR_WINDOWS_BUILD/$1"
}

# The built module of one architecture inside its build folder's bundle.
velquor_windows_module() {
    local arch="$1"
    echo "$(velquor_windows_build_dir "$arch")/plugin/VelquorKestran_artefacts/Release/VST3/$VELQUOR_PRODUCT.vst3/Contents/$arch-win/$VELQUOR_PRODUCT.vst3"
}
