# dv_add_test(NAME SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# One test executable per subsystem; each of its cases is registered with CTest, so that
# `ctest -R Name` runs one case and a failure names it. GUI tests run on Qt's offscreen
# platform so that nothing needs a display. The template databases are made by the build
# (tests/support), so that a case run alone only copies a file.
include(GoogleTest)

function(dv_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE dv_test_support ${T_LIBS})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE dv_test_gui_main)
    else()
        target_link_libraries(${name} PRIVATE dv_test_main)
    endif()
    add_dependencies(${name} dv_test_templates)
    set(env "QT_QPA_PLATFORM=offscreen" "DV_SOURCE_ROOT=${DV_SOURCE_ROOT}" "DV_TEMPLATE_DIR=${DV_TEMPLATE_DIR}")
    # Listed when CTest runs, not when the build does: the listing needs the templates
    # and the offscreen platform, and a build should not run test programs.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
