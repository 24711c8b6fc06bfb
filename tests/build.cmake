# The unit test executable: every *_test.cpp below tests/, labelled "unit" for the sanitizer run.
include(GoogleTest)
file(GLOB_RECURSE ZEPHYRANT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
zephyrant_filter_platform_sources(ZEPHYRANT_TEST_SOURCES)
add_executable(zephyrant_tests ${ZEPHYRANT_TEST_SOURCES})
target_link_libraries(zephyrant_tests PRIVATE zephyrant_core GTest::gtest_main GTest::gmock)
target_compile_definitions(zephyrant_tests PRIVATE ZEPHYRANT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(zephyrant_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# The result server's library, and the server and program executables for the tests that run them.
if(TARGET zephyrant_server_lib)
    target_link_libraries(zephyrant_tests PRIVATE zephyrant_server_lib)
    target_compile_definitions(zephyrant_tests PRIVATE
        ZEPHYRANT_SERVER_BINARY="$<TARGET_FILE:zephyrant-server>")
    add_dependencies(zephyrant_tests zephyrant-server)
endif()
# Script tests of single folders.
file(GLOB ZEPHYRANT_TEST_BUILD_FILES ${CMAKE_SOURCE_DIR}/tests/*/build.cmake)
foreach(file ${ZEPHYRANT_TEST_BUILD_FILES})
    include(${file})
endforeach()
