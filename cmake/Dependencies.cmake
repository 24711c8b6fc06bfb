# Finds the system libraries zephyrant links (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(BZip2 REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
# The server's and the tests' libraries are looked up only for what is built: a client-only
# build (ZEPHYRANT_BUILD_SERVER=OFF, BUILD_TESTING=OFF) needs none of them.
if(ZEPHYRANT_BUILD_SERVER)
    find_package(SQLite3 REQUIRED)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
if(BUILD_TESTING)
    find_package(GTest REQUIRED)
endif()

set(ZEPHYRANT_LIBRARIES
    Threads::Threads BZip2::BZip2 JPEG::JPEG PkgConfig::LUA51 LibXml2::LibXml2 CURL::libcurl
    OpenSSL::Crypto)
# The Solaris probe reads processor data through kstat, which lives in a library of its own.
if(ZEPHYRANT_OS STREQUAL "solaris")
    list(APPEND ZEPHYRANT_LIBRARIES kstat)
endif()
