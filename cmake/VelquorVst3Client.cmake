# The VST3 shell: JUCE's client source is compiled through plugin/Vst3Client.cpp, which registers
# the factory's classes itself, and the module exports only the VST3 entry points.

# velquor_use_vst3_client(<shared code target>)
function(velquor_use_vst3_client shared_code_target)
    set(vst3_target ${shared_code_target}_VST3)
    set(client_source "${PROJECT_SOURCE_DIR}/plugin/Vst3Client.cpp")

    get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FILTER wrapper_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list(APPEND wrapper_sources "${client_source}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${wrapper_sources}")

    # JUCE's bundled SDK headers keep an older version text unless it is defined beforehand.
    target_compile_definitions(${vst3_target} PRIVATE "kVstVersionString=\"${VELQUOR_VST3_SDK_VERSION}\"")

    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(version_script "${PROJECT_SOURCE_DIR}/plugin/Vst3Client.version")
        target_link_options(${vst3_target} PRIVATE "LINKER:--version-script=${version_script}")
        set_property(TARGET ${vst3_target} APPEND PROPERTY LINK_DEPENDS "${version_script}")
    endif()
endfunction()
