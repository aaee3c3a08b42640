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

# Writes deb-src entries for every "deb" archive apt is configured with, in the same two forms:
# deb822 paragraphs to <prefix>.sources and one-line entries to <prefix>.list.
velquor_write_debian_source_entries() {
    local prefix="$1"
    velquor_debian_sources_paragraphs > "$prefix.sources"
    velquor_debian_sources_lines > "$prefix.list"
}

velquor_debian_sources_paragraphs() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        [[ "$file" == */velquor-debian-src.sources ]] && continue
        # Paragraph by paragraph: keep those whose types include "deb", as source entries.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|\n|$)/ {
                 out = ""; n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     if (lines[i] ~ /^#/) continue
                     if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                     out = out lines[i] "\n"
                 }
                 printf "%s\n", out
             }' "$file"
    done
}

velquor_debian_sources_lines() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        [[ "$file" == */velquor-debian-src.list ]] && continue
        grep -E '^deb[[:space:]]' "$file" | sed 's/^deb[[:space:]]/deb-src /' || true
    done
}
