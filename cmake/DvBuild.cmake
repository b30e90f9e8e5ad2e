# How every target of the project is compiled and linked, for the time of a clean build
# (README, "Build time"). Included before any target is made, so that every library and
# program, including those added later, gets these settings without a line of its own.

# The fastest linker that g++ can use here: mold, else lld, else the default one.
include(CheckLinkerFlag)
set(DV_LINKER "auto" CACHE STRING "Linker passed to -fuse-ld= (mold, lld, gold, bfd), or auto")
if(DV_LINKER STREQUAL "auto")
    set(dv_linkers mold lld)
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
# code under test keeps the build type's optimisation, as it ships.
set(DV_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
