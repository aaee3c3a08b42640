# Windows settings of the VST3 module: codecs, image libraries, exports and version resource.
enable_language(RC)
include(WindowsImageLibs)

set(velquor_shared_code VelquorKestran)
set(velquor_vst3_target VelquorKestran_VST3)

# Debian's JUCE has no bundled FLAC or Ogg Vorbis code, and the effect reads no audio files.
target_compile_definitions(${velquor_shared_code} PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
target_link_libraries(${velquor_shared_code} PUBLIC velquor::jpeg velquor::png velquor::zlib)
add_dependencies(${velquor_shared_code} velquor_libjpeg velquor_libpng)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VELQUOR_WINDOWS_ARCH x86_64)
else()
    set(VELQUOR_WINDOWS_ARCH x86)
endif()

# The export table holds only the VST3 entry points, under the names hosts look up.
set(velquor_def_file "${PROJECT_SOURCE_DIR}/plugin/windows/Exports-${VELQUOR_WINDOWS_ARCH}.def")
target_sources(${velquor_vst3_target} PRIVATE "${velquor_def_file}")

# FILEVERSION takes four numbers: "10.242" becomes 0,0,10,242.
string(REPLACE "." ";" version_numbers "${VELQUOR_FILE_VERSION}")
list(LENGTH version_numbers version_count)
while(version_count LESS 4)
    list(PREPEND version_numbers 0)
    list(LENGTH version_numbers version_count)
endwhile()
string(REPLACE ";" "," VELQUOR_FILE_VERSION_NUMBERS "${version_numbers}")
configure_file("${PROJECT_SOURCE_DIR}/plugin/windows/VersionInfo.rc.in"
               "${CMAKE_BINARY_DIR}/generated/VersionInfo.rc" @ONLY)
target_sources(${velquor_vst3_target} PRIVATE "${CMAKE_BINARY_DIR}/generated/VersionInfo.rc")

# Checks of the built module, run on Linux by scripts/test-windows.sh and under Wine.
enable_testing()
add_subdirectory("${PROJECT_SOURCE_DIR}/tests/windows" "${CMAKE_BINARY_DIR}/tests/windows")
