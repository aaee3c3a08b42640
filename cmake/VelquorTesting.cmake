# Test programs link the plug-in's shared code, so they exercise exactly the objects that ship.
find_package(GTest REQUIRED)
include(GoogleTest)

# velquor_add_test_program(<name> SOURCES <files...> [LIBRARIES <targets...>] [LABELS <labels...>]
#                          [PROPERTIES <test properties...>])
function(velquor_add_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE VelquorKestran GTest::gtest ${ARG_LIBRARIES})
    velquor_strict_warnings(${name} ${ARG_SOURCES})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
endfunction()
