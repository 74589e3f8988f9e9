# Debian packages with `cpack -G DEB`, one per install component:
#
#   liblintra0     runtime: the libraries, the catalogs, the sample parts
#   liblintra-dev  dev: headers, CMake and pkg-config files, Lintra::Test
#                  and lintra-parttest
#   lintra-tools   tools: lintra-shell and lintra-parts
#
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for packages that follow Debian's
# layout (multiarch library folder). The dependencies on Debian's libraries
# come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
# The summary CPack puts before every description; each package's own first
# line below is its synopsis instead.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_NAME lintra)
set(CPACK_PACKAGE_VENDOR "Lintra")
set(CPACK_PACKAGE_CONTACT "Lintra developers <lintra@localhost>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, which the other packages link, are resolved by the
# dependencies below rather than by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}")
# The shlibs files are written here: CPack's own would warn about every part
# plugin, which as a loadable module has no SONAME.
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/shlibs.in" "${PROJECT_BINARY_DIR}/debian/runtime/shlibs" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/shlibs-dev.in" "${PROJECT_BINARY_DIR}/debian/dev/shlibs" @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian/runtime/shlibs")
set(CPACK_DEBIAN_DEV_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian/dev/shlibs")
set(lintra_exact "liblintra0 (= ${PROJECT_VERSION}-1)")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblintra0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The offscreen and X11 platform plugins of Qt.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The image viewer reads SVG, WebP, TIFF and others through Qt's image plugins.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, libqt6svg6")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Embeddable document parts for Qt 6 applications - libraries
Shells embed parts that show and edit documents. This package has the
libraries liblintra, liblintrahost and liblintrahostcore, their translations and four sample
parts: a text editor, an image viewer, a Markdown viewer and a folder view.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME liblintra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${lintra_exact}, qt6-base-dev")
# The conformance kit serves documents over HTTP through nginx.
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "nginx-light, openssl, pkg-config")
set(CPACK_DEBIAN_DEV_DESCRIPTION "Embeddable document parts for Qt 6 applications - development files
Headers, the CMake package (find_package(Lintra)) and pkg-config files, and
the conformance kit Lintra::Test with lintra-parttest, which checks that a
part keeps the contracts shells rely on.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME lintra-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${lintra_exact}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Embeddable document parts for Qt 6 applications - programs
lintra-shell, an example shell that opens documents with the installed
parts, and lintra-parts, which lists the parts for a MIME type or a file.")

# Every package has its copyright file, where Debian looks for it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    foreach(component runtime dev tools)
        string(TOUPPER "${component}" upper)
        install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}" COMPONENT ${component})
    endforeach()
endif()

include(CPack)
