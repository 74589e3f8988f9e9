# Runs doxygen over the public headers and fails on any warning, among them
# every public class and function without a description.
#
# cmake -DDOXYGEN=... -DDOXYFILE=... -DOUTPUT=... -P check_docs.cmake
if(NOT DOXYGEN)
    message(FATAL_ERROR "doxygen is not installed (scripts/setup-deps installs it)")
endif()
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "doxygen failed (${rc}):\n${out}\n${err}")
endif()
file(READ "${OUTPUT}/warnings.log" warnings)
if(NOT EXISTS "${OUTPUT}/html/index.html")
    message(FATAL_ERROR "doxygen wrote no index.html")
endif()
if(NOT warnings STREQUAL "")
    message(FATAL_ERROR "doxygen warns:\n${warnings}")
endif()
file(REMOVE_RECURSE "${OUTPUT}")
message(STATUS "the API reference builds without a warning")
