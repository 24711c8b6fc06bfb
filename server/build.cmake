# zephyrant-server: the result server. Its code, apart from main, is the library
# zephyrant_server_lib so that the tests can drive it in process.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)

file(GLOB_RECURSE ZEPHYRANT_SERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.cpp)
list(REMOVE_ITEM ZEPHYRANT_SERVER_SOURCES ${CMAKE_SOURCE_DIR}/server/main.cpp)
add_library(zephyrant_server_lib STATIC ${ZEPHYRANT_SERVER_SOURCES})
target_link_libraries(zephyrant_server_lib PUBLIC
    zephyrant_core PkgConfig::HTTPLIB SQLite::SQLite3 PkgConfig::LIBPQ PkgConfig::SODIUM)

add_executable(zephyrant-server server/main.cpp)
target_link_libraries(zephyrant-server PRIVATE zephyrant_server_lib)
