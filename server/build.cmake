# zephyrant-server: the result server. Its code, apart from main, is the library
# zephyrant_server_lib so that the tests can drive it in process.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)

# The connection front (server/http/connection_front.cpp) uses the library's protected internals
# (process_request, svr_sock_, new_task_queue), which change between minor versions: only the
# versions it was written and tested against are accepted.
set(ZEPHYRANT_HTTPLIB_KNOWN_GOOD_MIN 0.11.0)
set(ZEPHYRANT_HTTPLIB_KNOWN_GOOD_BELOW 0.12.0)
set(zephyrant_httplib_header)
foreach(dir ${HTTPLIB_INCLUDE_DIRS} ${HTTPLIB_INCLUDEDIR} ${CMAKE_SYSROOT}${HTTPLIB_INCLUDEDIR})
    if(NOT zephyrant_httplib_header AND EXISTS ${dir}/httplib.h)
        set(zephyrant_httplib_header ${dir}/httplib.h)
    endif()
endforeach()
if(NOT zephyrant_httplib_header)
    message(FATAL_ERROR " cpp-httplib: httplib.h not found in ${HTTPLIB_INCLUDE_DIRS} ${HTTPLIB_INCLUDEDIR}")
endif()
file(STRINGS ${zephyrant_httplib_header} zephyrant_httplib_version
     REGEX "^#define CPPHTTPLIB_VERSION \"[0-9.]+\"" LIMIT_COUNT 1)
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" zephyrant_httplib_version "${zephyrant_httplib_version}")
if(NOT zephyrant_httplib_version
   OR zephyrant_httplib_version VERSION_LESS ZEPHYRANT_HTTPLIB_KNOWN_GOOD_MIN
   OR NOT zephyrant_httplib_version VERSION_LESS ZEPHYRANT_HTTPLIB_KNOWN_GOOD_BELOW)
    # Indented text: CMake shows it as one line instead of wrapping it.
    message(FATAL_ERROR " cpp-httplib ${zephyrant_httplib_version} (${zephyrant_httplib_header}): the "
            "connection front relies on its internals and is known to work only with versions from "
            "${ZEPHYRANT_HTTPLIB_KNOWN_GOOD_MIN} up to but not including ${ZEPHYRANT_HTTPLIB_KNOWN_GOOD_BELOW}")
endif()

file(GLOB_RECURSE ZEPHYRANT_SERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.cpp)
list(REMOVE_ITEM ZEPHYRANT_SERVER_SOURCES ${CMAKE_SOURCE_DIR}/server/main.cpp)
add_library(zephyrant_server_lib STATIC ${ZEPHYRANT_SERVER_SOURCES})
zephyrant_layer_includes(zephyrant_server_lib server)
list(TRANSFORM ZEPHYRANT_USES_server PREPEND zephyrant_ OUTPUT_VARIABLE zephyrant_server_uses)
target_link_libraries(zephyrant_server_lib PUBLIC
    ${zephyrant_server_uses} PkgConfig::HTTPLIB SQLite::SQLite3 PkgConfig::LIBPQ PkgConfig::SODIUM)

add_executable(zephyrant-server server/main.cpp)
zephyrant_layer_includes(zephyrant-server server)
target_link_libraries(zephyrant-server PRIVATE zephyrant_server_lib)
