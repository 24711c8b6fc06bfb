# Under ThreadSanitizer only: every multi-threaded instance with its workers running together
# (scripts/test runs it on two processors, so two workers each).
if(ZEPHYRANT_TSAN)
    add_executable(zephyrant_concurrent_instances ${CMAKE_SOURCE_DIR}/tests/threads/concurrent_instances.cpp)
    target_link_libraries(zephyrant_concurrent_instances PRIVATE zephyrant_core GTest::gtest_main)
    add_test(NAME concurrent_instances COMMAND zephyrant_concurrent_instances)
    set_tests_properties(concurrent_instances PROPERTIES LABELS threads TIMEOUT 900)
endif()
