# Warnings as errors for the project's own sources only: GCC 12 warns inside JUCE and the VST3 SDK.
function(velquor_strict_warnings target)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
        -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()
