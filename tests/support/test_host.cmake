# A test build of the program, zephyrant_test_host: the program itself with another compiled-in
# result host, 127.0.0.1 and a port the system picked when the build was configured, so the tests
# that upload never reach a result server someone runs on the default address.
if(NOT ZEPHYRANT_TEST_RESULT_PORT)
    try_run(port_run port_compiled ${CMAKE_BINARY_DIR}/free_port
            ${CMAKE_SOURCE_DIR}/cmake/free_port.c RUN_OUTPUT_VARIABLE picked_port)
    if(NOT port_compiled OR NOT port_run EQUAL 0 OR NOT picked_port MATCHES "^[0-9]+$")
        message(FATAL_ERROR "cannot pick a free port for the test result server")
    endif()
    set(ZEPHYRANT_TEST_RESULT_PORT ${picked_port} CACHE STRING
        "Loopback port of the test result server (picked by the system at first configuration)")
endif()
set(ZEPHYRANT_TEST_RESULT_HOST "127.0.0.1:${ZEPHYRANT_TEST_RESULT_PORT}")
if(ZEPHYRANT_TEST_RESULT_HOST STREQUAL ZEPHYRANT_RESULT_HOST)
    message(FATAL_ERROR "ZEPHYRANT_TEST_RESULT_PORT must differ from the port of ZEPHYRANT_RESULT_HOST")
endif()

set(RESULT_HOST "${ZEPHYRANT_TEST_RESULT_HOST}")
configure_file(${CMAKE_SOURCE_DIR}/submit/result_host.cpp.in
               ${CMAKE_BINARY_DIR}/generated/submit/test_result_host.cpp @ONLY)
# Its own definition of the host comes before zephyrant_core, whose default is then not linked.
add_executable(zephyrant_test_host ${CMAKE_SOURCE_DIR}/cli/main.cpp
               ${CMAKE_BINARY_DIR}/generated/submit/test_result_host.cpp)
target_link_libraries(zephyrant_test_host PRIVATE zephyrant_core)
