# Shared settings of the scripts/windows-*.sh and *-windows.sh scripts; sourced, not run.
VELQUOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELQUOR_WINDOWS_BUILD="${VELQUOR_WINDOWS_BUILD:-$VELQUOR_ROOT/build-windows}"
VELQUOR_WINDOWS_ARCHS=(x86_64 x86)
VELQUOR_PRODUCT="Velquor Kestran"

# Installs the Debian packages listed in a file, skipping the apt run when all are present.
velquor_install_packages() {
    local list_file="$1" missing=() package
    while read -r package; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done < "$list_file"
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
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
