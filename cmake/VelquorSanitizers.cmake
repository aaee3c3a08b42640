# Sanitizer and fuzzing builds. Each lives in a build tree of its own, configured with clang-14:
#   -DVELQUOR_SANITIZE=address,undefined   ASan and UBSan on every target, JUCE included
#   -DVELQUOR_SANITIZE=thread              TSan
#   -DVELQUOR_FUZZ=ON                      libFuzzer targets (coverage on every target; needs a sanitizer)
# Applied before any target exists, so JUCE's modules and the VST3 module are instrumented too:
# a sanitizer sees only what it instruments.
set(VELQUOR_SANITIZE "" CACHE STRING "Comma-separated sanitizers for every target (address,undefined or thread)")
option(VELQUOR_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VELQUOR_SANITIZE)
    # Reports stay recoverable so that suppressions apply; the run options make every report fatal.
    add_compile_options(-fsanitize=${VELQUOR_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${VELQUOR_SANITIZE})
endif()

if(VELQUOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELQUOR_FUZZ needs clang (configure with CXX=clang++-14)")
    endif()
    if(NOT VELQUOR_SANITIZE)
        message(FATAL_ERROR "VELQUOR_FUZZ needs VELQUOR_SANITIZE (address,undefined)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Suppression files for JUCE-internal reports, one entry per report with its reason.
set(VELQUOR_SANITIZER_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/sanitizers")

# velquor_fuzz_target(<name> SOURCES <files...>): a libFuzzer program on the plug-in's shared code.
function(velquor_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE VelquorKestran)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    velquor_strict_warnings(${name} ${ARG_SOURCES})
endfunction()

# velquor_sanitized_module(<module target>): a sanitized plug-in module takes the sanitizer
# runtime from the host program that loads it, so its link must allow those symbols undefined
# (JUCE links plug-in modules with --no-undefined).
function(velquor_sanitized_module target)
    if(VELQUOR_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} PRIVATE "LINKER:-z,undefs")
    endif()
endfunction()
