# The test host: a static library with its own JUCE, VST3 hosting switched on, that loads the
# built module through its entry points as a DAW does. It never links the plug-in's shared code.
find_package(X11 REQUIRED)

# velquor_add_test_host(<name> SOURCES <files...>)
function(velquor_add_test_host name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})

    target_compile_definitions(${name}
        PUBLIC
            ${VELQUOR_JUCE_DEFINITIONS}
            JUCE_STANDALONE_APPLICATION=1
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_VST=0
            JUCE_PLUGINHOST_LADSPA=0
            JUCE_PLUGINHOST_LV2=0
            # Latency changes reach the host through its message loop, which the tests pump.
            JUCE_MODAL_LOOPS_PERMITTED=1
        PRIVATE
            "VELQUOR_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelquorKestran_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"")

    # The SDK's interface headers are Steinberg's: keep their warnings out of ours.
    get_target_property(juce_modules_path juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    target_include_directories(${name} SYSTEM PUBLIC
        "${juce_modules_path}/juce_audio_processors/format_types/VST3_SDK")
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

    # JUCE's module sources compile into this library only; users get the headers and settings.
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_gui_extra
            juce::juce_recommended_config_flags
        PUBLIC
            juce::juce_recommended_warning_flags
            X11::X11
            ${CMAKE_DL_LIBS})
    # Debian's JUCE decodes images with the system's libpng and libjpeg.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)

    velquor_strict_warnings(${name} ${ARG_SOURCES})
    add_dependencies(${name} VelquorKestran_VST3)
endfunction()

# velquor_add_host_test_program(<name> SOURCES <files...> [LIBRARIES <targets...>] [LABELS <labels...>]
#                               [PROPERTIES <test properties...>])
# A test program that reaches the plug-in only through the loaded module.
function(velquor_add_host_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE VelquorTestHost GTest::gtest GTest::gtest_main ${ARG_LIBRARIES})
    velquor_strict_warnings(${name} ${ARG_SOURCES})
    add_dependencies(${name} VelquorKestran_VST3)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
endfunction()
