# Warnings as errors for the project's own sources only: GCC 12 warns inside JUCE and the VST3 SDK.
# The clang-built sanitizer and fuzz trees report clang's extra warnings without failing on them:
# the GCC build is the one that holds the sources to their warnings.
function(velquor_strict_warnings target)
    if(VELQUOR_SANITIZE)
        set(as_errors -Wno-error)
    else()
        set(as_errors -Werror)
    endif()
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
        -Wall -Wextra ${as_errors} -Wno-unused-parameter)
endfunction()
