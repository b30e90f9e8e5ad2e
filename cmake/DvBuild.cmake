# How every target of the project is compiled and linked, for the time of a clean build
# (README, "Build time"). Included before any target is made, so that every library and
# program, including those added later, gets these settings without a line of its own.

# A fast linker that g++ can use here: lld, else mold, else the default one. lld comes first:
# mold 1.10 can start a program's read-only-after-relocation range on a page that no segment
# maps, when the program has thread-local data, and the loader then refuses to start it
# ("cannot apply additional memory protection after relocation"), depending on the layout.
include(CheckLinkerFlag)
set(DV_LINKER "auto" CACHE STRING "Linker passed to -fuse-ld= (mold, lld, gold, bfd), or auto")
if(DV_LINKER STREQUAL "auto")
    set(dv_linkers lld mold)
else()
    set(dv_linkers ${DV_LINKER})
endif()
foreach(linker IN LISTS dv_linkers)
    check_linker_flag(CXX "-fuse-ld=${linker}" DV_HAVE_LINKER_${linker})
    if(DV_HAVE_LINKER_${linker})
        add_link_options(-fuse-ld=${linker})
        message(STATUS "Linker: ${linker}")
        break()
    endif()
endforeach()

# Debug information stays beside each object (.dwo) instead of going through every link;
# the error log's call stacks still name functions, files and lines (ErrorLogTest).
option(DV_SPLIT_DWARF "Split debug information into .dwo files" ON)
if(DV_SPLIT_DWARF)
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()

# Test programs: their own sources are compiled for debugging rather than speed (-Og); the
# code under test keeps the build type's optimisation, as it ships. Their debug information is
# line tables only (-g1): call stacks still name the test's functions, files and lines, and test
# sources compile about a quarter faster (a Debug build keeps everything for the debugger).
set(DV_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-Og> $<$<CONFIG:RelWithDebInfo>:-g1>)

# Sources are compiled in batches (unity builds): most of a source's compile is parsing the same
# Qt and standard headers, so a batch of eight costs about half of its files compiled one by one.
# The files of a batch share one translation unit; the test `unity_clashes` keeps two files'
# local names from meeting there (cmake/DvUnity.cmake). -DDV_UNITY=OFF compiles each file on
# its own.
option(DV_UNITY "Compile sources in batches" ON)
set(DV_UNITY_BATCH 8 CACHE STRING "Sources per batch when DV_UNITY is on")
if(DV_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${DV_UNITY_BATCH})
endif()

# The library of one sub-folder of a subsystem: dv_<subsystem>_<folder> from the folder's .cpp
# files (and EXTRA sources), linking LINKS publicly.
function(dv_folder_library subsystem folder)
    cmake_parse_arguments(L "" "" "LINKS;EXTRA" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    add_library(dv_${subsystem}_${folder} STATIC ${sources} ${L_EXTRA})
    target_include_directories(dv_${subsystem}_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(dv_${subsystem}_${folder} PUBLIC ${L_LINKS})
endfunction()

# Every target made so far in a folder and the folders below it, each folder's own first.
function(dv_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        dv_targets_below(${sub} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A target's sources whose names match a pattern, as absolute paths; generated files and
# generator expressions left out.
function(dv_target_files target pattern out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<" OR NOT source MATCHES "${pattern}")
            continue()
        endif()
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
        string(FIND "${source}" "${CMAKE_BINARY_DIR}/" generated)
        if(NOT generated EQUAL 0)
            list(APPEND files ${source})
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
