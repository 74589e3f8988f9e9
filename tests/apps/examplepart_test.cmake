# Installs the build tree into a fresh prefix, builds docs/example-part
# against that prefix alone, installs the part into it, and checks that the
# installed lintra-parts lists it and the installed lintra-shell opens a
# document with it, and that the installed lintra-parttest passes it.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DEXAMPLE_DIR=... -DGENERATOR=... -DCXX=...
#       -DLIBDIR=... -DPLUGINDIR=... [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...] -P examplepart_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../common/installprefix.cmake")
lintra_require(examplepart_test.cmake BUILD_DIR WORK_DIR EXAMPLE_DIR GENERATOR CXX LIBDIR PLUGINDIR)

lintra_install_fresh_prefix("${BUILD_DIR}" "${WORK_DIR}")

run("${CMAKE_COMMAND}" -S "${EXAMPLE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_INSTALL_PREFIX=${prefix}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_MODULE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --parallel 4)
run("${CMAKE_COMMAND}" --install "${WORK_DIR}/build")
set(plugin "${prefix}/${PLUGINDIR}/zel6/parts/hexviewer.so")
if(NOT EXISTS "${plugin}")
    message(FATAL_ERROR "the example part was not installed as ${plugin}")
endif()

# The installed programs, with the installed plugin folder only.
set(env "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "QT_PLUGIN_PATH=${prefix}/${PLUGINDIR}"
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "XDG_CONFIG_HOME=${WORK_DIR}/config" "XDG_CACHE_HOME=${WORK_DIR}/cache")
run(${env} "${prefix}/bin/lintra-parts" --mime application/octet-stream)
expect("${output}" "hexviewer")

string(ASCII 1 2 3 254 255 7 binary)
file(WRITE "${WORK_DIR}/bytes.bin" "${binary} bytes")
run(${env} "${prefix}/bin/lintra-shell" --size 640x480 --screenshot "${WORK_DIR}/shot.png" "${WORK_DIR}/bytes.bin")
string(FIND "${errors}" "bytes.bin" complained)
if(NOT complained LESS 0 OR NOT EXISTS "${WORK_DIR}/shot.png")
    message(FATAL_ERROR "lintra-shell did not open the document with the example part:\n${errors}")
endif()

# The installed conformance kit passes the example part.
run(${env} "${prefix}/bin/lintra-parttest" hexviewer "${WORK_DIR}/bytes.bin")
message(STATUS "lintra-parttest:\n${output}")
string(REGEX MATCH "(^|\n)[0-9]+ passed, 0 failed\n" summary "${output}")
if(NOT summary)
    message(FATAL_ERROR "lintra-parttest did not pass the example part:\n${output}")
endif()
message(STATUS "the example part builds, installs, is listed, opens a document and passes lintra-parttest")
file(REMOVE_RECURSE "${WORK_DIR}")
