# dv_add_test(NAME SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# The one place where tests join the build. The cases of one subsystem, tests/<subsystem>
# and its sub-folders, go into one test program, test_<subsystem>: each sub-folder would
# otherwise link the same libraries again, and links are a large share of a clean build.
# NAME stays a target of its own (an object library, or the program itself when NAME is
# test_<subsystem>), so that a folder's target_compile_definitions and add_dependencies
# on NAME keep applying to its sources only. Cases of another kind (GUI or not) than the
# subsystem's program get a program of their own, NAME.
# Each case is registered with CTest, so that `ctest -R Name` runs one case and a failure
# names it. With DV_TEST_BY_SUITE=1 in CTest's environment (`make test`, CI) each test suite is
# one CTest test instead: a process per case costs most of a second of start-up (libraries,
# database engine), more than most cases' own work. GUI tests run on Qt's offscreen platform so that nothing needs a display. The
# template databases are made by the build (tests/support), so that a case run alone only
# copies a file. A program's cases get the longest TIMEOUT of the parts it holds.
include(GoogleTest)

set(DV_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests)
get_filename_component(DV_TESTS_DIR ${DV_TESTS_DIR} ABSOLUTE)

function(dv_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(T_GUI)
        set(kind GUI)
    else()
        set(kind PLAIN)
    endif()

    # tests/<subsystem>/... -> test_<subsystem>, run from tests/<subsystem>
    file(RELATIVE_PATH rel ${DV_TESTS_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" subsystem "${rel}")
    set(program test_${subsystem})
    set(program_dir ${DV_TESTS_DIR}/${subsystem})
    if(rel STREQUAL "" OR rel MATCHES "^\\.\\.")
        set(program ${name})
        set(program_dir ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    if(TARGET ${program})
        get_target_property(program_kind ${program} DV_TEST_KIND)
        if(NOT program_kind STREQUAL kind)
            if(name STREQUAL program)
                message(FATAL_ERROR "${name}: its cases are not of the kind (GUI or not) of the others of tests/${subsystem}")
            endif()
            set(program ${name})
            set(program_dir ${CMAKE_CURRENT_SOURCE_DIR})
        endif()
    endif()
    if(NOT TARGET ${program})
        _dv_test_program(${program} ${kind} ${program_dir})
    endif()

    if(name STREQUAL program)
        target_sources(${program} PRIVATE ${T_SOURCES})
        target_link_libraries(${program} PRIVATE ${T_LIBS})
    else()
        add_library(${name} OBJECT ${T_SOURCES})
        target_compile_options(${name} PRIVATE ${DV_TEST_COMPILE_OPTIONS})
        _dv_test_unity(${name})
        target_link_libraries(${name} PUBLIC dv_test_support ${T_LIBS})
        target_link_libraries(${program} PRIVATE ${name})
    endif()

    get_target_property(timeout ${program} DV_TEST_TIMEOUT)
    if(T_TIMEOUT GREATER timeout)
        set_target_properties(${program} PROPERTIES DV_TEST_TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()

function(_dv_test_program program kind dir)
    add_executable(${program})
    set_target_properties(${program} PROPERTIES DV_TEST_KIND ${kind} DV_TEST_TIMEOUT 0)
    target_compile_options(${program} PRIVATE ${DV_TEST_COMPILE_OPTIONS})
    _dv_test_unity(${program})
    target_link_libraries(${program} PRIVATE dv_test_support)
    if(kind STREQUAL "GUI")
        target_link_libraries(${program} PRIVATE dv_test_gui_main)
    else()
        target_link_libraries(${program} PRIVATE dv_test_main)
    endif()
    add_dependencies(${program} dv_test_templates)
    # Registered when the subsystem's folder is done, once every part has joined.
    # (A deferred call's arguments are read when it runs: the name is written in now.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${dir}]] CALL _dv_discover_tests [[${program}]])")
endfunction()

function(_dv_test_unity target)
    if(DV_UNITY)
        # A fixture in an anonymous namespace is meant to stay in its file; in a batch the
        # compiler warns that the cases' classes use it.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

function(_dv_discover_tests program)
    get_target_property(timeout ${program} DV_TEST_TIMEOUT)
    dv_register_tests(${program} ${timeout} "QT_QPA_PLATFORM=offscreen")
endfunction()

# dv_register_tests(PROGRAM TIMEOUT [ENV...]): a GoogleTest program's cases with CTest, run from
# the current binary folder. Listed when CTest runs, not when the build does: the listing needs
# the templates and the offscreen platform, and a build should not run test programs.
function(dv_register_tests program timeout)
    set(env ${ARGN} "DV_SOURCE_ROOT=${DV_SOURCE_ROOT}" "DV_TEMPLATE_DIR=${DV_TEMPLATE_DIR}")
    gtest_discover_tests(${program}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${env}")
    # CTest reads the per-case list only when the suites are not asked for.
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK includes case_file)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_ctest.cmake)
    file(GENERATE OUTPUT ${file} CONTENT
"if(\"\$ENV{DV_TEST_BY_SUITE}\" STREQUAL \"\" OR \"\$ENV{DV_TEST_BY_SUITE}\" STREQUAL \"0\")
    include([==[${case_file}]==])
else()
    include([==[${DV_SOURCE_ROOT}/cmake/DvTestSuites.cmake]==])
    dv_register_suites([==[$<TARGET_FILE:${program}>]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${timeout} [==[${env}]==])
endif()
")
    list(APPEND includes ${file})
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

# dv_web_page_cases(CASE ...)
# Cases that show a web page. QtWebEngine deletes some objects of its own through a pointer of
# another size, which AddressSanitizer reports as new-delete-type-mismatch inside
# libQt6WebEngineCore and stops on. For these cases alone that one check is off; every other
# check of `make sanitize` stays on. The properties are set once the folder's cases are listed
# (the listing of a test program is deferred to the end of its folder).
function(dv_web_page_cases)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/web_page_cases.cmake)
    set(text "")
    foreach(case IN LISTS ARGN)
        # Run by suite, the case's whole suite gets the setting.
        string(REGEX REPLACE "^([^.]+)\\..*" "\\1.*" suite "${case}")
        string(APPEND text "if(\"\$ENV{DV_TEST_BY_SUITE}\" STREQUAL \"\" OR \"\$ENV{DV_TEST_BY_SUITE}\" STREQUAL \"0\")\n"
                           "    set(name [=[${case}]=])\nelse()\n    set(name [=[${suite}]=])\nendif()\n"
                           "set_tests_properties(\${name} PROPERTIES ENVIRONMENT_MODIFICATION "
                           "[=[ASAN_OPTIONS=string_append::new_delete_type_mismatch=0]=])\n")
    endforeach()
    file(WRITE ${file} "${text}")
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${file}]])")
endfunction()
