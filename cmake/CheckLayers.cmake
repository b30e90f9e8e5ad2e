# cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
#
# Fails when a file of src/ includes a header of a folder above its own. Each folder may
# include its own headers and those of the folders listed for it; a sub-folder not listed
# falls under its nearest listed parent.
set(DV_LAYERS
    "platform:platform"
    "firebird:firebird,platform"
    "core/base:core/base,firebird,platform"
    "core/data:core/data,core/base,firebird,platform"
    "core/fieldtexts:core/fieldtexts,core/data,core/base,firebird,platform"
    "core/ui:core/ui,core/fieldtexts,core/data,core/base,firebird,platform"
    "framework:framework,core,firebird,platform"
    "settings:settings,framework,core,firebird,platform"
    "editing:editing,framework,core,firebird,platform"
    "editing/base:editing/base,framework,core,firebird,platform"
    "editing/details:editing/details,editing/base,framework,core,firebird,platform"
    "editing/contacts:editing/contacts,editing/details,editing/base,framework,core,firebird,platform"
    "editing/frames:editing/frames,editing/details,editing/base,framework,core,firebird,platform"
    "editing/estate:editing/estate,editing/frames,editing/contacts,editing/details,editing/base,framework,core,firebird,platform"
    "editing/commerce:editing/commerce,editing/estate,editing/frames,editing/contacts,editing/details,editing/base,framework,core,firebird,platform"
    "editing/phones:editing/phones,editing/base,framework,core,firebird,platform"
    "matching:matching,editing,framework,core,firebird,platform"
    "sync:sync,matching,editing,framework,core,firebird,platform"
    "cards:cards,editing,framework,core,firebird,platform"
    "cards/maps:cards/maps,editing,framework,core,firebird,platform"
    "cards/maps/browser:cards/maps/browser"
    "exchange:exchange,editing,framework,core,firebird,platform"
    "updater:updater,core/base,firebird,platform"
    "app:app,sync,cards,exchange,matching,editing,settings,framework,core,firebird,platform")

set(keys "")
foreach(entry IN LISTS DV_LAYERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 key)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
    list(APPEND keys ${key})
    set(ALLOWED_${key} ${allowed})
endforeach()

# The listed folder that holds a path (relative to src/), or "" when none does.
function(layer_of path out)
    set(best "")
    foreach(key IN LISTS keys)
        string(LENGTH "${key}" klen)
        string(LENGTH "${best}" blen)
        if((path STREQUAL key OR path MATCHES "^${key}/") AND klen GREATER blen)
            set(best "${key}")
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Whether a layer may use another: listed itself or under a listed folder.
function(may_use from to out)
    set(ok FALSE)
    foreach(a IN LISTS ALLOWED_${from})
        if(to STREQUAL a OR to MATCHES "^${a}/")
            set(ok TRUE)
        endif()
    endforeach()
    set(${out} ${ok} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(errors 0)
foreach(file IN LISTS files)
    get_filename_component(dir "${file}" DIRECTORY)
    layer_of("${dir}" from)
    if(from STREQUAL "")
        message(SEND_ERROR "${file}: its folder has no place in the layers of cmake/CheckLayers.cmake")
        math(EXPR errors "${errors} + 1")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
        if(EXISTS "${SOURCE_DIR}/${dir}/${inc}")
            get_filename_component(target "${SOURCE_DIR}/${dir}/${inc}" ABSOLUTE)
            file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
        else()
            set(target "${inc}")
        endif()
        if(NOT EXISTS "${SOURCE_DIR}/${target}")
            continue() # not a header of the program (a generated or system one)
        endif()
        get_filename_component(tdir "${target}" DIRECTORY)
        layer_of("${tdir}" to)
        may_use("${from}" "${to}" ok)
        if(NOT ok)
            message(SEND_ERROR "${file} includes ${inc}: ${from} may not use ${to}")
            math(EXPR errors "${errors} + 1")
        endif()
    endforeach()
endforeach()
if(errors GREATER 0)
    message(FATAL_ERROR "${errors} include(s) against the direction of the layers")
endif()
list(LENGTH files count)
message(STATUS "Layers: ${count} files, every include in its direction")
