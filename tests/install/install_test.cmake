# Installs the build tree into a fresh prefix, checks what was installed and
# the libraries' exported symbols, then configures, builds and runs the
# project in consumer/ against that prefix only, with CMake and with the
# flags of pkg-config.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DGENERATOR=...
#       -DCXX=... [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...] -DNM=... -P install_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../common/installprefix.cmake")
lintra_require(install_test.cmake BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR CXX NM LIBDIR)

lintra_install_fresh_prefix("${BUILD_DIR}" "${WORK_DIR}")

# What the package holds.
foreach(file
        include/Lintra/lintra_export.h include/Lintra/part.h include/Lintra/partbase.h
        include/Lintra/openurlarguments.h include/LintraHost/lintrahost_export.h
        include/LintraHost/guiclient.h include/LintraHost/sharedconfig.h include/LintraHost/configgroup.h
        include/LintraHost/configbase.h include/LintraHost/localizedstring.h
        include/LintraHost/pluginmetadata.h
        ${LIBDIR}/liblintra.so.0 ${LIBDIR}/liblintrahost.so.0 ${LIBDIR}/liblintrahostcore.so.0 ${LIBDIR}/cmake/Lintra/LintraConfig.cmake
        share/locale/de/LC_MESSAGES/lintra6.mo)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(GLOB_RECURSE private_headers RELATIVE "${prefix}" "${prefix}/include/*_p.h")
if(private_headers)
    message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

# Exported symbols: the public classes, no private records.
foreach(lib lintra lintrahost lintrahostcore)
    run("${NM}" -DC --defined-only "${prefix}/${LIBDIR}/lib${lib}.so.0")
    set(symbols_${lib} "${output}")
    # Qt's own namespace QtPrivate shows up in template instances that moc
    # code makes for signal arguments (container converters); it is no record of ours.
    string(REPLACE "QtPrivate::" "" ours "${output}")
    string(REGEX MATCHALL "[^\n]*[A-Za-z0-9_]Private[^\n]*" leaked "${ours}")
    if(leaked)
        string(REPLACE ";" "\n" leaked "${leaked}")
        message(FATAL_ERROR "lib${lib} exports private-record symbols:\n${leaked}")
    endif()
endforeach()
expect("${symbols_lintra}" "Lintra::Part::Part(QObject*, PluginMetaData const&)")
expect("${symbols_lintra}" "Lintra::PartBase::")
expect("${symbols_lintra}" "Lintra::OpenUrlArguments::")
expect("${symbols_lintrahostcore}" "SharedConfig::openConfig(")
expect("${symbols_lintrahostcore}" "ConfigGroup::readXdgListEntry(")
expect("${symbols_lintrahostcore}" "LocalizedString::toString()")
expect("${symbols_lintrahost}" "GuiClient::")

# An outside project, finding nothing but the prefix.
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DLINTRA_TEST_PREFIX=${prefix}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --parallel 4)
run("${CMAKE_COMMAND}" -E env --unset=LINTRA_LOCALEDIR --unset=LD_LIBRARY_PATH
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANGUAGE=de "${WORK_DIR}/build/consumer")
message(STATUS "consumer output:\n${output}")
expect("${output}" "library: ${prefix}/${LIBDIR}/liblintra.so.0")
expect("${output}" "class: DemoPart\n")
expect("${output}" "inherits: Lintra::Part\n")
expect("${output}" "widget: a label\n")
expect("${output}" "widget deleted with the part: yes\n")
expect("${output}" "translation: Unbenannt\n")
expect("${output}" "settings: a;b|c\n")

# The same program built with nothing but pkg-config's flags.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
foreach(file ${LIBDIR}/pkgconfig/lintra.pc ${LIBDIR}/pkgconfig/lintrahost.pc ${LIBDIR}/pkgconfig/lintrahostcore.pc)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
set(pc "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" "${PKG_CONFIG}")
run(${pc} --cflags --libs lintra)
string(STRIP "${output}" pc_flags)
expect("${pc_flags}" "-llintra")
expect("${pc_flags}" "-llintrahost")
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run(${pc} --variable=libdir lintra)
string(STRIP "${output}" pc_libdir)
get_filename_component(pc_libdir "${pc_libdir}" REALPATH)
get_filename_component(real_libdir "${prefix}/${LIBDIR}" REALPATH)
if(NOT pc_libdir STREQUAL real_libdir)
    message(FATAL_ERROR "lintra.pc names the library folder ${pc_libdir}, not ${real_libdir}")
endif()
run(${pc} --variable=libexecdir Qt6Core)
string(STRIP "${output}" qt_libexec)
file(MAKE_DIRECTORY "${WORK_DIR}/pc")
run("${qt_libexec}/moc" "${CONSUMER_DIR}/main.cpp" -o "${WORK_DIR}/pc/main.moc")
separate_arguments(pc_cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(pc_linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
run("${CXX}" -std=c++17 -fPIC ${pc_cxx_flags} "-I${WORK_DIR}/pc" "${CONSUMER_DIR}/main.cpp"
    -o "${WORK_DIR}/pc/consumer" ${pc_flags} "-Wl,-rpath,${pc_libdir}" -ldl ${pc_linker_flags})
run("${CMAKE_COMMAND}" -E env --unset=LINTRA_LOCALEDIR --unset=LD_LIBRARY_PATH
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANGUAGE=de "${WORK_DIR}/pc/consumer")
expect("${output}" "class: DemoPart\n")
expect("${output}" "translation: Unbenannt\n")
message(STATUS "built with pkg-config too")
file(REMOVE_RECURSE "${WORK_DIR}")
