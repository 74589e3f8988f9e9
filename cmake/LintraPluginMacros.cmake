# lintra_add_plugin(<target> SOURCES <files...> [NAMESPACE <ns>] [OUTPUT_DIRECTORY <dir>]
#                   [LIBS <targets...>] [INSTALL])
#
# Builds a Qt plugin (a module without the "lib" prefix) into
# <OUTPUT_DIRECTORY>/<NAMESPACE>/ (default: the build tree's plugin folder and
# LINTRA_PLUGIN_NAMESPACE), so that PluginMetaData::findPlugins() finds it there. With
# INSTALL it is installed into the same namespace below the plugin folder.
function(lintra_add_plugin target)
    cmake_parse_arguments(ARG "INSTALL" "NAMESPACE;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_NAMESPACE)
        set(ARG_NAMESPACE "${LINTRA_PLUGIN_NAMESPACE}")
    endif()
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY "${LINTRA_BUILD_PLUGIN_DIR}")
    endif()
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}/${ARG_NAMESPACE}")
    set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_MACRO_NAMES LINTRA_PLUGIN_FACTORY_WITH_JSON)
    if(ARG_INSTALL)
        install(TARGETS ${target} LIBRARY DESTINATION "${LINTRA_PLUGIN_INSTALL_DIR}/${ARG_NAMESPACE}")
    endif()
endfunction()

# lintra_add_json_part(<target> JSON <file> [NAMESPACE <ns>] [OUTPUT_DIRECTORY <dir>])
#
# A part plugin with nothing but its metadata: its factory creates a bare
# Lintra::Part that keeps the arguments it was given in the property
# "lintraArgs". For tests and benchmarks of part discovery.
function(lintra_add_json_part target)
    cmake_parse_arguments(ARG "" "JSON;NAMESPACE;OUTPUT_DIRECTORY" "" ${ARGN})
    get_filename_component(LINTRA_PART_JSON "${ARG_JSON}" ABSOLUTE)
    string(MAKE_C_IDENTIFIER "${target}" LINTRA_PART_CLASS)
    set(LINTRA_PART_SOURCE_NAME "${target}_part")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${LINTRA_PART_SOURCE_NAME}.cpp")
    configure_file("${LINTRA_PLUGIN_MACROS_DIR}/lintrajsonpart.cpp.in" "${source}" @ONLY)
    set(pass "")
    foreach(key NAMESPACE OUTPUT_DIRECTORY)
        if(ARG_${key})
            list(APPEND pass ${key} "${ARG_${key}}")
        endif()
    endforeach()
    lintra_add_plugin(${target} SOURCES "${source}" LIBS lintra ${pass})
endfunction()

set(LINTRA_PLUGIN_MACROS_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
