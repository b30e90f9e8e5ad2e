# The check that sources compiled in one batch (cmake/DvBuild.cmake, DV_UNITY) keep their local
# names apart: at the end of the configuration the sources of every batched target are written
# to a list, and the test `unity_clashes` (scripts/unity_clashes.py) reads them all. Two files of
# one target that keep a name of the same spelling to themselves (an anonymous namespace,
# `static`) would meet in a batch: the same name twice does not compile, and two functions of
# one name become an overload set that can quietly take each other's calls.
function(_dv_unity_collect dir)
    dv_targets_below(${dir} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(unity ${target} UNITY_BUILD)
        if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        dv_target_files(${target} "\\.cpp$" files)
        list(LENGTH files count)
        if(count GREATER 1)
            list(JOIN files "\n" text)
            set(list ${CMAKE_BINARY_DIR}/unity-sources/${target}.txt)
            file(CONFIGURE OUTPUT ${list} CONTENT "${text}\n")
            set_property(GLOBAL APPEND PROPERTY DV_UNITY_LISTS ${list})
        endif()
    endforeach()
endfunction()

function(_dv_unity_check)
    _dv_unity_collect(${CMAKE_SOURCE_DIR})
    get_property(lists GLOBAL PROPERTY DV_UNITY_LISTS)
    add_test(NAME unity_clashes COMMAND ${DV_PYTHON3} ${DV_SOURCE_ROOT}/scripts/unity_clashes.py ${lists})
    set(sample ${DV_SOURCE_ROOT}/tests/support/unity-clash)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/unity-sources/sample.list
         CONTENT "${sample}/first.txt\n${sample}/second.txt\n")
    add_test(NAME unity_clashes_sample COMMAND ${DV_PYTHON3} ${DV_SOURCE_ROOT}/scripts/unity_clashes.py
             --expect=caption,kShared,tally,typeText ${CMAKE_BINARY_DIR}/unity-sources/sample.list)
endfunction()

if(DV_UNITY)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _dv_unity_check)
endif()
