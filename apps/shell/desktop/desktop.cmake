# What the desktop needs of lintra-shell: the desktop file (with the MIME
# types of the sample parts), the icon, the AppStream metainfo and the man
# page, translated from the catalog's po files.
set(desktop_src "${CMAKE_CURRENT_LIST_DIR}")
set(desktop_out "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}")

# The metadata of the sample parts; the image viewer's lists what Qt reads here.
file(GLOB part_metadata CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/parts/*/*.json")
list(APPEND part_metadata "${PROJECT_BINARY_DIR}/parts/imageviewer/imageviewer.json")

set(desktop_file "${desktop_out}/applications/lintra-shell.desktop")
add_custom_command(OUTPUT "${desktop_file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${desktop_out}/applications"
    COMMAND ${CMAKE_COMMAND} "-DTEMPLATE=${desktop_src}/lintra-shell.desktop.in"
        "-DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/lintra-shell.desktop.in"
        "-DMETADATA=${part_metadata}" -P "${desktop_src}/mimetypes.cmake"
    COMMAND "${LINTRA_MSGFMT}" --desktop "--template=${CMAKE_CURRENT_BINARY_DIR}/lintra-shell.desktop.in"
        -d "${PROJECT_SOURCE_DIR}/po" -o "${desktop_file}"
    DEPENDS "${desktop_src}/lintra-shell.desktop.in" "${desktop_src}/mimetypes.cmake" ${part_metadata}
        ${LINTRA_PO_FILES}
    COMMENT "Writing lintra-shell.desktop"
    VERBATIM)

set(metainfo_file "${desktop_out}/metainfo/org.lintra.shell.metainfo.xml")
add_custom_command(OUTPUT "${metainfo_file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${desktop_out}/metainfo"
    COMMAND "${LINTRA_MSGFMT}" --xml "--template=${desktop_src}/org.lintra.shell.metainfo.xml"
        -d "${PROJECT_SOURCE_DIR}/po" -o "${metainfo_file}"
    DEPENDS "${desktop_src}/org.lintra.shell.metainfo.xml" ${LINTRA_PO_FILES}
    COMMENT "Writing org.lintra.shell.metainfo.xml"
    VERBATIM)

add_custom_target(lintra-shell-desktop ALL DEPENDS "${desktop_file}" "${metainfo_file}")
add_dependencies(lintra-shell-desktop imageviewer)

install(FILES "${desktop_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${metainfo_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${desktop_src}/lintra-shell.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${desktop_src}/lintra-shell.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# For the test that validates them.
set(LINTRA_DESKTOP_FILE "${desktop_file}" PARENT_SCOPE)
set(LINTRA_METAINFO_FILE "${metainfo_file}" PARENT_SCOPE)
