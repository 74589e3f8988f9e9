# Helpers of the script tests that install the build tree into a fresh prefix
# and use it from outside. Include after setting the variables the script needs.

# lintra_require(<script name> <variable>...): each variable must be given with -D.
function(lintra_require script)
    foreach(var ${ARGN})
        if(NOT DEFINED ${var})
            message(FATAL_ERROR "${script}: ${var} is not set")
        endif()
    endforeach()
endfunction()

# run(<command>...): runs the command and stops the test when it fails. Sets
# `output` to what it wrote to both streams and `errors` to its standard error.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
    endif()
    set(output "${out}${err}" PARENT_SCOPE)
    set(errors "${err}" PARENT_SCOPE)
endfunction()

# expect(<text> <what>): <what> must occur in <text>.
function(expect text what)
    string(FIND "${text}" "${what}" at)
    if(at LESS 0)
        message(FATAL_ERROR "expected \"${what}\" in:\n${text}")
    endif()
endfunction()

# lintra_install_fresh_prefix(<build dir> <work dir>): empties the work folder
# and installs the build tree into <work dir>/prefix; sets `prefix`.
function(lintra_install_fresh_prefix build work)
    file(REMOVE_RECURSE "${work}")
    set(prefix "${work}/prefix")
    run("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
    set(prefix "${prefix}" PARENT_SCOPE)
endfunction()
