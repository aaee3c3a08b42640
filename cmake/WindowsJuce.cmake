# JUCE for the MinGW cross builds. Debian's JUCE package config only accepts 64-bit builds, so its
# CMake helpers are included directly, with the Linux juceaide as the build tool, and the modules
# come from a patched copy in the build tree.
set(VELQUOR_JUCE_PACKAGE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5")
set(VELQUOR_JUCE_SOURCE_MODULES_DIR "/usr/share/juce/modules")

set(VELQUOR_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_audio_plugin_client)

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES
        IMPORTED_LOCATION "/usr/lib/x86_64-linux-gnu/juce/juceaide")
endif()

# JUCE 7.0.5 takes a broken UUID fallback on 32-bit MinGW; later JUCE versions pick the fallback by
# whether the compiler knows __uuidof, which is what MinGW's GCC needs on both architectures.
set(VELQUOR_JUCE_UUID_FILE "juce_core/native/juce_win32_ComSmartPtr.h")
set(VELQUOR_JUCE_UUID_OLD "#if (JUCE_MINGW && JUCE_32BIT) || (! defined (_MSC_VER) && ! defined (__uuidof))")
set(VELQUOR_JUCE_UUID_NEW "#if ! defined (_MSC_VER) && ! defined (__uuidof)")

# Copies the modules into the build tree once per package version and applies the change above.
function(velquor_prepare_juce_modules destination)
    file(READ "${VELQUOR_JUCE_SOURCE_MODULES_DIR}/juce_core/juce_core.h" core_header)
    string(MD5 stamp_text "${core_header};${VELQUOR_JUCE_MODULES};${VELQUOR_JUCE_UUID_NEW}")
    set(stamp_file "${destination}/.velquor-stamp")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" previous_stamp)
        if(previous_stamp STREQUAL stamp_text)
            return()
        endif()
    endif()

    file(REMOVE_RECURSE "${destination}")
    foreach(module IN LISTS VELQUOR_JUCE_MODULES)
        file(COPY "${VELQUOR_JUCE_SOURCE_MODULES_DIR}/${module}" DESTINATION "${destination}")
    endforeach()

    set(patched_file "${destination}/${VELQUOR_JUCE_UUID_FILE}")
    file(READ "${patched_file}" text)
    string(FIND "${text}" "${VELQUOR_JUCE_UUID_OLD}" position)
    if(position EQUAL -1)
        message(FATAL_ERROR "JUCE's ${VELQUOR_JUCE_UUID_FILE} no longer contains the expected line\n"
                            "  ${VELQUOR_JUCE_UUID_OLD}\nso the 32-bit UUID fix cannot be applied.")
    endif()
    string(REPLACE "${VELQUOR_JUCE_UUID_OLD}" "${VELQUOR_JUCE_UUID_NEW}" text "${text}")
    file(WRITE "${patched_file}" "${text}")
    file(WRITE "${stamp_file}" "${stamp_text}")
endfunction()

set(VELQUOR_JUCE_MODULES_COPY "${CMAKE_BINARY_DIR}/juce-modules")
velquor_prepare_juce_modules("${VELQUOR_JUCE_MODULES_COPY}")

set(JUCE_MODULES_DIR "${VELQUOR_JUCE_MODULES_COPY}" CACHE INTERNAL "The path to JUCE modules")
include("${VELQUOR_JUCE_PACKAGE_DIR}/JUCEModuleSupport.cmake")
include("${VELQUOR_JUCE_PACKAGE_DIR}/JUCEUtils.cmake")

foreach(module IN LISTS VELQUOR_JUCE_MODULES)
    juce_add_module("${VELQUOR_JUCE_MODULES_COPY}/${module}" ALIAS_NAMESPACE juce)
endforeach()
