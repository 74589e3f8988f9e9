# Installs the build tree into a fresh prefix and checks what the desktop
# reads of lintra-shell there: the desktop file, the AppStream metainfo, the
# icon and the manual pages, each with the desktop's own tools.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DDESKTOP_FILE_VALIDATE=... -DUPDATE_DESKTOP_DATABASE=...
#       -DAPPSTREAMCLI=... -DGIO=... -DGROFF=... -DMAN=... -P desktop_files_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../common/installprefix.cmake")
lintra_require(desktop_files_test.cmake BUILD_DIR WORK_DIR DESKTOP_FILE_VALIDATE UPDATE_DESKTOP_DATABASE APPSTREAMCLI GIO
    GROFF MAN)

lintra_install_fresh_prefix("${BUILD_DIR}" "${WORK_DIR}")
set(share "${prefix}/share")
foreach(file applications/lintra-shell.desktop metainfo/org.lintra.shell.metainfo.xml
        icons/hicolor/scalable/apps/lintra-shell.svg
        man/man1/lintra-shell.1 man/man1/lintra-parts.1 man/man1/lintra-parttest.1)
    if(NOT EXISTS "${share}/${file}")
        message(FATAL_ERROR "not installed: share/${file}")
    endif()
endforeach()

run("${DESKTOP_FILE_VALIDATE}" "${share}/applications/lintra-shell.desktop")
if(NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
endif()
run("${APPSTREAMCLI}" validate --no-net "${share}/metainfo/org.lintra.shell.metainfo.xml")

# The translations come from the catalog.
file(READ "${share}/applications/lintra-shell.desktop" desktop)
expect("${desktop}" "Name[de]=Lintra-Shell\n")
expect("${desktop}" "Comment[de]=")
file(READ "${share}/metainfo/org.lintra.shell.metainfo.xml" metainfo)
expect("${metainfo}" "<summary xml:lang=\"de\">")

# GLib finds the shell among the handlers of every type a sample part shows,
# once the cache is made as a package's installation makes it (and with the
# program on the PATH, which its TryExec asks for).
run("${UPDATE_DESKTOP_DATABASE}" "${share}/applications")
foreach(type text/plain text/markdown image/png inode/directory)
    run("${CMAKE_COMMAND}" -E env "PATH=${prefix}/bin:$ENV{PATH}" "XDG_DATA_DIRS=${share}"
        "XDG_DATA_HOME=${WORK_DIR}/nothing" "XDG_CONFIG_HOME=${WORK_DIR}/nothing" "${GIO}" mime "${type}")
    expect("${output}" "lintra-shell.desktop")
endforeach()

# The manual pages render without a warning.
foreach(page lintra-shell lintra-parts lintra-parttest)
    run("${GROFF}" -man -ww -z -Tutf8 "${share}/man/man1/${page}.1")
    if(NOT errors STREQUAL "")
        message(FATAL_ERROR "${page}.1:\n${errors}")
    endif()
    run("${CMAKE_COMMAND}" -E env MANWIDTH=80 "${MAN}" -l "${share}/man/man1/${page}.1")
    expect("${output}" "SYNOPSIS")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
