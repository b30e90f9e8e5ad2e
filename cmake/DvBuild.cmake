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
