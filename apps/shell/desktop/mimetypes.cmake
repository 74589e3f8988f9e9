# Writes the desktop file's template with the MIME types of the sample parts.
#
# cmake -DTEMPLATE=... -DOUTPUT=... "-DMETADATA=a.json;b.json" -P mimetypes.cmake
set(types)
foreach(file ${METADATA})
    file(READ "${file}" json)
    string(JSON count ERROR_VARIABLE error LENGTH "${json}" Plugin MimeTypes)
    if(error)
        message(FATAL_ERROR "${file}: no Plugin.MimeTypes: ${error}")
    endif()
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON type GET "${json}" Plugin MimeTypes ${i})
            list(APPEND types "${type}")
        endforeach()
    endif()
endforeach()
list(REMOVE_DUPLICATES types)
list(SORT types)
# The list's own separator is the desktop file's.
set(MIME_TYPES "${types};")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
