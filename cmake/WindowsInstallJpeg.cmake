# Installs the static libjpeg built for Windows: library and headers (JUCE reads the internal one too).
# Run as: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DPREFIX=... -P WindowsInstallJpeg.cmake
file(INSTALL "${BINARY_DIR}/libjpeg.a" DESTINATION "${PREFIX}/lib")
file(INSTALL "${SOURCE_DIR}/jpeglib.h" "${SOURCE_DIR}/jmorecfg.h" "${SOURCE_DIR}/jerror.h"
     "${SOURCE_DIR}/jpegint.h"
     DESTINATION "${PREFIX}/include")

# The Windows jconfig.h skips its own `boolean` when <rpcndr.h> came first. JUCE includes jpeglib.h
# inside a namespace after <windows.h> and needs `boolean` declared there, so in C++ it is always
# declared; both are unsigned char, so they never disagree.
set(guard_old "#ifndef __RPCNDR_H__")
set(guard_new "#if !defined(__RPCNDR_H__) || defined(__cplusplus)")
file(READ "${BINARY_DIR}/jconfig.h" text)
string(FIND "${text}" "${guard_old}" position)
if(position EQUAL -1)
    message(FATAL_ERROR "${BINARY_DIR}/jconfig.h no longer contains '${guard_old}'")
endif()
string(REPLACE "${guard_old}" "${guard_new}" text "${text}")
file(WRITE "${PREFIX}/include/jconfig.h" "${text}")
