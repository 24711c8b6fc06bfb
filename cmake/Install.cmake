# The installed layout (cmake --install) and the Debian package that CPack builds from it.
include(GNUInstallDirs)

set(ZEPHYRANT_PACKAGE_MAINTAINER "The zephyrant developers <zephyrant@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(ZEPHYRANT_DEB_ARCHITECTURE "" CACHE STRING
    "Debian architecture of the package; empty: the build's target architecture")

# Manual pages and the changelog carry the version and this build's result host and web address;
# they are installed compressed, as man and Debian expect.
set(ZEPHYRANT_COMPRESSED_DOCS)
foreach(generated man/zephyrant.1 man/zephyrant-server.1 packaging/changelog)
    configure_file(${CMAKE_SOURCE_DIR}/${generated}.in ${CMAKE_BINARY_DIR}/${generated} @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${generated}.gz
                       COMMAND gzip -9 -n -k -f ${CMAKE_BINARY_DIR}/${generated}
                       DEPENDS ${CMAKE_BINARY_DIR}/${generated} VERBATIM)
    list(APPEND ZEPHYRANT_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/${generated}.gz)
endforeach()
add_custom_target(zephyrant_docs ALL DEPENDS ${ZEPHYRANT_COMPRESSED_DOCS})

# Two components, one package each: "client" (the program) and "server" (the result server with
# its unit and system user), so that someone who only runs the suite gets nothing of the server.
install(TARGETS zephyrant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
install(FILES ${CMAKE_BINARY_DIR}/man/zephyrant.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT client)
# Each package carries its own copyright and changelog, as Debian asks of every package.
foreach(component_package client=zephyrant server=zephyrant-server)
    string(REPLACE "=" ";" pair ${component_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    if(component STREQUAL "server" AND NOT TARGET zephyrant-server)
        continue()
    endif()
    install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
                  ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/lintian-overrides.in
                   ${CMAKE_BINARY_DIR}/packaging/lintian/${package} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/lintian/${package}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()

if(TARGET zephyrant-server)
    install(TARGETS zephyrant-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
    install(FILES ${CMAKE_BINARY_DIR}/man/zephyrant-server.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/zephyrant.sysusers
            DESTINATION lib/sysusers.d RENAME zephyrant.conf COMPONENT server)
    # The unit names the server by its installed path, known only at install time (cmake
    # --install --prefix, or the package's /usr).
    install(CODE "
        set(ZEPHYRANT_SERVER_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zephyrant-server\")
        configure_file(\"${CMAKE_SOURCE_DIR}/packaging/zephyrant-server.service.in\"
                       \"${CMAKE_BINARY_DIR}/packaging/zephyrant-server.service\" @ONLY)
        file(INSTALL \"${CMAKE_BINARY_DIR}/packaging/zephyrant-server.service\"
             DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    " COMPONENT server)
endif()

# The Debian architecture of the target: dpkg's own answer for a native build, the processor's
# Debian name for a cross build (dpkg on the build machine would name the build machine).
function(zephyrant_deb_architecture out_var)
    if(ZEPHYRANT_DEB_ARCHITECTURE)
        set(arch ${ZEPHYRANT_DEB_ARCHITECTURE})
    elseif(NOT CMAKE_CROSSCOMPILING AND EXISTS /usr/bin/dpkg)
        execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
        set(arch arm64)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(arch amd64)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
        set(arch i386)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^armv7")
        set(arch armhf)
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "ppc64le")
        set(arch ppc64el)
    else()
        string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" arch)
    endif()
    set(${out_var} ${arch} PARENT_SCOPE)
endfunction()
zephyrant_deb_architecture(ZEPHYRANT_DEB_ARCH)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephyrant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZEPHYRANT_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client)
if(TARGET zephyrant-server)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_PACKAGE_SOURCE zephyrant)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME zephyrant)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zephyrant-server)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "benchmark suite for processors and memory
zephyrant runs a fixed catalogue of 21 workloads in four sections (Integer,
Floating Point, Memory, Stream), single- and multi-threaded, and scores them
against a reference machine. It prints a report, writes the result as an XML
document and can upload it to a result server.")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "result server for the zephyrant benchmark suite
zephyrant-server stores results uploaded by the zephyrant benchmark program in
SQLite or PostgreSQL and shows them in a web browser, with comparisons, search
and a JSON and CSV interface. A systemd unit runs it on the loopback address;
it is disabled until enabled.")
# The staging tree is installed with DESTDIR, so install-time code sees the real prefix /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZEPHYRANT_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The server's postinst creates its user with adduser where systemd-sysusers is missing.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm
    ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps resolves libraries of the package's architecture, not the build machine's.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{DEB_HOST_ARCH} \"${ZEPHYRANT_DEB_ARCH}\")\n")
include(CPack)
