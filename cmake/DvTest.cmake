# dv_add_test(NAME SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# One test executable per subsystem, registered with CTest. GUI tests run on Qt's
# offscreen platform so that nothing needs a display.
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
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DV_SOURCE_ROOT=${DV_SOURCE_ROOT}")
endfunction()
