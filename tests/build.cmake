# The unit test executable: every *_test.cpp below tests/, labelled "unit" for the sanitizer run.
include(GoogleTest)
# ZEPHYRANT_TEST_FOLDERS narrows it to some folders of tests/ (the emulated arm64 leg builds only
# the tests whose outcome can differ by architecture); tests of the server's code are built only
# with the server.
set(ZEPHYRANT_TEST_FOLDERS "" CACHE STRING
    "Folders of tests/ whose unit tests are built (empty: all)")
file(GLOB_RECURSE ZEPHYRANT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
zephyrant_filter_platform_sources(ZEPHYRANT_TEST_SOURCES)
foreach(src ${ZEPHYRANT_TEST_SOURCES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(REGEX REPLACE "/.*" "" folder ${rel})
    if(ZEPHYRANT_TEST_FOLDERS AND NOT folder IN_LIST ZEPHYRANT_TEST_FOLDERS)
        list(REMOVE_ITEM ZEPHYRANT_TEST_SOURCES ${src})
    elseif(NOT TARGET zephyrant_server_lib)
        file(STRINGS ${src} server_includes REGEX "#include \"(server/|tests/support/sample_document)")
        if(server_includes)
            list(REMOVE_ITEM ZEPHYRANT_TEST_SOURCES ${src})
        endif()
    endif()
endforeach()
add_executable(zephyrant_tests ${ZEPHYRANT_TEST_SOURCES})
# Test code is built to build quickly, not to run fast: what is heavy or timed runs in the
# libraries under test, compiled as the program is. (The later -O1 wins over the build type's.)
target_compile_options(zephyrant_tests PRIVATE
    $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>>:-O1>)
# Test files are compiled eight to a unit: GoogleTest's headers are read once per unit instead of
# once per file, which halves the tests' compile time in every build of scripts/test.
set_target_properties(zephyrant_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
target_link_libraries(zephyrant_tests PRIVATE zephyrant_core GTest::gtest_main GTest::gmock)
target_compile_definitions(zephyrant_tests PRIVATE ZEPHYRANT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The tests call OpenSSL's deprecated MD5 and Blowfish; only here does it precede a unit's includes.
target_compile_definitions(zephyrant_tests PRIVATE OPENSSL_SUPPRESS_DEPRECATED)
# The PostgreSQL cases run in the test postgresql_engine, beside a server of their own
# (tests/server/build.cmake); listed here they could only be skipped. Every test has a time limit:
# the slowest unit test (a full-size workload under ThreadSanitizer) takes well under a minute.
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.22)
    gtest_discover_tests(zephyrant_tests TEST_FILTER "-*/PostgreSQL"
                         PROPERTIES LABELS unit TIMEOUT 300 DISCOVERY_TIMEOUT 60)
else()
    gtest_discover_tests(zephyrant_tests PROPERTIES LABELS unit TIMEOUT 300 DISCOVERY_TIMEOUT 60)
endif()

include(${CMAKE_SOURCE_DIR}/tests/support/test_host.cmake)
add_dependencies(zephyrant_tests zephyrant_test_host)

# The zephyrant program itself, run as a user would (options, messages, exit statuses, files).
# Its upload goes to the test build's host, where nothing listens while it runs.
add_test(NAME command_line
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/command_line_test.sh $<TARGET_FILE:zephyrant>
                 ${CMAKE_SOURCE_DIR}/tests/cli ${ZEPHYRANT_RESULT_HOST} ${ZEPHYRANT_WEB_ADDRESS}
                 $<TARGET_FILE:zephyrant_test_host>)
set_tests_properties(command_line PROPERTIES LABELS cli TIMEOUT 900 RESOURCE_LOCK result_host)

# Load mode on saved documents and the interrupt key in loop mode, on the real program.
add_test(NAME load_and_interrupt
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/load_and_interrupt_test.sh
                 $<TARGET_FILE:zephyrant> ${CMAKE_SOURCE_DIR}/tests/cli ${ZEPHYRANT_WEB_ADDRESS})
set_tests_properties(load_and_interrupt PROPERTIES LABELS cli TIMEOUT 300)

# The result server's library, and the server and program executables for the tests that run them.
if(TARGET zephyrant_server_lib)
    target_link_libraries(zephyrant_tests PRIVATE zephyrant_server_lib)
    target_compile_definitions(zephyrant_tests PRIVATE
        ZEPHYRANT_SERVER_BINARY="$<TARGET_FILE:zephyrant-server>")
    add_dependencies(zephyrant_tests zephyrant-server)
endif()

# Test folders may add checks of their own (script tests, generated fixtures).
file(GLOB_RECURSE ZEPHYRANT_TEST_RULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/build.cmake)
foreach(rules ${ZEPHYRANT_TEST_RULES})
    include(${rules})
endforeach()
