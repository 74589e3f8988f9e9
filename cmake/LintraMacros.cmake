# lintra_add_headers(TARGET <target> MODULE <Lintra|LintraHost> HEADERS <public headers...>)
#
# Public headers stay in their source folders. For each one a forwarding header
# is written to <build>/include/<MODULE>/, so that code inside and outside the
# tree includes <MODULE/name.h>; the real header is installed there.
function(lintra_add_headers)
    cmake_parse_arguments(ARG "" "TARGET;MODULE" "HEADERS" ${ARGN})
    foreach(header ${ARG_HEADERS})
        get_filename_component(abs "${header}" ABSOLUTE)
        get_filename_component(name "${header}" NAME)
        set(fwd "${PROJECT_BINARY_DIR}/include/${ARG_MODULE}/${name}")
        set(content "#include \"${abs}\"\n")
        if(EXISTS "${fwd}")
            file(READ "${fwd}" old)
        else()
            set(old "")
        endif()
        if(NOT old STREQUAL content)
            file(WRITE "${fwd}" "${content}")
        endif()
        install(FILES "${abs}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${ARG_MODULE}" COMPONENT dev)
        # For the API reference.
        set_property(GLOBAL APPEND PROPERTY LINTRA_PUBLIC_HEADERS "${ARG_MODULE}/${name}=${abs}")
    endforeach()
    target_sources(${ARG_TARGET} PRIVATE ${ARG_HEADERS})
endfunction()

# lintra_add_subdirectories([<name>...])
#
# Adds each named subfolder (all subfolders, in name order, when none is
# named) that has a CMakeLists.txt. The glob makes the build re-run CMake
# when a folder gains or loses its CMakeLists.txt, so a new area is picked up
# by an existing build tree.
function(lintra_add_subdirectories)
    file(GLOB lists CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
        "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    set(dirs ${ARGN})
    if(NOT dirs)
        foreach(list ${lists})
            get_filename_component(dir "${list}" DIRECTORY)
            list(APPEND dirs "${dir}")
        endforeach()
        list(SORT dirs)
    endif()
    foreach(dir ${dirs})
        if("${dir}/CMakeLists.txt" IN_LIST lists)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
