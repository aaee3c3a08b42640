# libjpeg and libpng for the MinGW cross builds. Debian's JUCE drops its bundled copies and Debian
# ships no MinGW builds of them, so they are built here as static libraries from Debian's own source
# packages (fetched by scripts/build-windows.sh); zlib comes from libz-mingw-w64-dev.
include(ExternalProject)

set(VELQUOR_DEBIAN_SOURCES_DIR "${PROJECT_SOURCE_DIR}/build-windows/debian-sources"
    CACHE PATH "Folder holding the unpacked Debian source packages libjpeg-turbo and libpng1.6")

# Finds the one unpacked source tree <package>-<version> under the sources folder.
function(velquor_find_debian_source package out_var)
    file(GLOB candidates LIST_DIRECTORIES true "${VELQUOR_DEBIAN_SOURCES_DIR}/${package}-*")
    list(FILTER candidates EXCLUDE REGEX "\\.(tar\\.[a-z]+|dsc)$")
    list(LENGTH candidates count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "Expected one unpacked source tree ${package}-<version> in "
                            "${VELQUOR_DEBIAN_SOURCES_DIR}, found ${count}. "
                            "Run scripts/build-windows.sh, which fetches it with apt-get source.")
    endif()
    set(${out_var} "${candidates}" PARENT_SCOPE)
endfunction()

velquor_find_debian_source(libjpeg-turbo jpeg_source_dir)
velquor_find_debian_source(libpng1.6 png_source_dir)

set(image_libs_prefix "${CMAKE_BINARY_DIR}/image-libs")
set(mingw_root "/usr/${VELQUOR_MINGW_TRIPLE}")
set(zlib_library "${mingw_root}/lib/libz.a")
if(NOT EXISTS "${zlib_library}")
    message(FATAL_ERROR "${zlib_library} is missing: install libz-mingw-w64-dev")
endif()

set(common_args
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
    "-DCMAKE_BUILD_TYPE=Release"
    "-DCMAKE_INSTALL_PREFIX=${image_libs_prefix}")

# Only the decoder library itself: no SIMD (it would need nasm), no TurboJPEG API, no tools.
ExternalProject_Add(velquor_libjpeg
    SOURCE_DIR "${jpeg_source_dir}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/jpeg"
    CMAKE_ARGS ${common_args}
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
    BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --target jpeg-static
    INSTALL_COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=<SOURCE_DIR>" "-DBINARY_DIR=<BINARY_DIR>"
        "-DPREFIX=${image_libs_prefix}" -P "${CMAKE_CURRENT_LIST_DIR}/WindowsInstallJpeg.cmake"
    BUILD_BYPRODUCTS "${image_libs_prefix}/lib/libjpeg.a")

ExternalProject_Add(velquor_libpng
    SOURCE_DIR "${png_source_dir}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/png"
    CMAKE_ARGS ${common_args}
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
        "-DZLIB_LIBRARY=${zlib_library}" "-DZLIB_INCLUDE_DIR=${mingw_root}/include"
    BUILD_BYPRODUCTS "${image_libs_prefix}/lib/libpng16.a")

# Imported targets need their include folder at configure time.
file(MAKE_DIRECTORY "${image_libs_prefix}/include")

add_library(velquor::zlib STATIC IMPORTED)
set_target_properties(velquor::zlib PROPERTIES IMPORTED_LOCATION "${zlib_library}")

add_library(velquor::jpeg STATIC IMPORTED)
set_target_properties(velquor::jpeg PROPERTIES
    IMPORTED_LOCATION "${image_libs_prefix}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${image_libs_prefix}/include")
add_dependencies(velquor::jpeg velquor_libjpeg)

add_library(velquor::png STATIC IMPORTED)
set_target_properties(velquor::png PROPERTIES
    IMPORTED_LOCATION "${image_libs_prefix}/lib/libpng16.a"
    INTERFACE_INCLUDE_DIRECTORIES "${image_libs_prefix}/include"
    INTERFACE_LINK_LIBRARIES velquor::zlib)
add_dependencies(velquor::png velquor_libpng)
