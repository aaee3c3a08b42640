# The plug-in's identity: the one place where name, vendor, codes and version numbers live.
set(VELQUOR_PRODUCT_NAME "Velquor Kestran")
set(VELQUOR_COMPANY_NAME "Velquor")
set(VELQUOR_MANUFACTURER_CODE "ZuMk")
set(VELQUOR_PLUGIN_CODE "Nv4x")
set(VELQUOR_CLASS_VERSION "1.0.0")
# Build number: shown in the editor, stored in every saved state, part of the Windows file version.
set(VELQUOR_BUILD_NUMBER 242)
set(VELQUOR_FILE_VERSION "10.${VELQUOR_BUILD_NUMBER}")
set(VELQUOR_WEB_ADDRESS "https://www.velquor.example")
set(VELQUOR_EMAIL "")
set(VELQUOR_VST3_SDK_VERSION "VST 3.7.12")
