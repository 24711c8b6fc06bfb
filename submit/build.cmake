# Upload settings: the result server's address, the product's web address and the upload salt.
# They become constants in the generated header submit/build_settings.h, shared by the program
# and by zephyrant-server, so both sides always agree on the salt.
set(ZEPHYRANT_RESULT_HOST "127.0.0.1:8080" CACHE STRING
    "Result server host, optionally with :port (plain HTTP)")
set(ZEPHYRANT_WEB_ADDRESS "http://127.0.0.1:8080/" CACHE STRING
    "Product web address printed in the program header")
set(ZEPHYRANT_UPLOAD_SALT "q7Zr2mXa" CACHE STRING
    "8 ASCII letters or digits prefixed to the document for the upload hash")

if(NOT ZEPHYRANT_UPLOAD_SALT MATCHES "^[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]$")
    message(FATAL_ERROR "ZEPHYRANT_UPLOAD_SALT must be exactly 8 ASCII letters or digits")
endif()
if(NOT ZEPHYRANT_RESULT_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "ZEPHYRANT_RESULT_HOST must be a host name or address, optionally with :port")
endif()
if(ZEPHYRANT_WEB_ADDRESS MATCHES "[\"\\\\]")
    message(FATAL_ERROR "ZEPHYRANT_WEB_ADDRESS must not contain quotes or backslashes")
endif()

configure_file(${CMAKE_SOURCE_DIR}/submit/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/submit/build_settings.h @ONLY)

# The result host is a unit of its own inside zephyrant_submit; an executable that links its own
# definition first (the loopback test build of the program) replaces it.
set(RESULT_HOST "${ZEPHYRANT_RESULT_HOST}")
configure_file(${CMAKE_SOURCE_DIR}/submit/result_host.cpp.in
               ${CMAKE_BINARY_DIR}/generated/submit/result_host.cpp @ONLY)
target_sources(zephyrant_submit PRIVATE ${CMAKE_BINARY_DIR}/generated/submit/result_host.cpp)
