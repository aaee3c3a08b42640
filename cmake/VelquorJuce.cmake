# JUCE comes from Debian's juce-modules-source package.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    include(WindowsJuce)
else()
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()

# Definitions every JUCE target of this project shares.
set(VELQUOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
