# Run options shared by the sanitizer and fuzz scripts: every report is fatal, and reports
# from inside JUCE are suppressed one by one (tests/sanitizers/*.supp, each with its reason).
suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/sanitizers" && pwd)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

# configure_sanitized <build dir> <sanitizers> [extra cmake arguments...]
configure_sanitized()
{
    local dir="$1" sanitizers="$2"
    shift 2
    mkdir -p "$dir"
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELQUOR_SANITIZE="$sanitizers" "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
}

# The ASan+UBSan tree is also the fuzz build.
configure_asan_tree()
{
    configure_sanitized "$root/build-asan" address,undefined -DVELQUOR_FUZZ=ON -DVELQUOR_SOAK_SECONDS=10
}
