# The document checksum key: a build setting from which the build derives the MD5 state after
# the key, generated into a header the document library compiles in.
set(ZEPHYRANT_CHECKSUM_KEY
    "0efa7c9f84411e89a1c01125ccdc4531b07cdd94b39a77a38d8faa4f435c1117505b96c121af214328eea014c7c15d273f1cad66a05bb9eff94b512eb638866420d0a2877b6a2010b5998dbb746cf0002ecc4aad62008d36709d3c14635d6f26"
    CACHE STRING "Document checksum key: 96 bytes as 192 hexadecimal digits")
string(LENGTH "${ZEPHYRANT_CHECKSUM_KEY}" zephyrant_key_length)
if(NOT zephyrant_key_length EQUAL 192 OR NOT ZEPHYRANT_CHECKSUM_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "ZEPHYRANT_CHECKSUM_KEY must be 192 hexadecimal digits (96 bytes)")
endif()

set(zephyrant_key_dir ${CMAKE_BINARY_DIR}/generated/document)
# Rewritten only when the key changes, so it also tells the generator below when to run again.
configure_file(${CMAKE_SOURCE_DIR}/document/checksum_key_text.h.in
               ${zephyrant_key_dir}/checksum_key_text.h @ONLY)

add_executable(zephyrant_checksum_key_state
    ${CMAKE_SOURCE_DIR}/tools/checksum_key_state.cpp
    ${CMAKE_SOURCE_DIR}/document/checksum_key.cpp
    ${CMAKE_SOURCE_DIR}/document/md5.cpp)
target_include_directories(zephyrant_checksum_key_state PRIVATE ${CMAKE_SOURCE_DIR})

add_custom_command(
    OUTPUT ${zephyrant_key_dir}/checksum_key_state.h
    COMMAND zephyrant_checksum_key_state "${ZEPHYRANT_CHECKSUM_KEY}"
            ${zephyrant_key_dir}/checksum_key_state.h
    DEPENDS zephyrant_checksum_key_state ${zephyrant_key_dir}/checksum_key_text.h
    COMMENT "Deriving the document checksum key state"
    VERBATIM)
target_sources(zephyrant_document PRIVATE ${zephyrant_key_dir}/checksum_key_state.h)

# The product's version, written once in project() and generated into a header for the program
# and its documents.
configure_file(${CMAKE_SOURCE_DIR}/document/product_version.h.in
               ${CMAKE_BINARY_DIR}/generated/document/product_version.h @ONLY)
