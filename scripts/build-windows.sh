#!/usr/bin/env bash
# Builds the 64-bit and 32-bit Windows VST3 modules with Debian's MinGW-w64 cross compilers and
# assembles them into one bundle: build-windows/out/Velquor Kestran.vst3/Contents/{x86_64,x86}-win/.
#   scripts/build-windows.sh [--no-install]
# Environment: VELQUOR_WINDOWS_BUILD (build folder), VELQUOR_BUILD_JOBS (parallel jobs).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-common.sh"

install=1
[[ "${1:-}" == "--no-install" ]] && install=0

if ((install)); then
    velquor_install_packages "$VELQUOR_ROOT/cmake/PackagesWindows.txt"
fi

# libjpeg and libpng come from Debian's source packages, which need a deb-src entry.
sources_dir="$VELQUOR_WINDOWS_BUILD/debian-sources"
source_packages=(libjpeg-turbo libpng1.6)
mkdir -p "$sources_dir"
for package in "${source_packages[@]}"; do
    if ! compgen -G "$sources_dir/$package-*/" > /dev/null; then
        if ! apt-get source --print-uris -q "$package" > /dev/null 2>&1; then
            echo "Adding source entries for the configured Debian archive to apt"
            # The same archives apt already uses for binary packages, as source entries.
            velquor_write_debian_source_entries /etc/apt/sources.list.d/velquor-debian-src
            apt-get update -q
        fi
        # The release's own version: later point releases are not always published as sources.
        codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
        (cd "$sources_dir" && apt-get source -q "$package/$codename")
    fi
done

jobs="${VELQUOR_BUILD_JOBS:-$(nproc)}"
declare -A toolchains=([x86_64]=mingw-w64-x86_64 [x86]=mingw-w64-i686)
bundle="$VELQUOR_WINDOWS_BUILD/out/$VELQUOR_PRODUCT.vst3"
for arch in "${VELQUOR_WINDOWS_ARCHS[@]}"; do
    build_dir="$(velquor_windows_build_dir "$arch")"
    echo "=== Windows $arch: $build_dir"
    cmake -S "$VELQUOR_ROOT" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$VELQUOR_ROOT/cmake/toolchains/${toolchains[$arch]}.cmake" \
        -DVELQUOR_BUILD_TESTS=OFF \
        -DVELQUOR_DEBIAN_SOURCES_DIR="$sources_dir"
    cmake --build "$build_dir" -j "$jobs"

    mkdir -p "$bundle/Contents/$arch-win"
    cp "$(velquor_windows_module "$arch")" "$bundle/Contents/$arch-win/"
done

echo "Windows modules built:"
find "$bundle" -type f -name '*.vst3' -printf '  %p (%s bytes)\n'
