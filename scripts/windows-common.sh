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
    velquor_apt_paragraphs deb-src "" "" > "$prefix.sources"
    velquor_apt_lines deb-src "" "" > "$prefix.list"
}

# Writes entries for the backports suite of the archives that carry the release itself, in the
# same two forms; apt takes nothing from that suite unless asked by name (-t).
velquor_write_backports_entries() {
    local codename="$1" prefix="$2"
    velquor_apt_paragraphs deb "$codename" "$codename-backports" > "$prefix.sources"
    velquor_apt_lines deb "$codename" "$codename-backports" > "$prefix.list"
}

# The files apt reads entries from, but for those the functions above write.
velquor_apt_entry_files() {
    local file
    for file in "$@"; do
        [ -f "$file" ] || continue
        [[ "$(basename "$file")" == velquor-* ]] && continue
        echo "$file"
    done
}

# velquor_apt_paragraphs <type> <suite> <new suite>: the deb822 paragraphs of type "deb" as
# <type>; with a suite, only the paragraphs that list it, with their suites replaced by <new suite>.
velquor_apt_paragraphs() {
    local type="$1" suite="$2" new_suite="$3" file
    while read -r file; do
        awk -v type="$type" -v suite="$suite" -v new_suite="$new_suite" '
            BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|\n|$)/ {
                out = ""; keep = (suite == ""); n = split($0, lines, "\n")
                for (i = 1; i <= n; i++) {
                    if (lines[i] ~ /^#/) continue
                    if (lines[i] ~ /^Types:/) lines[i] = "Types: " type
                    if (suite != "" && lines[i] ~ /^Suites:/) {
                        if ((" " lines[i] " ") ~ ("[[:space:]]" suite "[[:space:]]")) keep = 1
                        lines[i] = "Suites: " new_suite
                    }
                    out = out lines[i] "\n"
                }
                if (keep) printf "%s\n", out
            }' "$file"
    done < <(velquor_apt_entry_files /etc/apt/sources.list.d/*.sources)
}

# velquor_apt_lines <type> <suite> <new suite>: the same for one-line entries.
velquor_apt_lines() {
    local type="$1" suite="$2" new_suite="$3" file
    while read -r file; do
        if [[ -z "$suite" ]]; then
            grep -E '^deb[[:space:]]' "$file" | sed "s/^deb[[:space:]]/$type /" || true
        else
            # deb [options] URI suite components
            sed -nE "s/^deb([[:space:]]+\[[^]]*\])?([[:space:]]+[^[:space:]]+)[[:space:]]+$suite([[:space:]].*)$/$type\1\2 $new_suite\3/p" "$file"
        fi
    done < <(velquor_apt_entry_files /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
}
