# Sourced by the build, test, soak and benchmark commands.
# velquor_build_release <build dir> [targets...]: installs what is missing, configures a Release
# tree and builds the given targets (everything when none is given) with $JOBS jobs (default: all cores).
velquor_build_release() {
    local build="$1"
    shift
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    bash "$root/scripts/install-deps.sh"
    [[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}"
}
